/*
 * Follows one run through coroutines that fetch its detail, cancel it or save its trades, and
 * announces new state through changed(). While active, a read that leaves the run still moving
 * arms the poller, whose callback starts the next read; a finished run, a 404 or 403, or going
 * inactive breaks that chain. Reading and cancelling share the stored detail and the status
 * message. Each coroutine holds a QPointer to the controller and checks it after a co_await before
 * touching a member, since the object can be destroyed while the request is out.
 */
#include "app/strategylab/page/strategy_lab_run_controller.h"

#include "app/core/orvex_api.h"
#include "app/strategylab/page/strategy_lab_guarded_read.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/strategylab/strategy_lab_failures.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

StrategyLabRunController::StrategyLabRunController(
    OrvexApi &api, QString runId, StrategyLabSaveCsv saveCsv, bool active, QObject *parent)
    : QObject(parent),
      _api(api),
      _runId(std::move(runId)),
      _saveCsv(std::move(saveCsv)),
      _active(active),
      _poller(std::make_shared<StrategyLabPoller>(api.clock()))
{
    if (_active)
        read();
}

StrategyLabRunController::~StrategyLabRunController()
{
    // The poller is shared, so giving up this reference need not end it.
    _poller->cancel();
}

bool StrategyLabRunController::pollingDue() const
{
    // A lost connection after a first good read sets neither _stopped nor _loadFailure, so the run
    // goes on being polled through it.
    return !_stopped && !_loadFailure && _detail && _detail->run.polled();
}

// Coming back on screen reads at once if nothing was read yet or the run is still moving. A
// finished run, a stopped one and a failed first read are left as they are; the last waits for a
// call to read().
void StrategyLabRunController::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (!active)
        _poller->cancel();
    else if (!_hasRead || pollingDue())
        read();
}

void StrategyLabRunController::arm()
{
    QPointer<StrategyLabRunController> self(this);
    _poller->arm([self] {
        if (self && self->_active)
            self->read();
    });
}

void StrategyLabRunController::read()
{
    QPointer<StrategyLabRunController> self(this);
    strategyLabGuardedRead(
        this, _poller,
        // Called at once, while this controller lives.
        [self] { return self->readDetail(); },
        [self] {
            // Arming after the read has ended keeps polled reads from overlapping. If the page
            // went inactive meanwhile, setActive(true) starts the next one.
            if (self->_active && self->pollingDue())
                self->arm();
        });
}

bool StrategyLabRunController::applyDetail(StrategyLabRunDetail detail)
{
    // An equal answer still counts as a change while a message is up: after a lost connection the
    // message goes, but the revision stays, so the view need not rebuild.
    if (_detail == detail && !_statusMessage)
        return false;
    if (_detail != detail) {
        _detail = std::move(detail);
        ++_detailRevision;
    }
    _statusMessage.reset();
    return true;
}

QCoro::Task<> StrategyLabRunController::readDetail()
{
    QPointer<StrategyLabRunController> self(this);
    _hasRead = true;
    // Clears the failure of an earlier first read, so that a retry puts the view back to loading.
    if (!_detail && (_loadFailure || !_loadError.isEmpty())) {
        _loadFailure.reset();
        _loadError.clear();
        Q_EMIT changed();
    }
    std::exception_ptr failure;
    std::optional<StrategyLabRunDetail> answer;
    try {
        QCoro::Task<StrategyLabRunDetail> reading
            = StrategyLabApi::getStrategyLabRunDetail(_api, _runId);
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        if (applyDetail(std::move(*answer)))
            Q_EMIT changed();
        co_return;
    }
    const std::optional<ApiFailure> apiFailure = strategyLabApiFailure(failure);
    // A failure that is not an API answer has no status. An empty optional equals neither 404 nor
    // 403, so such a failure ends in the last branch of either case below.
    const std::optional<int> status = apiFailure ? apiFailure->status() : std::nullopt;
    // With no detail the failure takes over the page; with one, the last known detail stays and a
    // message is set beside it. A 404 or 403 then also ends polling.
    if (!_detail) {
        _loadFailure = status == 404 ? LoadFailure::notFound
            : status == 403          ? LoadFailure::gated
                                     : LoadFailure::other;
        _loadError = failureText(failure);
    } else if (status == 404) {
        _statusMessage = QStringLiteral("This run is no longer available.");
        _stopped = true;
    } else if (status == 403) {
        _statusMessage = QStringLiteral("Your session changed. Sign in again to see this run.");
        _stopped = true;
    } else {
        _statusMessage = QStringLiteral("Lost connection to the server. Showing the last known "
                                        "status; it will update when the connection returns.");
    }
    Q_EMIT changed();
}

void StrategyLabRunController::cancel()
{
    // cancelRun() takes the run id from the detail, so there must be one; a second click during a
    // request is ignored.
    if (!_detail || _cancelling)
        return;
    _cancelling = true;
    _statusMessage.reset();
    Q_EMIT changed();
    spawn(this, cancelRun(), ignoreFailure);
}

QCoro::Task<> StrategyLabRunController::cancelRun()
{
    QPointer<StrategyLabRunController> self(this);
    std::exception_ptr failure;
    std::optional<StrategyLabRun> answer;
    try {
        QCoro::Task<StrategyLabRun> cancelling
            = StrategyLabApi::cancelStrategyLabRun(_api, _detail->run.id);
        answer = co_await std::move(cancelling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _cancelling = false;
    // The detail and the poller are left alone, so polling goes on. The message shares its place
    // with read errors and goes with the next successful read.
    if (!answer) {
        _statusMessage = strategyLabRunActionFailureMessage(
            failure, QStringLiteral("Cancel"), QStringLiteral("Cancel backtest"));
        Q_EMIT changed();
        co_return;
    }
    // A raised revision makes the view rebuild, so it is raised just when the run differs.
    if (!(_detail->run == *answer)) {
        _detail->run = std::move(*answer);
        ++_detailRevision;
    }
    Q_EMIT changed();
    if (!_detail->run.polled()) {
        _poller->cancel();
        // A run that finished before the cancel arrived: fetch its report.
        if (_active && _detail->run.status == u"succeeded" && !_detail->report)
            read();
    } else if (_active && !_poller->armed() && !_poller->inFlight() && pollingDue()) {
        // Needed when neither a timer nor a read is pending; a read in flight arms the next one
        // itself when it ends.
        arm();
    }
}

void StrategyLabRunController::downloadTrades()
{
    if (_downloading)
        return;
    // Set before the coroutine starts, so a second click finds it and no second save begins.
    _downloading = true;
    _savedMessage.reset();
    _downloadError.reset();
    Q_EMIT changed();
    spawn(this, saveTrades(), ignoreFailure);
}

QCoro::Task<> StrategyLabRunController::saveTrades()
{
    QPointer<StrategyLabRunController> self(this);
    std::exception_ptr failure;
    std::optional<QString> path;
    // Copied: the view may go while the save panel is open.
    const StrategyLabSaveCsv save = _saveCsv;
    try {
        QCoro::Task<StrategyLabTradesFile> downloading
            = StrategyLabApi::downloadStrategyLabTrades(_api, _runId);
        const StrategyLabTradesFile file = co_await std::move(downloading);
        // Without this check the save panel would open for a controller that is gone.
        if (!self)
            co_return;
        QCoro::Task<std::optional<QString>> saving = save(file.fileName, file.csv);
        path = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _downloading = false;
    // No failure and no path means the user cancelled the save, which leaves no message.
    if (failure)
        _downloadError = strategyLabDownloadFailureMessage(failure);
    else if (path)
        _savedMessage = QStringLiteral("Saved the trades to %1.").arg(*path);
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_strategy_lab_run_controller.cpp"
