/*
 * Serves one small built-in picture on a plain, a slow and a failing path, and tags finished
 * answers for conditional requests. The plain and slow paths build their answer the same way from
 * the query; the slow one just writes it later. Tagging is a separate last step, since the tag is
 * a hash of the body as it stands.
 */
#include "sample_backend/cache_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_backend.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvex::sample {

namespace {

// A 2 x 2 blue PNG.
const QByteArray picture
    = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGPQiFrwH4QZY"
                             "AwARyAIhaUsgXkAAAAASUVORK5CYII=");

constexpr int slowPictureMs = 1500;
// What "?bytes=" may make the backend hold for one answer: above a client's largest picture.
constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;

HttpResponse pictureAnswer(const HttpRequest &request)
{
    const std::optional<qint64> size
        = queryNumber(request, QStringLiteral("bytes"), 0, 0, kMaxPictureBytes);
    if (!size)
        return badQuery(QStringLiteral("bytes"));
    HttpResponse response;
    response.body = picture;
    response.contentType = "image/png";
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(QStringLiteral("type")))
        response.contentType = query.queryItemValue(QStringLiteral("type")).toLatin1();
    // Zero bytes are added behind the picture; a size at or below its own length leaves it whole.
    if (*size > response.body.size())
        response.body.append(QByteArray(*size - response.body.size(), '\0'));
    return response;
}

} // namespace

HttpResponse withEtag(const HttpRequest &request, HttpResponse response)
{
    if (response.status < 200 || response.status > 299)
        return response;
    const QByteArray etag = '"'
        + QCryptographicHash::hash(response.body, QCryptographicHash::Sha256).toHex().left(16)
        + '"';
    response.headers.append({"ETag", etag});
    // Matches one exact tag: 16 hex digits in quotes. The 304 still carries the ETag header.
    if (request.header("if-none-match") == etag) {
        response.status = 304;
        response.body.clear();
        response.contentType.clear();
    }
    return response;
}

void installCacheRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    backend.route(Method::Get, QStringLiteral("/media/images/{name}"), pictureAnswer);
    backend.route(
        Method::Get, QStringLiteral("/media/images-failing/{name}"), [](const HttpRequest &) {
            return HttpResponse::error(
                503, QStringLiteral("Pictures are unavailable."), QStringLiteral("unavailable"));
        });
    backend.streamRoute(Method::Get, QStringLiteral("/media/images-slow/{name}"),
        [](const HttpRequest &request, QTcpSocket *socket) {
            // The answer is built now because the request is a reference that may be gone when the
            // timer fires. With the socket as context, the call is dropped if the socket is
            // deleted first.
            QTimer::singleShot(slowPictureMs, socket,
                [socket, response = pictureAnswer(request)] { writeResponse(socket, response); });
        });
}

} // namespace orvex::sample
