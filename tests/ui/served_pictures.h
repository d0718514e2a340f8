/*
 * Puts an image cache in the global slot whose fetches are answered from a map of bytes by
 * address, and counts the requests. A test fills the map first, then lets widgets load. The
 * installed cache calls back into this object, which is why it cannot be copied and why its
 * destructor installs another cache.
 */
#pragma once

// Pictures served to the installed image cache in place of the network, for widget tests.
#include "app/core/image_disk_cache.h"

#include <QBuffer>
#include <QHash>
#include <QImage>

#include <memory>
#include <stdexcept>

namespace orvex::test {

class ServedPictures {
public:
    ServedPictures()
    {
        ImageDiskCache::setInstance(std::make_shared<ImageDiskCache>(Clock::system(), std::nullopt,
            [this](QString address, qint64) { return fetch(this, std::move(address)); }));
    }
    ~ServedPictures()
    {
        ImageDiskCache::setInstance(
            std::make_shared<ImageDiskCache>(Clock::system(), std::nullopt));
    }
    ServedPictures(const ServedPictures &) = delete;
    ServedPictures &operator=(const ServedPictures &) = delete;

    void serve(const QString &address, const QImage &picture)
    {
        // The PNG is encoded straight into the map's entry, so the map must not change while the
        // buffer is in use.
        QBuffer buffer(&_bytes[address]);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    void serveBytes(const QString &address, const QByteArray &bytes) { _bytes[address] = bytes; }

    int fetches(const QString &address) const { return _fetches.value(address); }

private:
    // Addresses without a picture answer as a missing file would.
    static QCoro::Task<FetchedImage> fetch(ServedPictures *self, QString address)
    {
        // Counted before the lookup, so a request for an unknown address counts too.
        ++self->_fetches[address];
        // Thrown inside a coroutine, this reaches the caller when it awaits the task.
        if (!self->_bytes.contains(address))
            throw ImageFetchException(QStringLiteral("HTTP 404"));
        const FetchedImage image {self->_bytes.value(address), QStringLiteral("image/png")};
        co_return image;
    }

    QHash<QString, QByteArray> _bytes;
    QHash<QString, int> _fetches;
};

// A square picture: a coloured disc on a transparent ground.
inline QImage discPicture(const QColor &color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Offsets from the centre are doubled to stay whole: at side 64, columns 31 and 32
            // give -1 and 1. The limit is then 4096 * 7 / 10 = 2867, so the middle rows are filled
            // from column 5 to 58 and the corners stay transparent.
            const int dx = 2 * x - side + 1;
            const int dy = 2 * y - side + 1;
            if (dx * dx + dy * dy <= side * side * 7 / 10)
                image.setPixelColor(x, y, color);
        }
    return image;
}

} // namespace orvex::test
