#include "app/ui/brand_mark.h"

#include <QResource>
#include <QtEndian>

namespace orvex {

namespace {

// Width and height (32-bit little-endian), then the premultiplied ARGB32 rows, as the build
// writes them from assets/brand/logo.png.
QImage readPremultipliedPixels(const QString &resourcePath)
{
    const QResource resource(resourcePath);
    const QByteArray bytes = resource.uncompressedData();
    constexpr qsizetype kHeader = 2 * sizeof(quint32);
    if (bytes.size() < kHeader)
        return {};
    const auto width = qFromLittleEndian<quint32>(bytes.constData());
    const auto height = qFromLittleEndian<quint32>(bytes.constData() + sizeof(quint32));
    if (width == 0 || height == 0 || width > 4096 || height > 4096
        || bytes.size() - kHeader != qsizetype(width) * height * 4)
        return {};
    const auto *pixels = reinterpret_cast<const uchar *>(bytes.constData() + kHeader);
    const QImage image(
        pixels, int(width), int(height), int(width) * 4, QImage::Format_ARGB32_Premultiplied);
    // Drawn from the library's own data where it stays put and is aligned for 32-bit pixels.
    const bool inPlace = resource.compressionAlgorithm() == QResource::NoCompression
        && reinterpret_cast<quintptr>(pixels) % alignof(quint32) == 0;
    return inPlace ? image : image.copy();
}

} // namespace

const QImage &brandMark()
{
    static const QImage mark = readPremultipliedPixels(QStringLiteral(":/assets/brand/logo.argb"));
    return mark;
}

} // namespace orvex
