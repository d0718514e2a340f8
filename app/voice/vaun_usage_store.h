#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orvex {

using VaunUsageRecords = std::vector<std::pair<QString, boost::json::object>>;

// Where the ledger keeps one record per voice session.
class ORVEX_APP_EXPORT VaunUsageStore {
public:
    virtual ~VaunUsageStore() = default;
    virtual QCoro::Task<VaunUsageRecords> readAll() = 0;
    virtual QCoro::Task<> write(QString sessionRef, boost::json::object record) = 0;
    virtual QCoro::Task<> remove(QString sessionRef) = 0;
};

// One compact JSON file per record, written through a ".tmp" file moved over the old one, so a
// record on disk is always whole. Only plain references get a file.
class ORVEX_APP_EXPORT FileVaunUsageStore : public VaunUsageStore {
public:
    explicit FileVaunUsageStore(QString folder) : _folder(std::move(folder)) { }
    // The "vaun-usage" folder of the application's data folder; none without a home folder.
    static std::unique_ptr<FileVaunUsageStore> inApplicationSupport();
    static bool storable(const QString &sessionRef);

    const QString &folder() const { return _folder; }
    QCoro::Task<VaunUsageRecords> readAll() override;
    QCoro::Task<> write(QString sessionRef, boost::json::object record) override;
    QCoro::Task<> remove(QString sessionRef) override;

private:
    QString _folder;
};

class ORVEX_APP_EXPORT MemoryVaunUsageStore : public VaunUsageStore {
public:
    QCoro::Task<VaunUsageRecords> readAll() override;
    QCoro::Task<> write(QString sessionRef, boost::json::object record) override;
    QCoro::Task<> remove(QString sessionRef) override;

private:
    std::map<QString, boost::json::object> _records;
};

} // namespace orvex
