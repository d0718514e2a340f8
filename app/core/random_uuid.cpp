/*
 * Fills 16 bytes from the system random source, stamps version and variant into them and prints
 * them as hex groups of 8-4-4-4-12 digits.
 */
#include "app/core/random_uuid.h"

#include <QRandomGenerator>

#include <array>

namespace orvex {

QString randomUuid()
{
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::array<quint8, 16> bytes {};
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = quint8(words[index / 4] >> (8 * (index % 4)));
    // For example 0xA7 becomes 0x47 here, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(bytes.data()), 16).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
        + hex.mid(16, 4) + '-' + hex.mid(20));
}

} // namespace orvex
