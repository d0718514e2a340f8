/*
 * Holds the page's state and changes it through server calls that run as coroutines. Loading,
 * compiling and preparing the closest strategy each set a busy flag, emit changed and spawn a
 * task, which stores the answer or a failure message and emits changed again. Compile results pass
 * through setOutcome, which keeps the confirmation in step with the outcome. Load and refresh
 * share a counter, by which a late refresh is recognised and dropped.
 */
#include "app/strategylab/page/strategy_lab_screen_controller.h"

#include "app/strategylab/page/strategy_lab_confirmation.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/strategylab/strategy_lab_api.h"
#include "base/task_runner.h"

namespace orvex {

StrategyLabScreenController::StrategyLabScreenController(
    OrvexApi &api, bool active, QObject *parent)
    : QObject(parent), _api(api), _active(active)
{
    if (_active)
        load();
}

void StrategyLabScreenController::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    // Later visits do not reload by themselves; the open run follows `active` on its own.
    if (_active && !_loadStarted)
        load();
    // Needed even when nothing loads, since the screen hands the new active value to the open run
    // on this signal.
    Q_EMIT changed();
}

void StrategyLabScreenController::load()
{
    _loadStarted = true;
    // Makes refreshes already under way stale: one started as number 3 finds 4 here and drops its
    // answer.
    ++_generation;
    _loading = true;
    _loadError.reset();
    Q_EMIT changed();
    spawn(this, loadPage(), ignoreFailure);
}

QCoro::Task<> StrategyLabScreenController::loadPage()
{
    // The controller can be destroyed while the task waits. No member may be touched after
    // co_await until this pointer has been checked.
    QPointer<StrategyLabScreenController> self(this);
    std::optional<StrategyLabPageState> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<StrategyLabPageState> loading = StrategyLabApi::getStrategyLabPage(_api);
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer)
        _page = std::move(answer);
    else
        _loadError = failureText(failure);
    _loading = false;
    Q_EMIT changed();
}

void StrategyLabScreenController::refresh()
{
    if (!_active || !_page || !std::holds_alternative<StrategyLabReady>(*_page))
        return;
    spawn(this, refreshPage(++_generation), ignoreFailure);
}

// A failure is not caught here, so it ends the task before _page is touched and the earlier answer
// stays on display.
QCoro::Task<> StrategyLabScreenController::refreshPage(int generation)
{
    QPointer<StrategyLabScreenController> self(this);
    QCoro::Task<StrategyLabPageState> loading = StrategyLabApi::getStrategyLabPage(_api);
    StrategyLabPageState answer = co_await std::move(loading);
    // An older refresh never replaces a newer answer.
    if (!self || generation != _generation)
        co_return;
    _page = std::move(answer);
    Q_EMIT changed();
}

void StrategyLabScreenController::setPrompt(const QString &prompt)
{
    const QString bounded = prompt.left(kMaxPromptLength);
    // Further text pasted at the end of a full prompt is cut back to the same value and causes no
    // signal.
    if (bounded == _prompt)
        return;
    _prompt = bounded;
    Q_EMIT changed();
}

void StrategyLabScreenController::compile()
{
    const QString prompt = _prompt.trimmed();
    if (prompt.isEmpty() || _compiling)
        return;
    // The flag is set before setOutcome emits, so the screen sees the cleared result and the busy
    // state together. The trimmed copy is sent, while _prompt keeps its spaces.
    _compiling = true;
    _compileError.reset();
    _openRunId.reset();
    _cancelNotice.reset();
    clearClosestState();
    setOutcome(std::nullopt);
    spawn(this, compilePrompt(prompt), ignoreFailure);
}

// Taken by value, since the coroutine outlives the local string in compile.
QCoro::Task<> StrategyLabScreenController::compilePrompt(QString prompt)
{
    QPointer<StrategyLabScreenController> self(this);
    std::optional<StrategyLabCompileOutcome> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<StrategyLabCompileOutcome> compiling
            = StrategyLabApi::compileStrategy(_api, std::move(prompt));
        answer = co_await std::move(compiling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _compiling = false;
    if (!answer)
        _compileError = strategyLabCompileFailureMessage(failure);
    setOutcome(std::move(answer));
}

void StrategyLabScreenController::setOutcome(std::optional<StrategyLabCompileOutcome> outcome)
{
    if (_confirmation)
        _confirmation->deleteLater();
    _confirmation = nullptr;
    _outcome = std::move(outcome);
    if (_outcome) {
        if (const auto *compiled = std::get_if<StrategyLabCompiled>(&*_outcome)) {
            _confirmation = new StrategyLabConfirmation(
                _api, *compiled, [this](const StrategyLabRun &run) { confirmed(run); },
                [this](const StrategyLabRun &run) { cancelled(run); }, this);
        }
    }
    Q_EMIT changed();
}

// Emits nothing itself; its callers go on to setOutcome, which does.
void StrategyLabScreenController::clearClosestState()
{
    _preparingClosest = false;
    _closestError.reset();
    _closestFinal = false;
}

void StrategyLabScreenController::confirmed(const StrategyLabRun &run)
{
    _cancelNotice.reset();
    // Set before setOutcome emits, so the screen goes from the review straight to the run without
    // showing the bare prompt between them.
    _openRunId = run.id;
    setOutcome(std::nullopt);
    refresh();
}

void StrategyLabScreenController::cancelled(const StrategyLabRun &run)
{
    _cancelNotice = strategyLabCancelNotice(run);
    setOutcome(std::nullopt);
    refresh();
}

void StrategyLabScreenController::revise()
{
    _compileError.reset();
    clearClosestState();
    setOutcome(std::nullopt);
}

void StrategyLabScreenController::adoptPrompt(const QString &prompt)
{
    _prompt = prompt.left(kMaxPromptLength);
    // The field takes new text only from this signal; the changed signal from revise updates just
    // the counter.
    Q_EMIT promptSet(_prompt);
    revise();
}

void StrategyLabScreenController::runClosest(const QString &refusedRunId)
{
    // Blocks a second request while one is running, and any further one after a failure judged
    // final, until the closest state is cleared.
    if (_preparingClosest || _closestFinal)
        return;
    _preparingClosest = true;
    _closestError.reset();
    Q_EMIT changed();
    spawn(this, prepareClosest(refusedRunId), ignoreFailure);
}

QCoro::Task<> StrategyLabScreenController::prepareClosest(QString refusedRunId)
{
    QPointer<StrategyLabScreenController> self(this);
    std::optional<StrategyLabCompiled> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<StrategyLabCompiled> preparing
            = StrategyLabApi::runStrategyLabClosestSpec(_api, std::move(refusedRunId));
        answer = co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        clearClosestState();
        setOutcome(StrategyLabCompileOutcome(std::move(*answer)));
        co_return;
    }
    // The outcome is left alone on failure, so the refusal stays on display with the error.
    _preparingClosest = false;
    _closestError = strategyLabRunClosestFailureMessage(failure);
    _closestFinal = strategyLabRunClosestFinal(failure);
    Q_EMIT changed();
}

void StrategyLabScreenController::openRun(const QString &runId)
{
    // The outcome is kept, so a review or refusal is shown again once the run closes.
    _openRunId = runId;
    _cancelNotice.reset();
    Q_EMIT changed();
}

void StrategyLabScreenController::closeRun()
{
    _openRunId.reset();
    // Signals first so the run closes at once; the list catches up when the refresh answers.
    Q_EMIT changed();
    refresh();
}

} // namespace orvex

#include "moc_strategy_lab_screen_controller.cpp"
