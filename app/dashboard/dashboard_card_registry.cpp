/*
 * Maps a card's kind string to the function that builds its content, through one constant table.
 * The dashboard looks up the builder for each card it draws, and the same table yields the list of
 * kinds. Builders whose parameters differ from DashboardCardBuilder are wrapped in small adapters
 * so that they fit the table.
 */
#include "app/dashboard/dashboard_cards.h"

#include <array>
#include <utility>

namespace orvex {

namespace {

QWidget *earningsUpcoming(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return buildEarningsUpcoming(card, parent);
}

QWidget *earningsResult(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return buildEarningsResult(card, parent);
}

QWidget *transcriptAvailable(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    // This card needs only the link opener, so the rest of the scope stops here.
    return buildTranscriptAvailable(card, scope.open, parent);
}

// The 20 must match the rows: one more fails to compile, one fewer leaves an entry with a null
// name.
constexpr std::array<std::pair<const char *, DashboardCardBuilder>, 20> kBuilders {{
    {"market_pulse", &buildMarketPulse},
    {"favorites_strip", &buildFavoritesStrip},
    {"favorite_big_move", &buildFavoriteBigMove},
    {"market_movers", &buildMarketMovers},
    {"earnings_upcoming", &earningsUpcoming},
    {"earnings_result", &earningsResult},
    {"transcript_available", &transcriptAvailable},
    {"favorite_headlines", &buildFavoriteHeadlines},
    {"market_headlines", &buildMarketHeadlines},
    {"orvexwire_briefing", &buildOrvexWireBriefing},
    {"dividend_event", &buildDividendEvent},
    {"sec_8k", &buildSec8K},
    {"index_change", &buildIndexChange},
    {"insider_buying", &buildInsiderBuying},
    {"congress_trade", &buildCongressTrade},
    {"guru_move", &buildGuruMove},
    {"analyst_action", &buildAnalystAction},
    {"quality_on_sale", &buildQualityOnSale},
    {"note_anniversary", &buildNoteAnniversary},
    {"news_digest", &buildNewsDigest},
}};

} // namespace

DashboardCardBuilder dashboardCardBuilder(const QString &kind)
{
    // The match is exact and case-sensitive: "sec_8k" finds its builder, "SEC_8K" gets nullptr.
    for (const auto &[name, builder] : kBuilders) {
        if (kind == QLatin1String(name))
            return builder;
    }
    return nullptr;
}

QStringList dashboardCardKinds()
{
    QStringList kinds;
    for (const auto &entry : kBuilders)
        kinds.append(QLatin1String(entry.first));
    return kinds;
}

} // namespace orvex
