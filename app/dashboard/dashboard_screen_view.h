#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The feed at this width or wider has the rail beside it; narrower, under it.
inline constexpr int kDashboardRailBreakpoint = 900;
inline constexpr int kDashboardRailWidth = 320;

enum class DashboardLayout { railBeside, railBelow };

ORVEX_APP_EXPORT DashboardLayout dashboardLayoutFor(int width);

// The feed cards the page draws, in the server's order: a kind with a builder, not a pinned
// kind, not dismissed.
ORVEX_APP_EXPORT QList<DashboardCard> visibleFeedCards(
    const DashboardData &data, const QSet<QString> &dismissed);

// The favourites strip has a place in the pinned band.
ORVEX_APP_EXPORT bool showsFavoritesStrip(const DashboardData &data);
// The pinned band takes space at all.
ORVEX_APP_EXPORT bool showsPinnedBand(const DashboardData &data);

// The sentence naming the sections the server could not fill; none when all are there.
ORVEX_APP_EXPORT std::optional<QString> degradedSentence(const QStringList &degraded);
// The notice over the feed: the degraded sentence, then the refresh failure when one is
// recorded while an answer is shown.
ORVEX_APP_EXPORT std::optional<QString> dashboardNotice(
    const QStringList &degraded, bool refreshFailed);

// The rail's "<n> new" badge; none while the count is unknown or 0.
ORVEX_APP_EXPORT std::optional<QString> unreadBadgeText(std::optional<qint64> unread);

} // namespace orvex
