#include "app/core/cached_network_image.h"

#include "app/core/image_disk_cache.h"

#include <QHashFunctions>
#include <QUrl>

namespace orvex {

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
    const QString url = _url;
    const double scale = _scale;
    if (!QUrl(url, QUrl::StrictMode).isValid())
        throw ImageFetchException(QStringLiteral("invalid URL: ") + url);
    const std::shared_ptr<ImageDiskCache> cache = ImageDiskCache::instance();
    std::exception_ptr failure;
    QImage image;
    try {
        QCoro::Task<QByteArray> loading = cache->load(url);
        const QByteArray bytes = co_await std::move(loading);
        image = QImage::fromData(bytes);
        if (image.isNull())
            throw std::runtime_error(
                ("Image URL " + url + ": the picture could not be decoded.").toStdString());
        image.setDevicePixelRatio(scale);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> evicting = cache->evict(url);
        co_await std::move(evicting);
        std::rethrow_exception(failure);
    }
    co_return image;
}

size_t qHash(const CachedNetworkImage &image, size_t seed)
{
    return qHashMulti(seed, image.url(), image.scale());
}

} // namespace orvex
