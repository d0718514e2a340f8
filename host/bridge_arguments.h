#pragma once

#include <QVariant>
#include <QVariantMap>

#include <optional>

// Readers for the arguments of channel calls, as the host's bridges take them: a value of the
// wrong type counts as missing.
namespace orvex::host::arguments {

// The arguments as a map; anything else counts as an empty map.
inline QVariantMap map(const QVariant &arguments)
{
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

inline bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// An integer; a real number, text or boolean counts as missing.
inline std::optional<qint64> integer(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return isInteger(value) ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

// Any number, integer or real, as a double.
inline std::optional<double> number(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isInteger(value) || value.typeId() == QMetaType::Double)
        return value.toDouble();
    return std::nullopt;
}

inline std::optional<QString> text(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString())
                                                : std::nullopt;
}

inline std::optional<bool> boolean(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
}

} // namespace orvex::host::arguments
