/*
 * Builds the two pinned cards, market pulse and favourites strip, and the feed's market section.
 * The figures come from dayQuote for the one content day, so a favourite shows the same change in
 * the strip, in its big-move card and among the movers. The functions keep no state and leave
 * dating, ranking and dismissals to the caller.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_news.h"

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

// Counted in trading days; favoritesStripCard converts it to calendar days.
constexpr int kSparklineDays = 20;
constexpr std::size_t kMoverRows = 5;
// A favourite that moved this much gets a card of its own.
constexpr double kBigMovePercent = 1.5;

// Takes its own copy, because cutting it to the first rows must leave the caller's full list
// intact for the next ordering. Names are looked up by symbol without a check, so the quotes must
// be of companies in the universe.
boost::json::array moverRows(std::vector<SampleQuote> sorted)
{
    boost::json::array rows;
    sorted.resize(std::min(sorted.size(), kMoverRows));
    for (const SampleQuote &quote : sorted)
        rows.push_back({{"symbol", jsonString(quote.symbol)},
            {"name", jsonString(SampleUniverse::instance().company(quote.symbol)->name)},
            {"change_percent", cents(quote.changePercent)}});
    return rows;
}

boost::json::object marketMovers(QDate today)
{
    std::vector<SampleQuote> quotes;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        quotes.push_back(dayQuote(company.symbol, today));
    std::sort(quotes.begin(), quotes.end(), [](const SampleQuote &a, const SampleQuote &b) {
        return a.changePercent > b.changePercent;
    });
    // One descending sort serves both lists: its front gives the gainers and, once reversed, the
    // losers. The sign is not looked at, so on a day when the whole market rises the losers are
    // the smallest gains.
    boost::json::array gainers = moverRows(quotes);
    std::reverse(quotes.begin(), quotes.end());
    boost::json::array losers = moverRows(quotes);
    std::sort(quotes.begin(), quotes.end(),
        [](const SampleQuote &a, const SampleQuote &b) { return a.volume > b.volume; });
    return dashboardCard(QStringLiteral("movers-%1").arg(today.toString(Qt::ISODate)),
        "market_movers", QStringLiteral("Market movers"),
        {{"gainers", std::move(gainers)}, {"losers", std::move(losers)},
            {"most_active", moverRows(quotes)}},
        {.link = QStringLiteral("/movers")});
}

} // namespace

boost::json::object marketPulseCard(QDate today, bool marketOpen)
{
    boost::json::array indices;
    for (const SampleInstrument &index : SampleUniverse::instance().indices()) {
        boost::json::object tile = quoteJson(dayQuote(index.symbol, today));
        tile["label"] = jsonString(index.name);
        tile["symbol"] = jsonString(index.symbol);
        tile["name"] = jsonString(index.name);
        indices.push_back(std::move(tile));
    }
    return dashboardCard(QStringLiteral("market-pulse"), "market_pulse",
        QStringLiteral("Market pulse"),
        {{"indices", std::move(indices)}, {"ten_year", {{"yield", 4.18}}},
            {"market", {{"is_open", marketOpen}}}},
        {.link = QStringLiteral("/indices")});
}

boost::json::object favoritesStripCard(const Companies &favorites, QDate today)
{
    boost::json::array items;
    for (const SampleCompany *company : favorites) {
        const SampleQuote quote = dayQuote(company->symbol, today);
        boost::json::array sparkline;
        // Five trading days span seven calendar days, so 20 become 28. Multiplying before dividing
        // matters in whole numbers: 7 / 5 on its own would be 1 and shorten the line to 20
        // calendar days.
        for (const DailyBar &bar : SampleUniverse::instance().dailyBars(
                 company->symbol, today.addDays(-kSparklineDays * 7 / 5), today))
            sparkline.push_back(cents(bar.close));
        items.push_back({{"symbol", jsonString(company->symbol)},
            {"change_percent", cents(quote.changePercent)}, {"sparkline", std::move(sparkline)},
            {"previous_close", cents(quote.previousClose)}});
    }
    return dashboardCard(QStringLiteral("favorites-strip"), "favorites_strip",
        QStringLiteral("Your favorites"),
        {{"items", std::move(items)}, {"total", favorites.size()}},
        {.link = QStringLiteral("/favorites")});
}

boost::json::array marketCards(const Companies &favorites, QDate today)
{
    boost::json::array cards;
    const QString day = today.toString(Qt::ISODate);
    for (const SampleCompany *company : favorites) {
        const SampleQuote quote = dayQuote(company->symbol, today);
        // The absolute value lets falls count as well: -1.6 gets a card, and so does exactly 1.5,
        // but 1.4 does not.
        if (std::abs(quote.changePercent) < kBigMovePercent)
            continue;
        boost::json::object payload = quoteJson(quote);
        payload["previous_close"] = cents(quote.previousClose);
        cards.push_back(dashboardCard(QStringLiteral("big-move-%1-%2").arg(company->symbol, day),
            "favorite_big_move",
            QStringLiteral("%1 moved %2").arg(company->symbol, percentText(quote.changePercent)),
            std::move(payload),
            {.symbol = company->symbol,
                .link = QStringLiteral("/stock/") + company->symbol,
                .body
                = QStringLiteral("%1 closed at %2.").arg(company->name, moneyText(quote.price)),
                .occurredAt = easternTime(today, 16, 0)}));
    }
    // Added without condition, so the section has a card even for a user with no favourites.
    cards.push_back(marketMovers(today));
    return cards;
}

} // namespace orvex::sample
