#pragma once

#include "app/core/cache_policy.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvex {

// What the response cache makes of each path, remembered: working it out splits the path and
// builds a URL, which costs several times the memory hit it leads to.
class CachePaths {
public:
    std::optional<CachePolicy> policy(const QString &path);
    QString key(const QUrl &origin, const QString &path, const cache_policy::Query &query);

private:
    // Paths come from the pages' own calls; a cap keeps a long session's set small all the same.
    static constexpr qsizetype kMostPaths = 1024;

    QHash<QString, std::optional<CachePolicy>> _policies;
    // Keys of calls without a query, for `_keysOrigin`.
    QHash<QString, QString> _keys;
    QUrl _keysOrigin;
};

} // namespace orvex
