#include "app/core/endpoints/endpoint_rules.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace orvex::endpoints {

QString segment(const QString &text)
{
    // QUrl's unreserved set lacks ! * ' ( ), which stay as they are in a path segment here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

void addWhenNonEmpty(QueryItems &query, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        query.append({key, *value});
}

std::optional<qint64> count(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    if (const auto *whole = value->if_int64())
        return *whole;
    if (const auto *unsignedWhole = value->if_uint64())
        return static_cast<qint64>(
            std::min<std::uint64_t>(*unsignedWhole, std::numeric_limits<qint64>::max()));
    const auto *real = value->if_double();
    if (!real || std::isnan(*real))
        return std::nullopt;
    constexpr double limit = 9.2233720368547748e18;
    if (*real >= limit)
        return std::numeric_limits<qint64>::max();
    if (*real <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(*real));
}

std::optional<boost::json::object> liftSection(
    const boost::json::object &answer, std::initializer_list<std::string_view> keys)
{
    const auto found = answer.find("data");
    if (found == answer.end() || !found->value().is_object())
        return std::nullopt;
    boost::json::object lifted = found->value().get_object();
    for (const std::string_view key : keys) {
        const auto envelope = answer.find(key);
        if (envelope != answer.end() && !lifted.contains(key))
            lifted.emplace(key, envelope->value());
    }
    return lifted;
}

} // namespace orvex::endpoints
