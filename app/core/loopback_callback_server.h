#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

// What the browser brought back to the loopback callback, or the poll found (neither then).
struct DesktopAuthResult {
    std::optional<QString> ticket;
    std::optional<QString> error;
};

// The HTTP server on 127.0.0.1 that the browser returns to after a desktop sign-in. It answers
// "/auth-callback" with a redirect to the landing page for the outcome and reports the outcome;
// every other path is 404. It lives for one sign-in.
class LoopbackCallbackServer {
public:
    using LandingPage = std::function<QUrl(const DesktopAuthResult &result)>;
    using OutcomeHandler = std::function<void(const DesktopAuthResult &result)>;

    virtual ~LoopbackCallbackServer() = default;

    // Binds 127.0.0.1 on a port the system picks; 0 when that fails.
    virtual quint16 bind() = 0;
    // Why the last bind failed, when the system said.
    virtual QString bindError() const = 0;
    // Stops listening and drops open connections.
    virtual void shutDown() = 0;
};

// The server and its HTTP library live in a library of their own, opened at the first sign-in
// rather than at start. None when that library cannot be opened.
std::unique_ptr<LoopbackCallbackServer> openLoopbackCallbackServer(
    LoopbackCallbackServer::LandingPage landingPage,
    LoopbackCallbackServer::OutcomeHandler onOutcome);

// The one function that library exports.
inline constexpr const char kCreateLoopbackCallbackServerSymbol[]
    = "orvex_create_loopback_callback_server";
using CreateLoopbackCallbackServer
    = LoopbackCallbackServer *(*)(LoopbackCallbackServer::LandingPage landingPage,
        LoopbackCallbackServer::OutcomeHandler onOutcome);

} // namespace orvex
