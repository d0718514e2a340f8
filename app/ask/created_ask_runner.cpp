/*
 * Runs the Asks created by an applied response one after another and collects their results. run
 * checks the response and hands the ids to runIds, which fetches each widget's pending question,
 * starts it and awaits its result. stop shares a State with that loop: raising the generation ends
 * it at its next check, while stopCall aborts the live call and cancels its turn on the server.
 */
#include "app/ask/created_ask_runner.h"

#include "app/core/json_read.h"

namespace orvex {

CreatedAskRunner::CreatedAskRunner(PanelAskActions &transport)
    : _state(std::make_shared<State>(State {&transport}))
{
}

QCoro::Task<QList<AskResult>> CreatedAskRunner::run(
    QString tabId, boost::json::object response, Started started)
{
    const boost::json::value *status = response.if_contains("status");
    if (!status || !status->is_string() || status->get_string() != "applied")
        co_return QList<AskResult> {};
    // Comes after the status check, so a response that was not applied returns an empty list even
    // during a run.
    if (_state->running)
        throw AskProtocolFailure(QStringLiteral("Created research is already running."));
    validateAskId(tabId);
    const boost::json::value *created = json::find(response, "created_ask_ids");
    if (!created)
        co_return QList<AskResult> {};
    if (!created->is_array())
        throw AskProtocolFailure(QStringLiteral("Created research IDs could not be read."));
    QStringList ids;
    for (const boost::json::value &id : created->get_array()) {
        if (!id.is_string())
            throw AskProtocolFailure(QStringLiteral("Created research IDs could not be read."));
        const QString text = json::toQString(id.get_string());
        // Repeated ids run once, at their first position.
        if (!ids.contains(text))
            ids.append(text);
    }
    // Checks the whole list before the first Ask starts, so one bad id prevents a partial run.
    for (const QString &id : ids)
        validateAskId(id);
    QCoro::Task<QList<AskResult>> running
        = runIds(_state, std::move(tabId), std::move(ids), std::move(started));
    co_return co_await std::move(running);
}

// Holding the shared state by value keeps it alive in the coroutine across suspensions.
QCoro::Task<QList<AskResult>> CreatedAskRunner::runIds(
    std::shared_ptr<State> state, QString tabId, QStringList ids, Started started)
{
    State &self = *state;
    self.running = true;
    self.stopping.reset();
    const int generation = ++self.generation;
    QList<AskResult> results;
    try {
        for (const QString &widgetId : ids) {
            if (generation != self.generation)
                break;
            QCoro::Task<std::optional<PanelAskRequest>> reading
                = self.transport->pending(tabId, widgetId, false);
            std::optional<PanelAskRequest> request = co_await std::move(reading);
            // A stop during the read has no call to abort, so this check is what keeps the
            // question from starting.
            if (generation != self.generation)
                break;
            if (!request)
                continue;
            self.request = *request;
            self.call = self.transport->start(*request);
            started(widgetId, *request, *self.call);
            SharedResult<AskResult> outcome = self.call->result();
            results.append(co_await outcome);
            // Empties the state before aborting, so a later stop() finds no call to abort or
            // cancel.
            if (auto call = std::exchange(self.call, std::nullopt))
                call->abort();
            self.request.reset();
        }
    } catch (...) {
        if (auto call = std::exchange(self.call, std::nullopt))
            call->abort();
        self.request.reset();
        self.running = false;
        throw;
    }
    self.call.reset();
    self.request.reset();
    self.running = false;
    co_return results;
}

SharedResult<> CreatedAskRunner::stop()
{
    State &self = *_state;
    // Repeated stops share one outcome until the next run clears it.
    if (self.stopping)
        return *self.stopping;
    ++self.generation;
    std::optional<AskCall> call;
    if (self.call && !self.call->isFinished())
        call = self.call;
    self.stopping = SharedResult<>::fromTask(stopCall(*self.transport, call, self.request));
    return *self.stopping;
}

// Takes copies, because runIds may clear its call and request while the abort is awaited.
QCoro::Task<> CreatedAskRunner::stopCall(
    PanelAskActions &transport, std::optional<AskCall> call, std::optional<PanelAskRequest> request)
{
    if (!call)
        co_return;
    SharedResult<> aborting = call->abort();
    co_await aborting;
    if (request) {
        QCoro::Task<> cancelling = transport.cancel(*request);
        co_await std::move(cancelling);
    }
}

} // namespace orvex
