/*
 * Makes the dashboard's display decisions as plain functions of their arguments: the layout for a
 * width, which cards and pinned parts appear, and the wording of the notice and the unread badge.
 * Nothing here keeps state or creates a widget. A text that should not be shown comes back as
 * `nullopt`, so callers test for presence and not for an empty string.
 */
#include "app/dashboard/dashboard_screen_view.h"

#include "app/dashboard/dashboard_cards.h"

namespace orvex {

DashboardLayout dashboardLayoutFor(int width)
{
    // The breakpoint itself counts as wide: 900 puts the rail beside the feed, 899 below it.
    return width >= kDashboardRailBreakpoint ? DashboardLayout::railBeside
                                             : DashboardLayout::railBelow;
}

QList<DashboardCard> visibleFeedCards(const DashboardData &data, const QSet<QString> &dismissed)
{
    QList<DashboardCard> cards;
    for (const DashboardCard &card : data.feed) {
        // A kind without a builder is skipped silently, so a card kind this program does not know
        // leaves no gap in the feed.
        if (card.kind == QLatin1String("market_pulse")
            || card.kind == QLatin1String("favorites_strip") || dismissed.contains(card.id)
            || dashboardCardBuilder(card.kind) == nullptr)
            continue;
        cards.append(card);
    }
    return cards;
}

bool showsFavoritesStrip(const DashboardData &data)
{
    return data.favoritesStrip && !data.hasNoFavorites();
}

bool showsPinnedBand(const DashboardData &data)
{
    return data.marketPulse || showsFavoritesStrip(data);
}

std::optional<QString> degradedSentence(const QStringList &degraded)
{
    if (degraded.isEmpty())
        return std::nullopt;
    QStringList names;
    // Works on a copy of each name: "market_pulse" is shown as "market pulse".
    for (const QString &name : degraded)
        names.append(QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')));
    return QStringLiteral("Some sections are unavailable right now: ") + names.join(", ")
        + QLatin1Char('.');
}

std::optional<QString> dashboardNotice(const QStringList &degraded, bool refreshFailed)
{
    std::optional<QString> sentence = degradedSentence(degraded);
    if (!refreshFailed)
        return sentence;
    const QString failure = QStringLiteral("Could not refresh. Showing the last update.");
    return sentence ? *sentence + QLatin1Char(' ') + failure : failure;
}

std::optional<QString> unreadBadgeText(std::optional<qint64> unread)
{
    if (!unread || *unread <= 0)
        return std::nullopt;
    // The cap starts above 99: 99 gives "99 new", 100 gives "99+ new".
    return (*unread > 99 ? QStringLiteral("99+") : QString::number(*unread))
        + QStringLiteral(" new");
}

} // namespace orvex
