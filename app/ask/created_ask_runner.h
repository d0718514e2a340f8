#pragma once

#include "app/app_export.h"
#include "app/ask/ask_transports.h"

#include <QList>

#include <functional>
#include <optional>

namespace orvex {

// Starts the Asks that a panels command created, once each and one after another, and stops
// the whole batch on request.
class ORVEX_APP_EXPORT CreatedAskRunner {
public:
    using Started = std::function<void(
        const QString &widgetId, const PanelAskRequest &request, AskCall call)>;

    explicit CreatedAskRunner(PanelAskActions &transport);

    // The results of the Asks that ran to their end, in order. Raises on unreadable ids, on a
    // batch already running, and with the failure of a read, a start or a call (a stop makes
    // the running call fail with AskStopped).
    QCoro::Task<QList<AskResult>> run(QString tabId, boost::json::object response, Started started);
    // Stops before the next Ask, aborts the running one and cancels its turn on the server.
    // Shared by every stop until the next run.
    SharedResult<> stop();
    bool isRunning() const { return _state->running; }

private:
    // Shared with the running batch, which may outlive the runner.
    struct State {
        PanelAskActions *transport;
        bool running = false;
        int generation = 0;
        std::optional<AskCall> call;
        std::optional<PanelAskRequest> request;
        std::optional<SharedResult<>> stopping;
    };

    static QCoro::Task<QList<AskResult>> runIds(
        std::shared_ptr<State> state, QString tabId, QStringList ids, Started started);
    static QCoro::Task<> stopCall(PanelAskActions &transport, std::optional<AskCall> call,
        std::optional<PanelAskRequest> request);

    std::shared_ptr<State> _state;
};

} // namespace orvex
