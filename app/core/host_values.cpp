/*
 * Converts between JSON values and QVariant, one function for each direction. Both choose by the
 * type held and call themselves for the items of lists and maps, so nesting is followed to its
 * full depth.
 */
#include "app/core/host_values.h"

#include <QVariantList>
#include <QVariantMap>

namespace orvex {

QVariant variantFromJson(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        // JSON null becomes an invalid QVariant, which the other direction turns back into null
        // through its default case.
        return {};
    case boost::json::kind::bool_:
        return value.get_bool();
    case boost::json::kind::int64:
        return qint64(value.get_int64());
    // 9223372036854775807 still fits and stays an integer; 9223372036854775808 becomes a double
    // and may lose its low digits.
    case boost::json::kind::uint64:
        // Beyond the codec's signed range the number is carried as a double.
        return value.get_uint64() <= quint64(std::numeric_limits<qint64>::max())
            ? QVariant(qint64(value.get_uint64()))
            : QVariant(double(value.get_uint64()));
    case boost::json::kind::double_:
        return value.get_double();
    case boost::json::kind::string:
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    case boost::json::kind::array: {
        QVariantList list;
        for (const boost::json::value &item : value.get_array())
            list << variantFromJson(item);
        return list;
    }
    case boost::json::kind::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the object's own order is not kept.
        for (const auto &[key, item] : value.get_object())
            map.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), variantFromJson(item));
        return map;
    }
    }
    return {};
}

boost::json::value jsonFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    // Both widths end as a 64-bit integer. Unsigned types have no case here and become null.
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return boost::json::string(value.toString().toStdString());
    case QMetaType::QVariantList: {
        boost::json::array list;
        for (const QVariant &item : value.toList())
            list.push_back(jsonFromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        boost::json::object map;
        // One copy is kept because begin() and end() must come from the same map.
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map[it.key().toStdString()] = jsonFromVariant(it.value());
        return map;
    }
    default:
        return nullptr;
    }
}

} // namespace orvex
