#pragma once

#include "app/admin/ops/admin_ops_load.h"
#include "app/admin/prompt_gaps.h"
#include "app/app_export.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// Saves a download under a chosen path: the path, or nothing when the administrator cancelled.
// Throws when the file cannot be written.
using SaveDownload
    = std::function<std::optional<QString>(const QString &fileName, const QString &text)>;

// The prompt-gaps section: the filters, the page of requests, the groups being checked off and
// the CSV export.
class ORVEX_APP_EXPORT PromptGapsController : public AdminOpsLoad<PromptGapsReport> {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 50;

    PromptGapsController(OrvexApi &api, SaveDownload saveDownload, QObject *parent = nullptr);

    const QString &category() const { return _category; }
    qint64 days() const { return _days; }
    const QString &status() const { return _status; }
    qint64 offset() const { return _offset; }
    const std::optional<QString> &doneError() const { return _doneError; }
    bool exporting() const { return _exporting; }
    const std::optional<QString> &exportError() const { return _exportError; }
    bool isPending(const PromptGapGroup &group) const { return _pending.contains(key(group)); }

    // Values not given keep theirs; a change goes back to the first page.
    void changeFilters(
        std::optional<QString> category, std::optional<qint64> days, std::optional<QString> status);
    void goToPage(qint64 page);
    // `context` parents the re-confirmation dialog.
    void setDone(const PromptGapGroup &group, bool done, QPointer<QWidget> context);
    void exportCsv();

Q_SIGNALS:
    // The CSV was saved at `path`.
    void exported(const QString &path, const QString &csv);

private:
    static QString key(const PromptGapGroup &group);
    QCoro::Task<> saveDone(PromptGapGroup group, bool done, QPointer<QWidget> context);
    QCoro::Task<> runExport();

    OrvexApi &_api;
    SaveDownload _saveDownload;
    QString _category;
    qint64 _days = 30;
    QString _status = QStringLiteral("open");
    qint64 _offset = 0;
    std::optional<QString> _doneError;
    bool _exporting = false;
    std::optional<QString> _exportError;
    QSet<QString> _pending;
};

} // namespace orvex
