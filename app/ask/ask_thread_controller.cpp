/*
 * Gathers the events and the outcome of one Ask call into a snapshot and emits changed() when it
 * has been updated. attach() replaces the running call; its events arrive through listen() and its
 * outcome through follow(). Both carry the generation they were started with, so reports from a
 * replaced, stopped or disposed call are dropped. Within a call, _finished lets the first outcome
 * win and shuts out later events.
 */
#include "app/ask/ask_thread_controller.h"

#include "base/task_runner.h"

#include <QPointer>

#include <stdexcept>

namespace orvex {

namespace {

boost::json::array toolSymbols(const AskToolUse &tool)
{
    const boost::json::value *symbols
        = tool.payload ? tool.payload->if_contains("symbols") : nullptr;
    // Tools without a symbols array compare as equal here, so onEvent() then tells them apart by
    // name alone.
    return symbols && symbols->is_array() ? symbols->get_array() : boost::json::array {};
}

} // namespace

AskThreadController::AskThreadController(QObject *parent) : QObject(parent)
{
}

AskThreadController::~AskThreadController()
{
    dispose();
}

void AskThreadController::attach(AskCall call)
{
    if (_disposed)
        throw std::logic_error("The research controller is disposed.");
    // Raised before detach(), so whatever the old call reports while it is being aborted is
    // already out of date: its callbacks hold 1 when the current number is 2.
    const int generation = ++_generation;
    detach();
    _finished = false;
    _call = call;
    _snapshot = AskThreadSnapshot {
        .engine = call.engine(),
        .streaming = true,
        .persistence
        = call.engine() == AskEngine::compass ? AskPersistence::notSaved : AskPersistence::unknown,
    };
    // The callbacks may run after the controller is gone, so they hold it weakly and test it
    // first.
    QPointer<AskThreadController> self(this);
    call.listen({
        .onEvent =
            [self, generation](const AskEvent &event) {
                if (self && self->current(generation))
                    self->onEvent(event);
            },
        .onError =
            [self, generation](std::exception_ptr failure) {
                if (self && self->current(generation))
                    self->onFailure(failure);
            },
    });
    spawn(this, follow(call, generation), ignoreFailure);
    emit changed();
}

QCoro::Task<> AskThreadController::follow(AskCall call, int generation)
{
    QPointer<AskThreadController> self(this);
    std::optional<AskResult> result;
    std::exception_ptr failure;
    try {
        SharedResult<AskResult> outcome = call.result();
        result = co_await outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed or given another call during the wait, so no member
    // is touched before this test.
    if (!self || !self->current(generation))
        co_return;
    if (result)
        onResult(*result);
    else
        onFailure(failure);
}

void AskThreadController::onEvent(const AskEvent &event)
{
    if (_finished)
        return;
    if (const auto *token = std::get_if<AskToken>(&event)) {
        _snapshot.text += token->text;
    } else if (const auto *thinking = std::get_if<AskThinking>(&event)) {
        // Keeps the previous thinking text on screen when an event brings no new one.
        if (!thinking->message)
            return;
        _snapshot.thinking = thinking->message;
    } else if (const auto *tool = std::get_if<AskToolUse>(&event)) {
        const boost::json::array symbols = toolSymbols(*tool);
        // The same tool with the same symbols is one chip moving on: "loading" for ["A"] is
        // replaced in place by its later status, while ["B"] adds a second entry.
        auto same = std::find_if(
            _snapshot.toolEvents.begin(), _snapshot.toolEvents.end(), [&](const AskToolUse &known) {
                return known.tool == tool->tool && toolSymbols(known) == symbols;
            });
        if (same != _snapshot.toolEvents.end())
            *same = *tool;
        else
            _snapshot.toolEvents.append(*tool);
    } else if (const auto *evidence = std::get_if<AskEvidence>(&event)) {
        _snapshot.evidence.append(*evidence);
    } else if (const auto *error = std::get_if<AskServerError>(&event)) {
        // An error can't count as completed, so that status, like a missing one, becomes failed.
        const AskStatus status = !error->status || *error->status == AskStatus::completed
            ? AskStatus::failed
            : *error->status;
        // Only records the error with the text so far. Streaming goes on until the outcome arrives
        // through follow().
        _snapshot.error
            = std::make_exception_ptr(AskServerFailure(error->message, status, _snapshot.text));
    } else {
        // Started, heartbeat, done and replay events change nothing in the snapshot, so no signal
        // is sent.
        return;
    }
    emit changed();
}

void AskThreadController::onResult(const AskResult &result)
{
    if (_finished)
        return;
    _finished = true;
    _snapshot.result = result;
    _snapshot.status = result.status;
    // The final text replaces the collected tokens rather than adding to them.
    _snapshot.text = result.text;
    _snapshot.persistence = result.persistence;
    _snapshot.streaming = false;
    emit changed();
}

void AskThreadController::onFailure(std::exception_ptr failure)
{
    if (_finished)
        return;
    _finished = true;
    try {
        std::rethrow_exception(failure);
    } catch (const AskStopped &stopped) {
        // A stop is not an error, so none is recorded and the view offers no failure line for it.
        _snapshot.text = stopped.partialText();
        _snapshot.status = AskStatus::cancelled;
    } catch (const AskServerFailure &server) {
        _snapshot.text = server.partialText();
        _snapshot.status = server.askStatus();
        _snapshot.error = failure;
    } catch (const AskTurnBusy &busy) {
        _snapshot.text = busy.partialText();
        _snapshot.status = AskStatus::failed;
        _snapshot.error = failure;
    } catch (...) {
        // Other failures carry no text of their own, so the tokens collected so far stay.
        _snapshot.status = AskStatus::failed;
        _snapshot.error = failure;
    }
    _snapshot.streaming = false;
    emit changed();
}

SharedResult<> AskThreadController::stop()
{
    if (_disposed || !_call || _finished) {
        SharedResult<> done;
        done.setDone();
        return done;
    }
    // Makes the call's own report of the abort out of date. The snapshot therefore keeps the text
    // received so far and is marked cancelled at once, while the caller can wait for the abort
    // through the returned result.
    ++_generation;
    _finished = true;
    AskCall call = *std::exchange(_call, std::nullopt);
    SharedResult<> aborting = call.abort();
    _snapshot.status = AskStatus::cancelled;
    _snapshot.streaming = false;
    emit changed();
    return aborting;
}

void AskThreadController::detach()
{
    // The member is emptied before the call is aborted, so a nested detach() or stop() finds
    // nothing left to end.
    if (auto call = std::exchange(_call, std::nullopt)) {
        call->abort();
        call->cancel();
    }
}

void AskThreadController::dispose()
{
    // The destructor calls this too, so a second run must do nothing. Afterwards attach() throws
    // and stop() returns a finished result.
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    detach();
}

} // namespace orvex

#include "moc_ask_thread_controller.cpp"
