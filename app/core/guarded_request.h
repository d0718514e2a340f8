#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/core/raw_http_response.h"
#include "base/clock.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexSessionGuard;

struct GuardedRequestOptions {
    // One repeat after a CSRF rejection, with a fresh token.
    bool allowCsrfRetry = true;
    // In this order; none when empty.
    QueryItems query;
    // Sent unchanged as a JSON body.
    std::optional<QString> rawBody;
    bool retried = false;
    // The account to run under; the one signed in at the call when none.
    std::shared_ptr<OrvexSessionGuard> sessionGuard;
    // No token is fetched; a held one is still sent.
    bool skipCsrf = false;
    // Limit for the answer headers, and again for the body; 120 s when none.
    std::optional<Millis> timeout;
};

// One request whose answer comes back raw for every status, except those the client handles
// itself: 401 ends the session (SessionExpired), 426 "upgrade_required" latches the upgrade
// (UpgradeRequired) and 403 "reauth_required" asks the user to confirm who they are
// (AdminReauthRequired). A change of account fails the call with the guard's failure.
ORVEX_APP_EXPORT QCoro::Task<OrvexRawHttpResponse> sendGuardedRequest(OrvexApi &api,
    HttpMethod method, QString path, QMap<QByteArray, QByteArray> headers = {},
    GuardedRequestOptions options = {});
// The same for a caller that holds the method as text ("GET").
ORVEX_APP_EXPORT QCoro::Task<OrvexRawHttpResponse> sendGuardedRequest(OrvexApi &api, QString method,
    QString path, QMap<QByteArray, QByteArray> headers = {}, GuardedRequestOptions options = {});

} // namespace orvex
