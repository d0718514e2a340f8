#pragma once

#include "app/core/disk_worker.h"
#include "app/core/response_store.h"

#include <memory>

namespace orvex {

// Keeps answers as files, `<root>/<digest of scope>/<digest of key>.json`, one at a time on a
// background thread. Unreadable, corrupt or foreign-format files are deleted when met.
class ORVEX_APP_EXPORT FileResponseStore : public ResponseStore {
public:
    static constexpr int formatVersion = 1;
    static constexpr qsizetype maxFiles = 400;
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;
    static constexpr int writesPerPrune = 20;

    explicit FileResponseStore(QString root);
    // The store in the application's data folder, or none when there is no home folder.
    static std::shared_ptr<FileResponseStore> inApplicationSupport();

    QString root() const { return _root; }
    QString pathFor(const QString &scope, const QString &key) const;

    QCoro::Task<std::optional<StoredResponse>> read(QString scope, QString key) override;
    QCoro::Task<> write(QString scope, QString key, StoredResponse response) override;
    QCoro::Task<> deleteWhere(QString scope, KeyTest test) override;
    QCoro::Task<> clearAll() override;

    // The text of a cache file (exposed for tests that plant files).
    static QByteArray encode(const QString &key, const StoredResponse &response);

    void waitForIdle() { _worker.waitForIdle(); }

private:
    QString folderFor(const QString &scope) const;

    QString _root;
    // Touched only by jobs on the worker thread.
    std::shared_ptr<int> _completedWrites = std::make_shared<int>(0);
    DiskWorker _worker;
};

} // namespace orvex
