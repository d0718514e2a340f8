/*
 * Loads the diagnostics of one run and keeps late answers from overwriting newer state. Each load
 * and each reset raises _generation; a load remembers its own number and, after the wait, goes on
 * only if the number and the run still match. Changing the run goes through reset, which also
 * passes the run to the call ledger. State is set before changed() is emitted, so listeners read
 * the new values, and dispose silences the signal.
 */
#include "app/research/inspect/orvex_research_inspect_controller.h"

#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

#include <QPointer>

namespace orvex {

namespace {

// The parameters are taken by value, so the coroutine keeps its own share of the API object for as
// long as the request runs, even if the controller is gone.
QCoro::Task<OrvexResearchDiagnosticsReport> readDiagnostics(
    std::shared_ptr<OrvexResearchApi> research, QString runId)
{
    co_return co_await research->getDiagnostics(std::move(runId));
}

QString loadErrorFor(std::optional<int> status)
{
    // An empty status equals none of these numbers and gets the general message.
    if (status == 401)
        return QStringLiteral("Sign in again to inspect this run.");
    if (status == 403 || status == 404)
        return QStringLiteral("Diagnostics are not available for this run.");
    return QStringLiteral("Diagnostics could not be loaded. Your run is unchanged.");
}

} // namespace

OrvexResearchInspectController::OrvexResearchInspectController(DiagnosticsFetch fetch,
    std::unique_ptr<OrvexResearchCallLedgerController> callLedger, QObject *parent)
    : QObject(parent), _fetch(std::move(fetch)), _callLedger(std::move(callLedger))
{
    _callLedger->setRun(std::nullopt);
}

OrvexResearchInspectController::~OrvexResearchInspectController() = default;

std::unique_ptr<OrvexResearchInspectController> OrvexResearchInspectController::fromApi(
    std::shared_ptr<OrvexResearchApi> research, QObject *parent)
{
    // The pointer is copied, not moved, because the lambda below needs it too.
    auto ledger = OrvexResearchCallLedgerController::fromApi(research);
    return std::make_unique<OrvexResearchInspectController>(
        [research](QString runId) { return readDiagnostics(research, std::move(runId)); },
        std::move(ledger), parent);
}

void OrvexResearchInspectController::setRun(const std::optional<QString> &runId)
{
    if (runId == _runId)
        return;
    _runId = runId;
    reset();
}

void OrvexResearchInspectController::reset()
{
    // Makes loads under way stale: if one started as 2, this sets 3 and its answer is dropped.
    ++_generation;
    _report.reset();
    _error.reset();
    _status = OrvexResearchInspectStatus::idle;
    _callLedger->setRun(_runId);
    _callLedger->reset();
    notify();
}

QCoro::Task<> OrvexResearchInspectController::load()
{
    // Without a well-formed run id nothing happens: no change of status and no signal.
    if (!_runId || !isValidOrvexResearchUuid(*_runId))
        co_return;
    const int generation = ++_generation;
    // A copy, since _runId may change during the wait.
    const QString runId = *_runId;
    _status = OrvexResearchInspectStatus::loading;
    _error.reset();
    notify();
    QPointer<OrvexResearchInspectController> self(this);
    // The pointer is tested first: the controller may be deleted during the wait, and then no
    // member may be read.
    const auto current = [&] {
        return self && !self->_disposed && self->_generation == generation && self->_runId == runId;
    };
    try {
        // Called inside the try, so a fetch that throws at once is handled like a failed request.
        QCoro::Task<OrvexResearchDiagnosticsReport> request = _fetch(runId);
        OrvexResearchDiagnosticsReport report = co_await std::move(request);
        if (!current())
            co_return;
        // A report without an id is accepted; only a different id is refused.
        if (!report.run.id.isEmpty() && report.run.id != runId) {
            fail(QStringLiteral("The diagnostics returned belong to another run."));
            co_return;
        }
        _report = std::move(report);
        _status = OrvexResearchInspectStatus::loaded;
        notify();
    } catch (const OrvexResearchApiException &failure) {
        // A failure of a stale load is dropped as well, before fail touches any member.
        if (current())
            fail(loadErrorFor(failure.statusCode()));
    } catch (...) {
        if (current())
            fail(loadErrorFor(std::nullopt));
    }
}

void OrvexResearchInspectController::dispose()
{
    // Requests under way are not cancelled, but their answers no longer pass the check in load.
    _disposed = true;
    _callLedger->dispose();
}

void OrvexResearchInspectController::fail(const QString &error)
{
    _status = OrvexResearchInspectStatus::failed;
    _error = error;
    notify();
}

void OrvexResearchInspectController::notify()
{
    if (!_disposed)
        emit changed();
}

} // namespace orvex

#include "moc_orvex_research_inspect_controller.cpp"
