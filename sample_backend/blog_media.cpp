/*
 * Makes the blog's pictures and sounds in memory and serves parts of them. The banner is computed
 * pixel by pixel and wrapped in PNG chunks, the narration is computed sample by sample behind a
 * WAV header, and the same input gives the same bytes. That matters for byteRange, since a player
 * that seeks joins parts taken from separate requests. The small append helpers exist because PNG
 * stores numbers big-endian and WAV little-endian.
 */
#include "sample_backend/blog_media.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace orvex::sample {

namespace {

constexpr int kBannerWidth = 320;
constexpr int kBannerHeight = 180;
constexpr int kSampleRate = 8000;

// The CRC-32 that PNG chunks need, one table lookup per byte. The table is built once, on first
// use. Entry 128 shows the rule: seven shifts bring it to 1, and the eighth step gives the
// polynomial 0xEDB88320 itself.
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Writes the lowest size bytes, lowest first: 8000 is 0x1F40, so four bytes come out as 40 1F 00
// 00.
void appendLittleEndian(QByteArray &out, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The length counts the data alone, while the checksum covers type and data. The type must be four
// characters long, or readers lose their place in the file.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    appendBigEndian(png, crc32(typed));
}

} // namespace

QByteArray blogBannerPng(const QString &seed)
{
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    // Halving a hash byte gives 0 to 127, so red lies in 20 to 147, green in 60 to 187 and blue in
    // 90 to 217: never black, and leaning to blue.
    const int r = quint8(hash[0]) / 2 + 20, g = quint8(hash[1]) / 2 + 60,
              b = quint8(hash[2]) / 2 + 90;
    QByteArray pixels;
    pixels.reserve((kBannerWidth * 3 + 1) * kBannerHeight);
    for (int y = 0; y < kBannerHeight; ++y) {
        // Each PNG row starts with a filter byte, 0 for none, so a row takes 320 * 3 + 1 = 961
        // bytes.
        pixels.append('\0');
        for (int x = 0; x < kBannerWidth; ++x) {
            // A diagonal sweep with a soft band, as a chart's area would lie.
            const double t = double(x) / kBannerWidth;
            const double band = std::sin(t * 6 + y / 30.0) * 0.5 + 0.5;
            // The edge of the full-colour area climbs from 60-70% of the height at the left to
            // 20-30% near the right.
            const bool below = y > kBannerHeight * (0.7 - 0.4 * t - 0.1 * band);
            const double shade = below ? 1.0 : 0.55 + 0.2 * band;
            pixels.append(char(quint8(std::min(255.0, r * shade + 40 * t))));
            pixels.append(char(quint8(std::min(255.0, g * shade))));
            pixels.append(char(quint8(std::min(255.0, b * shade + 30 * band))));
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, kBannerWidth);
    appendBigEndian(header, kBannerHeight);
    // Bit depth 8 and colour type 2 (RGB) must agree with the three bytes written per pixel; the
    // zeros are compression, filter and interlace method.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);
    // qCompress writes a zlib stream after four bytes of length.
    appendChunk(png, "IDAT", qCompress(pixels, 6).mid(4));
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray narrationWav(int seconds)
{
    static std::mutex lock;
    static QHash<int, QByteArray> made;
    // The lock is held while a tone is made, so two callers who want the same length do not both
    // compute it.
    const std::lock_guard guard(lock);
    if (made.contains(seconds))
        return made.value(seconds);
    const quint32 samples = quint32(seconds) * kSampleRate;
    QByteArray wav("RIFF");
    // At one byte per sample, samples is also the data size. The 36 counts the header after this
    // field: 60 seconds give 480000 samples, 480036 here and a file of 480044 bytes.
    appendLittleEndian(wav, 36 + samples, 4);
    wav += "WAVEfmt ";
    appendLittleEndian(wav, 16, 4);
    appendLittleEndian(wav, 1, 2); // PCM
    appendLittleEndian(wav, 1, 2); // mono
    appendLittleEndian(wav, kSampleRate, 4);
    appendLittleEndian(wav, kSampleRate, 4);
    appendLittleEndian(wav, 1, 2);
    appendLittleEndian(wav, 8, 2);
    wav += "data";
    appendLittleEndian(wav, samples, 4);
    wav.reserve(wav.size() + qsizetype(samples));
    for (quint32 i = 0; i < samples; ++i) {
        // A quiet tone that swells once a second, so that a seek is heard.
        const double t = double(i) / kSampleRate;
        const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * t);
        // 8-bit WAV samples are unsigned with silence at 128, so the tone stays within 110 to 146.
        wav.append(char(128 + int(18 * swell * std::sin(2 * std::numbers::pi * 330 * t))));
    }
    made.insert(seconds, wav);
    return wav;
}

HttpResponse byteRange(const HttpRequest &request, const QByteArray &body, const QByteArray &type)
{
    HttpResponse response;
    response.contentType = type;
    response.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    const QByteArray range = request.header("range");
    if (range.isEmpty()) {
        response.body = body;
        return response;
    }
    // One range only: a list such as "bytes=0-1,5-9" does not match and ends in 416.
    static const QRegularExpression spec(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = spec.match(QString::fromLatin1(range).trimmed());
    const qint64 size = body.size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool valid = match.hasMatch() && !(match.captured(1).isEmpty() && match.captured(2).isEmpty());
    if (valid && match.captured(1).isEmpty()) {
        // The last N bytes.
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else if (valid) {
        // For a body of 1000 bytes, "bytes=200-" gives 200 to 999 and "bytes=900-2000" is cut to
        // 900 to 999.
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = std::min(last, match.captured(2).toLongLong());
    }
    // An empty body always lands here when a range is asked for, as first is at least 0 and size
    // is 0.
    if (!valid || first >= size || first > last) {
        response.status = 416;
        response.headers.append(qMakePair(
            QByteArray("Content-Range"), QByteArray("bytes */" + QByteArray::number(size))));
        response.contentType.clear();
        return response;
    }
    response.status = 206;
    // Both ends are inclusive, hence the 1: "bytes=0-0" is one byte.
    response.body = body.mid(first, last - first + 1);
    response.headers.append(qMakePair(QByteArray("Content-Range"),
        QByteArray("bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
            + QByteArray::number(size))));
    return response;
}

} // namespace orvex::sample
