#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace orvex {

// How one GET answer is cached.
struct CachePolicy {
    Millis ttl {0}; // fresh for
    Millis staleWhileRevalidate {0}; // returned at once after `ttl` while a refresh runs
    Millis serveSavedFor {0}; // may stand in for a failed request this long after it was saved
    bool persist = false; // also kept on disk

    bool operator==(const CachePolicy &) const = default;
};

namespace cache_policy {

using Query = QList<QPair<QString, QString>>;

// The policy of a GET path, or none when its answers are not cached.
ORVEX_APP_EXPORT std::optional<CachePolicy> forPath(const QString &path);
// The fresh-for time of the stock, fund, company and transcript paths.
ORVEX_APP_EXPORT std::optional<Millis> stockTtl(const QString &path);
// The account answers are kept under: the user's "id" when it is non-empty text.
ORVEX_APP_EXPORT std::optional<QString> scopeFor(const boost::json::object *user);
// Whether an answer is complete enough to keep (not pending, not an error).
ORVEX_APP_EXPORT bool isCacheable(const boost::json::object &answer);
// The key of a request: the origin with the path and the query ordered by name.
ORVEX_APP_EXPORT QString key(const QUrl &origin, const QString &path, const Query &query);
// Matches the keys of one symbol's stock, stocks, companies and fund answers.
ORVEX_APP_EXPORT std::function<bool(const QString &key)> symbolKeys(const QString &symbol);

// What a successful write makes obsolete.
struct Invalidation {
    enum class Kind { Nothing, Symbol, Everything };
    Kind kind = Kind::Nothing;
    QString symbol;
    bool operator==(const Invalidation &) const = default;
};
ORVEX_APP_EXPORT Invalidation afterWrite(const QString &path, const boost::json::value *body);

} // namespace cache_policy
} // namespace orvex
