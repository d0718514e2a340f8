// The research loop of ChecklistRunController: next item, its streamed turn, re-reads while the
// server finishes it, and the waits between.
#include "app/ask/ask_transports.h"
#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklists_api.h"
#include "app/core/api_failure.h"

#include <array>

namespace orvex {

namespace {

// Before the second, third and a further answer of one item in one loop.
constexpr std::array<Millis, ChecklistRunController::kMaxAnswersPerItem> kRepeatWaits {
    Millis(3000), Millis(6000), Millis(12000)};

// The status 404 matters more than the text: isUnavailableFailure recognises it, so start() ends
// up setting the unavailable flag and clearing the error.
ApiFailure unavailableInLoop()
{
    return ApiFailure(
        QStringLiteral("Checklists are currently unavailable. Your saved runs are retained."), 404);
}

// Carries no status, so takeFailure shows the text as an ordinary error and the run can be
// resumed.
ApiFailure connectionEnded()
{
    return ApiFailure(QStringLiteral(
        "The connection ended before the answer completed. Resume to check the saved answer."));
}

// The 3 in the text has to agree with kMaxAnswersPerItem, the limit that makes runLoop throw this.
ApiFailure attemptsUsedUp()
{
    return ApiFailure(QStringLiteral(
        "This question could not be answered after 3 attempts. Retry it or resume later."));
}

// A missing payload, a missing key and a value that is not a string all give an empty string, so
// callers need only one test.
QString payloadText(const AskPayload &payload, std::string_view key)
{
    if (!payload)
        return {};
    const boost::json::value *value = payload->if_contains(key);
    return value && value->is_string()
        ? QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()))
        : QString();
}

// The label of a tool: get_income_statement reads "income statement".
QString toolLabel(QString tool)
{
    // Only a leading "get_" is removed: get_cash_flow reads "cash flow", while search_web reads
    // "search web".
    if (tool.startsWith(u"get_"))
        tool.remove(0, 4);
    return tool.replace(u'_', u' ');
}

} // namespace

// The token ties a coroutine to the start() that created it. Any later start or cancel advances
// _runGeneration, after which the old coroutine gets false here even if a new loop is running.
bool ChecklistRunController::isRunActive(int token) const
{
    return !_disposed && _state.running && _state.active && _runGeneration == token;
}

// Stops the loop wherever it is waiting and releases the coroutine that waits there. It does not
// notify, so callers that want the change announced call notifyIfChanged themselves.
void ChecklistRunController::cancelActiveRun()
{
    // Comes first, so whatever is resumed by the steps below already sees its token as stale.
    ++_runGeneration;
    _waitTimer.reset();
    // The member is emptied before the result is set, so code resumed by it does not find a
    // finished wait. The value false tells runLoop to stop.
    if (auto wait = std::exchange(_wait, std::nullopt))
        wait->setValue(false);
    if (auto call = std::exchange(_activeCall, std::nullopt))
        call->abort();
    _state.running = false;
    _state.liveItem.reset();
    // Releases the co_await in streamTurn, which would otherwise depend on the aborted call still
    // reporting an end. It comes last, when the state has already been settled.
    if (auto ended = std::exchange(_turnEnded, std::nullopt))
        ended->setDone();
}

QCoro::Task<> ChecklistRunController::start()
{
    if (_disposed || _state.running || _state.busy || isHistory() || _state.unavailable
        || !_state.active || !_state.currentRun || !_state.currentRun->canRun())
        co_return;
    const int token = ++_runGeneration;
    _state.running = true;
    _state.hasStarted = true;
    _state.error.clear();
    notifyIfChanged();
    QPointer<ChecklistRunController> self(this);
    try {
        QCoro::Task<> loop = runLoop(token);
        co_await std::move(loop);
    } catch (...) {
        // A failure that arrives after a cancel is dropped, since the user has already moved on
        // from this loop.
        if (self && isRunActive(token))
            takeFailure(std::current_exception(), true);
    }
    // After a cancel the members below are already cleared or belong to a newer loop, so a stale
    // coroutine must not reset them.
    if (!self || _disposed || token != _runGeneration)
        co_return;
    _waitTimer.reset();
    _wait.reset();
    _activeCall.reset();
    _turnEnded.reset();
    _state.running = false;
    _state.liveItem.reset();
    notifyIfChanged();
}

// Each round asks the server for the next item, streams its answer, re-reads the saved run and
// decides from the item's status whether to wait. Failures leave as exceptions for start() to
// record, while a cancelled loop simply returns.
QCoro::Task<> ChecklistRunController::runLoop(int token)
{
    QPointer<ChecklistRunController> self(this);
    // start() has checked that currentRun is set. The loop works on its own copy, which each
    // re-read replaces.
    ChecklistRunView working = *_state.currentRun;
    // Answers per item ordinal, counted for this loop only, so resuming after a pause begins again
    // at zero.
    QHash<qint64, int> answers;
    while (isRunActive(token) && working.canRun()) {
        QCoro::Task<ChecklistNext> asking = ChecklistsApi::nextChecklistItem(_api, working.id);
        const ChecklistNext next = co_await std::move(asking);
        if (!self || !isRunActive(token))
            co_return;
        if (!next.item || !next.turnId || !next.question) {
            // Nothing to research now; show what the server holds and stop.
            QCoro::Task<ChecklistRunView> reading = refreshRun(token, working.id);
            co_await std::move(reading);
            co_return;
        }
        const qint64 ordinal = next.item->ordinal;
        // Tested before counting and streaming: three turns are allowed, and when the item is
        // offered a fourth time the count is 3 and the loop ends with an error.
        if (answers.value(ordinal) >= kMaxAnswersPerItem)
            throw attemptsUsedUp();
        const int answered = ++answers[ordinal];
        _state.liveItem = ChecklistLiveItem {ordinal, {}, {}, QStringLiteral("Researching…")};
        notifyIfChanged();

        QCoro::Task<> streaming = streamTurn(token, working.id, *next.turnId, *next.question);
        co_await std::move(streaming);
        if (!self || !isRunActive(token))
            co_return;
        // The streamed text is only a preview. The saved run read here decides whether the item is
        // finished, still running or pending again.
        QCoro::Task<ChecklistRunView> reading = refreshRun(token, working.id);
        working = co_await std::move(reading);
        // The stream can end before the server has saved the item, so the run is read again after
        // each kPollWait until the status changes or the loop is stopped.
        while (isRunActive(token) && working.item(ordinal)
            && working.item(ordinal)->status == u"running") {
            QCoro::Task<bool> waiting = waitFor(token, kPollWait);
            // The await has to come first in this condition, because self and the token are only
            // meaningful once the wait is over.
            if (!co_await std::move(waiting) || !self || !isRunActive(token))
                break;
            QCoro::Task<ChecklistRunView> again = refreshRun(token, working.id);
            working = co_await std::move(again);
        }
        if (!self || !isRunActive(token))
            co_return;
        // Dropped only after the re-read has put the saved item into the view, so the display has
        // no gap between the two.
        _state.liveItem.reset();
        notifyIfChanged();
        // An answer that left the item to research again costs another turn: wait longer
        // before each repeat, and never more than the cap.
        const ChecklistItem *item = working.item(ordinal);
        if (item && item->status == u"pending") {
            // answered runs from 1 to 3, giving the indexes 0 to 2: the first answer is followed
            // by 3000 ms, the second by 6000 and the third by 12000. A cancelled wait ends the
            // loop.
            QCoro::Task<bool> backingOff = waitFor(token, kRepeatWaits[answered - 1]);
            if (!co_await std::move(backingOff) || !self)
                co_return;
        }
    }
}

// When the loop has been stopped meanwhile, the answer is still returned but the state is left
// alone, so callers have to check self and the token before going on.
QCoro::Task<ChecklistRunView> ChecklistRunController::refreshRun(int token, QString runId)
{
    QPointer<ChecklistRunController> self(this);
    QCoro::Task<ChecklistRunView> reading = ChecklistsApi::getChecklistRun(_api, runId);
    ChecklistRunView answer = co_await std::move(reading);
    if (self && isRunActive(token)) {
        if (answer.isUnavailableAnswer())
            throw unavailableInLoop();
        accept(answer, true);
    }
    co_return answer;
}

// Gives true when the time ran out with the loop still active, and false when cancelActiveRun
// released the wait or the loop was already stopped.
QCoro::Task<bool> ChecklistRunController::waitFor(int token, Millis delay)
{
    if (!isRunActive(token))
        co_return false;
    SharedResult<bool> wait;
    // The local and the member stand for the same outcome, so either the timer or cancelActiveRun
    // can finish the wait.
    _wait = wait;
    const int serial = ++_waitSerial;
    QPointer<ChecklistRunController> self(this);
    _waitTimer = _clock.singleShot(delay, this, [self, token, wait, serial]() mutable {
        // The serial makes sure that a timer clears only its own wait and not one begun after it.
        if (self && self->_waitSerial == serial)
            self->_wait.reset();
        wait.setValue(self && self->isRunActive(token));
    });
    co_return co_await wait;
}

// Returns normally when the turn finished, was stopped or ended with an error the server had
// already reported as an event. In each case but a cancel, runLoop then reads the saved run. Other
// failures are thrown.
QCoro::Task<> ChecklistRunController::streamTurn(
    int token, QString runId, QString turnId, QString question)
{
    QPointer<ChecklistRunController> self(this);
    AskCall call = _transport->start(ChecklistAskRequest {runId, turnId, question});
    _activeCall = call;
    SharedResult<> ended;
    _turnEnded = ended;
    // The listeners refer to these two flags and to failure inside this coroutine's frame. They
    // therefore test ended before touching them, because the frame may be gone once ended is done.
    bool terminalSeen = false;
    bool serverErrorSeen = false;
    std::exception_ptr failure;
    // The listener lives in the call: it holds no copy of the call, or neither would be freed.
    call.listen({
        .onEvent =
            [self, token, ended, &terminalSeen, &serverErrorSeen](const AskEvent &event) mutable {
                if (ended.isDone())
                    return;
                if (!self || !self->isRunActive(token)) {
                    ended.setDone();
                    return;
                }
                self->handleEvent(event, terminalSeen, serverErrorSeen);
            },
        .onError =
            [ended, &failure](std::exception_ptr error) mutable {
                if (ended.isDone())
                    return;
                // Stored before ended is set, since the code after the co_await reads it.
                failure = error;
                ended.setDone();
            },
        .onDone = [ended]() mutable { ended.setDone(); },
    });
    co_await ended;
    // Compared with this turn's own call, so that a call stored by a newer loop is not forgotten.
    if (self && _activeCall && *_activeCall == call)
        _activeCall.reset();
    if (self && _turnEnded && _turnEnded->isDone())
        _turnEnded.reset();
    if (!self || !isRunActive(token)) {
        call.cancel();
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AskStopped &) {
            co_return;
        } catch (const AskServerFailure &) {
            // The server's error event already closed the turn, so the saved item tells the
            // outcome and the loop goes on to read it.
            if (serverErrorSeen)
                co_return;
            throw;
        } catch (const AskProtocolFailure &protocol) {
            // Recognised by its exact wording, which must stay the same as the text the failure
            // carries. With any other wording the failure is passed on unchanged.
            if (!terminalSeen
                && protocol.message()
                    == u"The connection ended before the research answer finished.")
                throw connectionEnded();
            throw;
        }
    }
    // The stream closed without an error but also without a done, replay or error event, so the
    // answer cannot be taken as complete.
    if (!terminalSeen)
        throw connectionEnded();
}

void ChecklistRunController::handleEvent(
    const AskEvent &event, bool &terminalSeen, bool &serverErrorSeen)
{
    if (const auto *token = std::get_if<AskToken>(&event)) {
        if (_state.liveItem) {
            // Appends the token, so "Rev" followed by "enue" reads "Revenue". The empty activity
            // removes the research line once text arrives.
            _state.liveItem
                = _state.liveItem->copyWith({}, std::nullopt, _state.liveItem->text + token->text);
            notifyIfChanged();
        }
    } else if (const auto *toolUse = std::get_if<AskToolUse>(&event)) {
        if (_state.liveItem) {
            if (auto next = checklistLiveItemAfterToolUse(*_state.liveItem, *toolUse)) {
                _state.liveItem = std::move(next);
                notifyIfChanged();
            }
        }
    } else if (std::holds_alternative<AskDone>(event) || std::holds_alternative<AskReplay>(event)) {
        // A replayed answer ends the turn just as a freshly finished one does.
        terminalSeen = true;
    } else if (std::holds_alternative<AskServerError>(event)) {
        terminalSeen = true;
        serverErrorSeen = true;
    }
}

// Builds either the streamed cell or a placeholder, then puts it in the list by address or tool.
// The given live item is not changed; the caller stores the returned copy.
std::optional<ChecklistLiveItem> checklistLiveItemAfterToolUse(
    const ChecklistLiveItem &live, const AskToolUse &toolUse)
{
    const QString tool
        = (!toolUse.tool.isEmpty() ? toolUse.tool : payloadText(toolUse.payload, "name")).trimmed();
    if (tool.isEmpty() || tool == u"propose_checklist_verdict")
        return std::nullopt;
    const QString label = toolLabel(tool);
    // The status of the event wins over the one in the payload, and an empty status is treated as
    // "loading".
    QString status = toolUse.status.value_or(payloadText(toolUse.payload, "status"));
    if (status.isEmpty())
        status = QStringLiteral("loading");
    const QString missingSource = payloadText(toolUse.payload, "missing_source");
    const QString source = missingSource.trimmed().isEmpty() ? label : missingSource;

    const boost::json::value *streamed
        = toolUse.payload ? toolUse.payload->if_contains("cell") : nullptr;
    std::optional<ChecklistCell> parsed = ChecklistCell::tryParseStreamed(streamed);
    ChecklistCell cell;
    if (parsed) {
        cell = std::move(*parsed);
        // Without a tool name here, the next use of the same tool could not find this cell and
        // would add a second one.
        if (cell.tools.isEmpty())
            cell.tools = QStringList {tool};
    } else {
        // For get_cash_flow without a status this gives a "Fact" titled "cash flow", in state
        // "placeholder" with the summary "Reading cash flow…".
        cell.kind = tool == u"search_web" ? QStringLiteral("Estimate") : QStringLiteral("Fact");
        cell.title = label;
        cell.source = source;
        cell.state = status == u"unavailable" ? QStringLiteral("unavailable")
                                              : QStringLiteral("placeholder");
        cell.summary = status == u"loading" ? QStringLiteral("Reading %1…").arg(label)
                                            : QStringLiteral("Saving evidence…");
        cell.tools = QStringList {tool};
    }

    QList<ChecklistCell> cells = live.cells;
    // Two cells without an address would compare equal, so the address counts only when the
    // streamed cell really has one.
    const bool hasAddress = parsed && cell.address && !cell.address->isEmpty();
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const ChecklistCell &existing) {
        // The tool match is what lets a finished cell replace the placeholder made earlier for the
        // same tool. The first match in the list wins.
        return (hasAddress && existing.address == cell.address) || existing.tools.contains(tool);
    });
    if (found != cells.end())
        *found = cell;
    else if (cells.size() < ChecklistRunController::kLiveCellLimit)
        cells.append(cell);
    // At five cells a new one is left out, but the activity line still follows the tool being
    // read.
    return live.copyWith(
        status == u"loading" ? QStringLiteral("Reading %1…").arg(label) : live.activity, cells);
}

} // namespace orvex
