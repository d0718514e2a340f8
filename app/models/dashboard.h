#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// One card of the dashboard answer, whatever its place (pinned, feed or the upcoming rail). What
// a kind keeps in `payload` is read by that kind's builder.
struct ORVEX_APP_EXPORT DashboardCard {
    QString id;
    QString kind;
    QString title;
    QString link;
    std::optional<QString> symbol;
    std::optional<QString> body;
    std::optional<QString> webUrl;
    std::optional<QDateTime> occurredAt;
    json::Object payload;

    // Nothing when the value is not an object or lacks a non-empty text "id" or "kind". A text
    // field holding another JSON type throws json::JsonTypeError (the whole answer is malformed).
    static std::optional<DashboardCard> tryParse(const json::Value &value);
};

// The answer of GET /api/v1/dashboard.
struct ORVEX_APP_EXPORT DashboardData {
    std::optional<QString> asOf;
    std::optional<DashboardCard> marketPulse;
    std::optional<DashboardCard> favoritesStrip;
    QList<DashboardCard> feed;
    QList<DashboardCard> upcoming;
    QStringList degraded;
    // The answer without its top-level "as_of", as compact JSON: equal signatures mean a refresh
    // brought nothing new.
    QString signature;

    // Throws json::JsonTypeError for an answer that is not an object or holds a mistyped text.
    static DashboardData fromJson(const json::Value &answer);

    // The favourites strip says the user follows nothing yet.
    bool hasNoFavorites() const;
};

} // namespace orvex
