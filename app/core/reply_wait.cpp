/*
 * Suspends a coroutine until a network reply reaches a wanted point, finishes, is destroyed or
 * runs out of time. Both public waits share one routine that lets the reply's signals and a timer
 * settle a single result. A timeout only ends the wait; the reply is not aborted here.
 */
#include "app/core/reply_wait.h"

#include "app/core/shared_result.h"

#include <QNetworkReply>
#include <QPointer>

namespace orvex {

namespace {

QCoro::Task<ReplyProgress> waitFor(QNetworkReply *reply, Clock &clock, Millis limit, bool headers)
{
    // The state is checked before connecting, because a signal that was already emitted would not
    // come again.
    if (reply->isFinished())
        co_return ReplyProgress::Finished;
    if (headers && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return ReplyProgress::Headers;

    SharedResult<ReplyProgress> progress;
    const auto settle = [progress](ReplyProgress value) {
        // The captured handle is const inside the lambda, so a temporary copy, which shares the
        // same result, is settled instead.
        SharedResult<ReplyProgress>(progress).setValue(value);
    };
    QList<QMetaObject::Connection> connections;
    if (headers)
        connections << QObject::connect(
            reply, &QNetworkReply::metaDataChanged, [settle] { settle(ReplyProgress::Headers); });
    connections << QObject::connect(
        reply, &QNetworkReply::finished, [settle] { settle(ReplyProgress::Finished); });
    connections << QObject::connect(
        reply, &QObject::destroyed, [settle] { settle(ReplyProgress::Gone); });
    auto timer = clock.singleShot(limit, nullptr, [settle] { settle(ReplyProgress::TimedOut); });

    const ReplyProgress reached = co_await progress;
    // Works through the connection handles alone and so does not touch the reply, which no longer
    // exists after Gone.
    for (const auto &connection : connections)
        QObject::disconnect(connection);
    co_return reached;
}

} // namespace

QCoro::Task<ReplyProgress> waitForHeaders(QNetworkReply *reply, Clock &clock, Millis limit)
{
    return waitFor(reply, clock, limit, true);
}

QCoro::Task<ReplyProgress> waitForFinished(QNetworkReply *reply, Clock &clock, Millis limit)
{
    return waitFor(reply, clock, limit, false);
}

} // namespace orvex
