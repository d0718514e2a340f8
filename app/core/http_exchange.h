#pragma once

#include "app/app_export.h"
#include "app/core/answer_limit.h"
#include "app/core/http_method.h"
#include "base/clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvex {

class ApiConnection;
class ApiFailure;
class OrvexSessionGuard;

// "The Go server sent an unexpectedly long answer.": a body past kAnswerLimit.
ORVEX_APP_EXPORT ApiFailure answerTooLongFailure();

// Sends `method` with `body` (none when empty) so that the HTTP library reports the request as
// sent and honours read-buffer limits. A header holding CR, LF or NUL is never sent: the call
// fails instead.
ORVEX_APP_EXPORT QNetworkReply *sendRequest(QNetworkAccessManager &network,
    const QNetworkRequest &request, HttpMethod method, const QByteArray &body);
// The library stops reading the socket while `size` bytes of the answer wait unread.
ORVEX_APP_EXPORT void limitReadBuffer(QNetworkReply *reply, qint64 size);
// Whether the finished reply's body, of which `received` bytes arrived, was cut short by the
// connection: a failed connection or framing, or fewer bytes than the answer announced. The
// error the library derives from an HTTP error status is not one of these.
ORVEX_APP_EXPORT bool answerCutShort(const QNetworkReply &reply, qint64 received);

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

// Sends `request` with the connection's HTTP client and reads the whole answer. The connection
// must be made and the request taken within 30 s; the headers, and then the body, each arrive
// within `timeout` or the call fails with the connection's time-out failure. A body past
// kAnswerLimit is cut off and fails; one that the connection cut short fails as a transport
// failure and never reaches the caller. `ensureAccount` runs once the request is out, after the
// headers and after the body, and throws to stop the call. The answer's cookies go into the jar,
// and then `guard` (if any) accepts them.
ORVEX_APP_EXPORT QCoro::Task<HttpAnswer> exchange(ApiConnection &connection,
    QNetworkRequest request, HttpMethod method, QByteArray body, Millis timeout,
    std::function<void()> ensureAccount, OrvexSessionGuard *guard);

} // namespace orvex
