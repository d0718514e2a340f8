/*
 * Downloads one picture per call and gives back its bytes and media type, or an exception. The
 * call operator loads the TLS libraries for https, makes the HTTP client shared by the fetcher's
 * copies on first use, starts a GET and awaits a SharedResult. `watch` connects the reply's
 * signals to a Download, which collects the body and settles that result. A broken rule or time
 * limit settles it with a failure before the reply is aborted, so the `finished` handler, which
 * runs on either path, finds it done and only cleans up.
 */
#include "app/core/image_fetch.h"

#include "app/core/shared_result.h"
#include "app/core/tls_libraries.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace orvex {

// `message` has been moved from by the time `_text` is built, so the text is made from `_message`;
// this relies on `_message` being declared first.
ImageFetchException::ImageFetchException(QString message)
    : _message(std::move(message)), _text(("ImageFetchException: " + _message).toStdString())
{
}

struct HttpImageFetcher::Shared {
    // Held by reference, also by the timers' callbacks: the clock must outlive the fetcher's
    // copies and their running downloads.
    Clock &clock;
    Millis timeout;
    std::unique_ptr<QNetworkAccessManager> client;
};

HttpImageFetcher::HttpImageFetcher(Clock &clock, Millis timeout)
    : _shared(std::make_shared<Shared>(Shared {clock, timeout, nullptr}))
{
}

namespace {

// The header up to its first semicolon, in lower case: "Image/PNG; q=1" gives "image/png". A
// missing or empty header gives nothing.
std::optional<QString> mediaTypeOf(const QNetworkReply &reply)
{
    const QString header = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    const QString type = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.isEmpty() ? std::nullopt : std::optional(type);
}

// One reply followed to its end, failing as soon as a rule or a time limit is broken.
struct Download {
    // Becomes null when the reply is destroyed, which `fail` checks before aborting.
    QPointer<QNetworkReply> reply;
    qint64 maxBytes;
    // A copy of the result the fetch awaits; settling it here resumes the caller.
    SharedResult<FetchedImage> result;
    QByteArray body;
    std::unique_ptr<ClockTimer> connectLimit;
    std::unique_ptr<ClockTimer> quietLimit;

    void fail(std::exception_ptr failure)
    {
        // Must come before the abort: aborting emits `finished`, and its handler would otherwise
        // report the abort itself as the cause.
        result.setFailure(std::move(failure));
        for (ClockTimer *limit : {connectLimit.get(), quietLimit.get()}) {
            // The connect limit is already gone once the request has been sent.
            if (limit)
                limit->cancel();
        }
        if (reply)
            reply->abort();
    }
    // For answers that break a rule, thrown as ImageFetchException; time limits and transport
    // errors go to `fail` as std::runtime_error, so callers can tell them apart.
    void refuse(const QString &message)
    {
        fail(std::make_exception_ptr(ImageFetchException(message)));
    }
};

void watch(QNetworkReply *reply, Clock &clock, Millis timeout, qint64 maxBytes,
    SharedResult<FetchedImage> result)
{
    auto download = std::make_shared<Download>(Download {reply, maxBytes, result, {}, {}, {}});
    // The timers hold the download weakly: the reply's connections own it.
    const std::weak_ptr<Download> weak = download;
    const QString host = reply->url().host();
    // Replaces the running limit by a new one of full length, so the limit measures silence and
    // not the whole download. Once the result is settled no new timer is started. With 20'000 ms
    // the message says 20 s.
    const auto rearmQuietLimit = [weak, &clock, timeout, host] {
        if (auto self = weak.lock(); self && !self->result.isDone())
            self->quietLimit = clock.singleShot(timeout, self->reply, [weak, timeout, host] {
                if (auto expired = weak.lock())
                    expired->fail(std::make_exception_ptr(
                        std::runtime_error(QStringLiteral("%1 sent nothing for %2 s.")
                                               .arg(host)
                                               .arg(timeout.count() / 1000)
                                               .toStdString())));
            });
    };
    download->connectLimit
        = clock.singleShot(HttpImageFetcher::connectTimeout, reply, [weak, host] {
              if (auto expired = weak.lock())
                  expired->fail(std::make_exception_ptr(std::runtime_error(
                      QStringLiteral("Connecting to %1 timed out.").arg(host).toStdString())));
          });
    rearmQuietLimit();

    // The request can only be sent over a made connection, so from here only the quiet limit runs.
    QObject::connect(
        reply, &QNetworkReply::requestSent, reply, [download] { download->connectLimit.reset(); });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [download](const QUrl &to) {
        // Under the policy set on the request, Qt waits at each redirect until `redirectAllowed`
        // is emitted. An address that began as http may be redirected only to https too.
        if (to.scheme() != QLatin1String("https"))
            download->refuse(QStringLiteral("redirected away from https"));
        else
            emit download->reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [download, rearmQuietLimit] {
        rearmQuietLimit();
        QNetworkReply &answer = *download->reply;
        const int status = answer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Its target is judged by the `redirected` handler; refusing here would end each
        // redirected download.
        if (status >= 300 && status < 400)
            return; // a redirect on the way
        if (status < 200 || status > 299)
            download->refuse(QStringLiteral("HTTP %1").arg(status));
        else if (answer.header(QNetworkRequest::ContentLengthHeader).toLongLong()
            > download->maxBytes)
            download->refuse(QStringLiteral("image too large"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [download, rearmQuietLimit] {
        rearmQuietLimit();
        // Emptying the reply at each signal keeps the body in one place and lets its size be
        // checked as it grows.
        download->body.append(download->reply->readAll());
        if (download->body.size() > download->maxBytes)
            download->refuse(QStringLiteral("image too large"));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [download] {
        QNetworkReply &answer = *download->reply;
        // The reply is still emitting this signal, so it is deleted later from the event loop. Its
        // connections go with it, and with them the download they own.
        answer.deleteLater();
        download->connectLimit.reset();
        download->quietLimit.reset();
        if (download->result.isDone())
            return;
        const int status = answer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Tested before `error()`, since Qt reports statuses such as 404 as errors too and they
        // should be refused as an HTTP status. Status 0 means that no HTTP answer came, which the
        // error below explains.
        if (status != 0 && (status < 200 || status > 299)) {
            download->refuse(QStringLiteral("HTTP %1").arg(status));
            return;
        }
        if (answer.error() != QNetworkReply::NoError) {
            download->fail(
                std::make_exception_ptr(std::runtime_error(answer.errorString().toStdString())));
            return;
        }
        // Takes what arrived after the last `readyRead`.
        download->body.append(answer.readAll());
        download->result.setValue(FetchedImage {download->body, mediaTypeOf(answer)});
    });
}

} // namespace

QCoro::Task<FetchedImage> HttpImageFetcher::operator()(QString address, qint64 maxBytes) const
{
    const std::shared_ptr<Shared> shared = _shared; // this copy may go while the TLS loads
    const QUrl url(address);
    if (url.scheme() == QLatin1String("https"))
        co_await loadTlsLibraries();
    // Tested after the wait for TLS: of several first fetches waiting together, the one that
    // resumes first makes the client and the others find it.
    if (!shared->client)
        shared->client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request {url};
    request.setRawHeader("accept", "image/*");
    // Makes Qt ask before following a redirect, which gives the `redirected` handler in `watch`
    // its say.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    SharedResult<FetchedImage> result;
    watch(shared->client->get(request), shared->clock, shared->timeout, maxBytes, result);
    co_return co_await result;
}

} // namespace orvex
