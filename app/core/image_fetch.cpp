#include "app/core/image_fetch.h"

#include "app/core/shared_result.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace orvex {

ImageFetchException::ImageFetchException(QString message)
    : _message(std::move(message)), _text(("ImageFetchException: " + _message).toStdString())
{
}

struct HttpImageFetcher::Shared {
    Millis timeout;
    std::unique_ptr<QNetworkAccessManager> client;
};

HttpImageFetcher::HttpImageFetcher(Millis timeout)
    : _shared(std::make_shared<Shared>(Shared {timeout, nullptr}))
{
}

namespace {

std::optional<QString> mediaTypeOf(const QNetworkReply &reply)
{
    const QString header = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    const QString type = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.isEmpty() ? std::nullopt : std::optional(type);
}

// Follows one reply to its end, failing as soon as a rule is broken.
void watch(QNetworkReply *reply, qint64 maxBytes, SharedResult<FetchedImage> result)
{
    auto body = std::make_shared<QByteArray>();
    auto fail = [reply, result](std::exception_ptr failure) mutable {
        result.setFailure(std::move(failure));
        reply->abort();
    };
    auto refuse = [fail](const QString &message) mutable {
        fail(std::make_exception_ptr(ImageFetchException(message)));
    };
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [reply, refuse](const QUrl &to) mutable {
            if (to.scheme() != QLatin1String("https"))
                refuse(QStringLiteral("redirected away from https"));
            else
                emit reply->redirectAllowed();
        });
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse]() mutable {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400)
                return; // a redirect on the way
            if (status < 200 || status > 299)
                refuse(QStringLiteral("HTTP %1").arg(status));
            else if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
                refuse(QStringLiteral("image too large"));
        });
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [reply, body, maxBytes, refuse]() mutable {
            body->append(reply->readAll());
            if (body->size() > maxBytes)
                refuse(QStringLiteral("image too large"));
        });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, result]() mutable {
        reply->deleteLater();
        if (result.isDone())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status > 299)) {
            result.setFailure(std::make_exception_ptr(
                ImageFetchException(QStringLiteral("HTTP %1").arg(status))));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            result.setFailure(
                std::make_exception_ptr(std::runtime_error(reply->errorString().toStdString())));
            return;
        }
        body->append(reply->readAll());
        result.setValue(FetchedImage {*body, mediaTypeOf(*reply)});
    });
}

} // namespace

QCoro::Task<FetchedImage> HttpImageFetcher::operator()(QString address, qint64 maxBytes) const
{
    if (!_shared->client)
        _shared->client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request {QUrl(address)};
    request.setRawHeader("accept", "image/*");
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(int(_shared->timeout.count()));
    SharedResult<FetchedImage> result;
    watch(_shared->client->get(request), maxBytes, result);
    co_return co_await result;
}

} // namespace orvex
