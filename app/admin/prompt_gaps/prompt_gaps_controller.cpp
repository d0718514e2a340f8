/*
 * Holds the filters and page of an administrator's list of unfulfilled prompts and runs its loads,
 * check-offs and CSV export. A filter or page change stores the new values first and then calls
 * reload(), whose loader reads them. Saving and exporting mark themselves as running and emit
 * changed() before their coroutine is spawned; the coroutine clears the mark and emits changed()
 * again, so listeners can redraw from the getters alone.
 */
#include "app/admin/prompt_gaps/prompt_gaps_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/core/endpoints/admin_endpoints.h"

#include "base/task_runner.h"

namespace orvex {

PromptGapsController::PromptGapsController(
    OrvexApi &api, SaveDownload saveDownload, QObject *parent)
    : AdminOpsLoad<PromptGapsReport>(
        [this]() -> QCoro::Task<PromptGapsReport> {
            // The base is constructed before _api and the filters, so this may only be called
            // after construction.
            return readAnswer(endpoints::adminPromptGaps(_api, _category, _days, _offset, _status),
                [](const boost::json::object &answer) {
                    return PromptGapsReport::fromJson(answer);
                });
        },
        {}, parent),
      _api(api),
      _saveDownload(std::move(saveDownload))
{
}

QString PromptGapsController::key(const PromptGapGroup &group)
{
    return group.category.value_or(QString()) + u'|' + group.capability.value_or(QString());
}

void PromptGapsController::changeFilters(
    std::optional<QString> category, std::optional<qint64> days, std::optional<QString> status)
{
    // An empty string is a value of its own and clears a filter; only nullopt keeps the current
    // one.
    const QString nextCategory = category.value_or(_category);
    const qint64 nextDays = days.value_or(_days);
    const QString nextStatus = status.value_or(_status);
    if (nextCategory == _category && nextDays == _days && nextStatus == _status)
        return;
    _category = nextCategory;
    _days = nextDays;
    _status = nextStatus;
    // An offset such as 100 could lie past the end of the new selection.
    _offset = 0;
    reload();
}

void PromptGapsController::goToPage(qint64 page)
{
    // Page 3 gives offset 100; zero or less counts as page 1.
    _offset = (std::max<qint64>(page, 1) - 1) * kPageSize;
    reload();
}

void PromptGapsController::setDone(
    const PromptGapGroup &group, bool done, QPointer<QWidget> context)
{
    // saveDone() dereferences both optionals, so groups lacking either must stop here.
    if (!group.category || !group.capability || isPending(group))
        return;
    _pending.insert(key(group));
    _doneError.reset();
    Q_EMIT changed();
    spawn(this, saveDone(group, done, std::move(context)), ignoreFailure);
}

QCoro::Task<> PromptGapsController::saveDone(
    PromptGapGroup group, bool done, QPointer<QWidget> context)
{
    QPointer<PromptGapsController> self(this);
    OrvexApi *api = &_api;
    const QString category = *group.category;
    const QString capability = *group.capability;
    // The action captures copies and the API pointer, not the controller, which may be destroyed
    // while it runs.
    QCoro::Task<AdminActionResult<boost::json::object>> running
        = AdminReauth::runOutcome<boost::json::object>(
            AdminReauth::forApi(_api), std::move(context), [api, category, capability, done] {
                return endpoints::adminSetPromptGapDone(*api, capability, category, done);
            });
    const AdminActionResult<boost::json::object> outcome = co_await std::move(running);
    if (!self)
        co_return;
    // Cleared on failure too, or the group would stay pending.
    _pending.remove(key(group));
    if (outcome.error)
        _doneError = adminFailureMessage(outcome.error);
    Q_EMIT changed();
    if (outcome.succeeded())
        reload();
}

void PromptGapsController::exportCsv()
{
    if (_exporting)
        return;
    _exporting = true;
    _exportError.reset();
    Q_EMIT changed();
    spawn(this, runExport(), ignoreFailure);
}

QCoro::Task<> PromptGapsController::runExport()
{
    QPointer<PromptGapsController> self(this);
    try {
        // The offset is not sent, so the export does not depend on the page shown.
        QCoro::Task<AdminDownload> asking
            = endpoints::adminPromptGapsExport(_api, _category, _days, _status);
        const AdminDownload download = co_await std::move(asking);
        if (!self)
            co_return;
        // A throw while saving lands in the catch below, like a failed request; a cancelled save
        // emits no exported().
        const std::optional<QString> path = _saveDownload(download.fileName, download.content);
        _exporting = false;
        Q_EMIT changed();
        if (path)
            Q_EMIT exported(*path, download.content);
    } catch (...) {
        if (!self)
            co_return;
        _exporting = false;
        _exportError
            = QStringLiteral("Export failed: ") + adminFailureMessage(std::current_exception());
        Q_EMIT changed();
    }
}

} // namespace orvex

#include "moc_prompt_gaps_controller.cpp"
