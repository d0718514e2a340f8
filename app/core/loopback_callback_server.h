#pragma once

#include "app/app_export.h"

#include <QAbstractHttpServer>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvex {

// What the browser brought back to the loopback callback, or the poll found (neither then).
struct DesktopAuthResult {
    std::optional<QString> ticket;
    std::optional<QString> error;
};

// The HTTP server on 127.0.0.1 that the browser returns to after a desktop sign-in. It answers
// "/auth-callback" with a redirect to the backend's signed-in page and reports the outcome;
// every other path is 404. It lives for one sign-in.
class ORVEX_APP_EXPORT LoopbackCallbackServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using OutcomeHandler = std::function<void(const DesktopAuthResult &result)>;

    LoopbackCallbackServer(QUrl origin, OutcomeHandler onOutcome, QObject *parent = nullptr);

    // Binds 127.0.0.1 on a port the system picks; 0 when that fails.
    quint16 bind();
    // Stops listening and drops open connections.
    void shutDown();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QUrl _origin;
    OutcomeHandler _onOutcome;
};

} // namespace orvex
