/*
 * Turns a picture's address into a decoded QImage: the bytes come from the shared ImageDiskCache,
 * a worker decodes them, and the awaiting coroutine gets the picture or the failure. Once the
 * address has passed its check, a failed download or decoding takes one common way out that evicts
 * the address first. Address and scale together are the identity used for equality and hashing.
 */
#include "app/core/cached_network_image.h"

#include "app/core/image_disk_cache.h"
#include "base/task_runner.h"

#include <QFuture>
#include <QHashFunctions>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace orvex {

namespace {

// Decoding a large picture takes long enough to stall the event loop, so it runs on a worker.
// The result is already in the format painting wants.
QImage decode(const QByteArray &bytes, double scale)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return image;
    image = image.convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The scale changes the layout size, not the pixels: 200 pixels at scale 2 are laid out 100
    // units wide.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

CachedNetworkImage::CachedNetworkImage(QString url, double scale)
    : _url(std::move(url)), _scale(scale)
{
}

QString CachedNetworkImage::debugText() const
{
    return QStringLiteral("CachedNetworkImage(\"%1\", scale: %2)").arg(_url).arg(_scale, 0, 'f', 1);
}

QCoro::Task<QImage> CachedNetworkImage::load() const
{
    // Copied into the coroutine's frame, so that the steps after a suspension don't read the
    // provider's members.
    const QString url = _url;
    const double scale = _scale;
    // Thrown outside the try block, so an invalid address never reaches the cache, not even for
    // eviction.
    if (!QUrl(url, QUrl::StrictMode).isValid())
        throw ImageFetchException(QStringLiteral("invalid URL: ") + url);
    const std::shared_ptr<ImageDiskCache> cache = ImageDiskCache::instance();
    std::exception_ptr failure;
    QImage image;
    try {
        QCoro::Task<QByteArray> loading = cache->load(url);
        const QByteArray bytes = co_await std::move(loading);
        QFuture<QImage> decoding = QtConcurrent::run(decode, bytes, scale);
        image = co_await decoding;
        if (image.isNull())
            throw std::runtime_error("the picture could not be decoded");
    } catch (...) {
        // A handler can't contain co_await, so the exception is kept here and the eviction is
        // awaited after the block.
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> evicting = cache->evict(url);
        co_await std::move(evicting);
        std::rethrow_exception(failure);
    }
    co_return image;
}

QString CachedNetworkImage::failureReport(std::exception_ptr failure) const
{
    return failureText(failure) + QStringLiteral("\nImage URL: ") + _url;
}

size_t qHash(const CachedNetworkImage &image, size_t seed)
{
    return qHashMulti(seed, image.url(), image.scale());
}

} // namespace orvex
