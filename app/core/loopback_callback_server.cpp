/*
 * Creates the sign-in callback server through a factory function looked up in a separate module.
 */
#include "app/core/loopback_callback_server.h"

#include "app/core/app_module.h"

namespace orvex {

std::unique_ptr<LoopbackCallbackServer> openLoopbackCallbackServer(
    LoopbackCallbackServer::LandingPage landingPage,
    LoopbackCallbackServer::OutcomeHandler onOutcome)
{
    // The lookup runs once per process, and a failed one is kept too: later calls then return null
    // without retrying.
    static const auto create = resolveAppModuleEntry<CreateLoopbackCallbackServer>(
        QStringLiteral("AppLoopbackServer"), kCreateLoopbackCallbackServerSymbol);
    if (!create)
        return nullptr;
    return std::unique_ptr<LoopbackCallbackServer>(
        create(std::move(landingPage), std::move(onOutcome)));
}

} // namespace orvex
