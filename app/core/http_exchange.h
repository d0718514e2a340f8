#pragma once

#include "app/app_export.h"
#include "app/core/clock.h"
#include "app/core/http_method.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class ApiConnection;
class OrvexSessionGuard;

// One complete answer of the backend, body included.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    // As the HTTP library gives them: repeated headers joined into one entry.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The connection's session epoch when the request was sent.
    quint64 epoch = 0;

    // The value of the header `name` (any case), if the answer has one.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// Sends `request` with the connection's HTTP client and reads the whole answer. The connection must
// be made within 30 s; the headers, and then the body, each arrive within `timeout` or the call
// fails with the connection's time-out failure. `ensureAccount` runs once the request is out, after
// the headers and after the body, and throws to stop the call. The answer's cookies go into
// the jar, and then `guard` (if any) accepts them.
ORVEX_APP_EXPORT QCoro::Task<HttpAnswer> exchange(ApiConnection &connection,
    QNetworkRequest request, HttpMethod method, QByteArray body, Millis timeout,
    std::function<void()> ensureAccount, OrvexSessionGuard *guard);

} // namespace orvex
