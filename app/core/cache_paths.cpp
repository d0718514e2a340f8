#include "app/core/cache_paths.h"

namespace orvex {

namespace {

template<typename Value, typename Make>
const Value &remembered(
    QHash<QString, Value> &known, qsizetype most, const QString &path, Make make)
{
    if (const auto found = known.constFind(path); found != known.cend())
        return *found;
    if (known.size() >= most)
        known.clear();
    return *known.insert(path, make());
}

} // namespace

std::optional<CachePolicy> CachePaths::policy(const QString &path)
{
    return remembered(_policies, kMostPaths, path, [&path] { return cache_policy::forPath(path); });
}

QString CachePaths::key(const QUrl &origin, const QString &path, const cache_policy::Query &query)
{
    if (!query.isEmpty())
        return cache_policy::key(origin, path, query);
    if (origin != _keysOrigin) {
        _keys.clear();
        _keysOrigin = origin;
    }
    return remembered(
        _keys, kMostPaths, path, [&] { return cache_policy::key(origin, path, query); });
}

} // namespace orvex
