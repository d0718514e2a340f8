#include "app/core/cache_policy.h"

#include "app/core/json_read.h"

#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace orvex::cache_policy {

namespace {

using namespace std::chrono_literals;

constexpr Millis savedCopyWindow = 7 * 24h;

// The path's segments as a URL parser gives them: "/a/b/" is "a", "b" and "".
QStringList segmentsOf(const QString &path)
{
    QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    QStringList segments = relative.split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (segment.contains(QLatin1Char('%')))
            segment = QUrl::fromPercentEncoding(segment.toUtf8());
    }
    return segments;
}

bool isApiV1(const QStringList &s)
{
    return s.size() >= 2 && s[0] == QLatin1String("api") && s[1] == QLatin1String("v1");
}

bool isOneOf(const QString &value, std::initializer_list<const char *> names)
{
    return std::any_of(
        names.begin(), names.end(), [&](const char *name) { return value == QLatin1String(name); });
}

bool isSymbolFamily(const QString &segment)
{
    return isOneOf(segment, {"stock", "stocks", "companies", "fund"});
}

bool isNotReady(const boost::json::object &object)
{
    if (object.contains("error"))
        return true;
    const auto *status = object.if_contains("status");
    return status != nullptr && status->is_string()
        && isOneOf(json::toQString(status->get_string()),
            {"unavailable", "pending", "queued", "running", "generating", "stale_refreshing",
                "error", "failed"});
}

std::optional<Millis> stockTtlOf(const QStringList &s)
{
    if (s.size() >= 4 && isApiV1(s) && s[2] == QLatin1String("fund")) {
        if (s.size() == 4 || (s.size() == 5 && s[4] == QLatin1String("holdings")))
            return 5min;
    }
    if (s.size() < 5 || !isApiV1(s))
        return std::nullopt;
    const QString &family = s[2];
    const QString &fifth = s[4];
    if (family == QLatin1String("stock") && s.size() == 6 && fifth == QLatin1String("sections")
        && isOneOf(s[5],
            {"overview", "statements", "financials", "moat", "dividends", "quality", "peers",
                "executives"}))
        return 5min;
    if (family == QLatin1String("stock") && s.size() == 5 && fifth == QLatin1String("ratios"))
        return 5min;
    if (family == QLatin1String("companies") && s.size() == 5
        && fifth == QLatin1String("fundamentals-history"))
        return 5min;
    if (isOneOf(family, {"stock", "stocks"}) && fifth == QLatin1String("transcripts")) {
        if (s.size() == 5)
            return 5min;
        if (s.size() == 7)
            return 30min;
    }
    if (family == QLatin1String("stocks")) {
        if (s.size() == 5 && isOneOf(fifth, {"chart", "indicators"}))
            return 60s;
        if (s.size() == 6 && fifth == QLatin1String("chart") && s[5] == QLatin1String("intraday"))
            return 10s;
    }
    return std::nullopt;
}

} // namespace

std::optional<Millis> stockTtl(const QString &path)
{
    return stockTtlOf(segmentsOf(path));
}

std::optional<CachePolicy> forPath(const QString &path)
{
    const QStringList s = segmentsOf(path);
    if (s.size() == 3 && isApiV1(s) && isOneOf(s[2], {"movers", "market-indices", "commodities"}))
        return CachePolicy {5s, 12h, savedCopyWindow, true};
    const std::optional<Millis> ttl = stockTtlOf(s);
    if (!ttl)
        return std::nullopt;
    if (s.size() == 6 && s[4] == QLatin1String("chart") && s[5] == QLatin1String("intraday"))
        return CachePolicy {*ttl, 0s, 0s, false};
    return CachePolicy {*ttl, 0s, savedCopyWindow, true};
}

std::optional<QString> scopeFor(const boost::json::object *user)
{
    if (user == nullptr)
        return std::nullopt;
    const auto *id = user->if_contains("id");
    if (id == nullptr || !id->is_string() || id->get_string().empty())
        return std::nullopt;
    return json::toQString(id->get_string());
}

bool isCacheable(const boost::json::object &answer)
{
    if (answer.empty() || isNotReady(answer))
        return false;
    const auto *data = answer.if_contains("data");
    return data == nullptr || !data->is_object() || !isNotReady(data->get_object());
}

QString key(const QUrl &origin, const QString &path, const Query &query)
{
    QUrl url = origin;
    // Paths arrive with their segments encoded already.
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        Query sorted = query;
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        QUrlQuery ordered;
        ordered.setQueryItems(sorted);
        url.setQuery(ordered);
    }
    return url.toString(QUrl::FullyEncoded);
}

std::function<bool(const QString &key)> symbolKeys(const QString &symbol)
{
    return [wanted = symbol.trimmed().toUpper()](const QString &key) {
        const QStringList s = segmentsOf(QUrl(key).path(QUrl::FullyEncoded));
        return s.size() >= 4 && isSymbolFamily(s[2])
            && QUrl::fromPercentEncoding(s[3].toUtf8()).trimmed().toUpper() == wanted;
    };
}

Invalidation afterWrite(const QString &path, const boost::json::value *body)
{
    const QStringList s = segmentsOf(path);
    if (s.size() >= 4 && isSymbolFamily(s[2]))
        return {Invalidation::Kind::Symbol, QUrl::fromPercentEncoding(s[3].toUtf8())};
    if (path.startsWith(QLatin1String("/api/v1/favorites/")) && body != nullptr
        && body->is_object()) {
        const auto *symbol = body->get_object().if_contains("symbol");
        if (symbol != nullptr && symbol->is_string())
            return {Invalidation::Kind::Symbol, json::toQString(symbol->get_string())};
    }
    if (path.startsWith(QLatin1String("/api/v1/preferences")))
        return {Invalidation::Kind::Everything, {}};
    return {};
}

} // namespace orvex::cache_policy
