#pragma once

#include "app/app_export.h"
#include "app/ask/ask_transports.h"

#include <optional>

namespace orvex {

// The symbol as the backend takes it: trimmed, one leading "$" removed, upper case; none unless
// it is 1 to 15 characters of A-Z, 0-9, ".", "^" and "-" (not starting with "." or "-").
ORVEX_APP_EXPORT std::optional<QString> compassTicker(const QString &symbol);

// Starts one answer of a Compass session on the server, bound to the account signed in now.
class ORVEX_APP_EXPORT CompassTransport : public AskTransport {
public:
    explicit CompassTransport(OrvexApi &api, AskKeepAwake keepAwake = {});
    // Raises "Enter a research question." for a blank question and "Choose a valid ticker."
    // for a symbol the backend would not take.
    AskCall start(const AskRequest &request) override;

private:
    OrvexApi &_api;
    AskKeepAwake _keepAwake;
};

} // namespace orvex
