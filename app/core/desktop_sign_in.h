#pragma once

#include "app/app_export.h"

#include <QString>
#include <QUrl>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// The backend page the browser lands on after a desktop sign-in; with a reason, its short code
// goes into "error" (never the reason itself).
ORVEX_APP_EXPORT QUrl desktopSignedInUrl(
    const QUrl &origin, const std::optional<QString> &errorMessage = std::nullopt);
ORVEX_APP_EXPORT QString desktopSignInErrorCode(const QString &reason);

// Sign-in through the system browser with PKCE, the loopback callback and the backend poll.
QCoro::Task<boost::json::object> signInThroughBrowser(OrvexApi &api);
// Instant Dev Login against a backend on this machine.
QCoro::Task<boost::json::object> signInForDevelopment(OrvexApi &api);
// Ends the session on the server; locally signed out whatever the server says.
QCoro::Task<> signOutOfBackend(OrvexApi &api);

} // namespace orvex
