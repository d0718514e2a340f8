#include "app/core/http_exchange.h"

#include "app/core/api_connection.h"
#include "app/core/api_failure.h"
#include "app/core/reply_wait.h"
#include "app/core/session_guard.h"
#include "app/core/streaming_call.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace orvex {

std::optional<QByteArray> HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QCoro::Task<HttpAnswer> exchange(ApiConnection &connection, QNetworkRequest request,
    HttpMethod method, QByteArray body, Millis timeout, std::function<void()> ensureAccount,
    OrvexSessionGuard *guard)
{
    QPointer<ApiConnection> self(&connection);
    const auto check = [&ensureAccount] {
        if (ensureAccount)
            ensureAccount();
    };
    Clock &clock = connection.clock();
    const QString origin = connection.originText();
    const quint64 epoch = connection.sessionEpoch();
    QPointer<QNetworkReply> reply
        = connection.network().sendCustomRequest(request, verbOf(method), body);
    // An unfinished exchange is cut off; the reply goes with the manager on close, otherwise
    // when this call ends.
    const auto release = qScopeGuard([reply] {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    });
    check();

    // The backend must accept the connection and take the request within 30 s.
    bool connectTimedOut = false;
    std::shared_ptr<ClockTimer> connectTimer
        = clock.singleShot(ApiConnection::kConnectTimeout, reply, [&connectTimedOut, reply] {
              connectTimedOut = true;
              reply->abort();
          });
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
        [timer = std::weak_ptr<ClockTimer>(connectTimer)] {
            if (auto running = timer.lock())
                running->cancel();
        });

    const auto ensureArrived = [&self](ReplyProgress progress) {
        if (!self || progress == ReplyProgress::Gone)
            throw ApiConnection::closedFailure();
        if (progress == ReplyProgress::TimedOut)
            throw self->timeoutFailure();
    };
    QCoro::Task<ReplyProgress> headers = waitForHeaders(reply, clock, timeout);
    ensureArrived(co_await std::move(headers));
    connectTimer.reset();
    if (connectTimedOut)
        throw unreachableFailure(origin);
    check();

    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        self->absorbCookies(*reply, epoch);
        if (guard)
            guard->acceptCookies();
    }

    QCoro::Task<ReplyProgress> finished = waitForFinished(reply, clock, timeout);
    ensureArrived(co_await std::move(finished));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw self->transportFailure(*reply);
    HttpAnswer answer {status.toInt(), reply->readAll(), reply->rawHeaderPairs(), epoch};
    check();
    co_return answer;
}

} // namespace orvex
