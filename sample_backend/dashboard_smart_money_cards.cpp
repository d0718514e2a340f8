/*
 * Builds the feed's cards on what analysts, fund managers, members of Congress and insiders did,
 * plus one on a quality company trading below its high. smartMoneyCards spreads the first four
 * over the subjects through pick, while the last searches the whole universe and uses the
 * favourites just to mark its choice. People and firms are fixed samples, apart from the chief
 * executive, and money amounts are scaled from the day's price where a card needs them. aboutStock
 * supplies the symbol, link and time these cards have in common.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/stock_route_parts.h"

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

// Wraps round a short list: position 5 among four subjects gives the second, and a single subject
// answers for all positions. The list must not be empty, as the remainder by zero is undefined.
const SampleCompany &pick(const Companies &subjects, std::size_t position)
{
    return *subjects[position % subjects.size()];
}

// The fragment is appended as given, so it has to bring its own "#".
CardFields aboutStock(
    const SampleCompany &company, QDate today, int hour, int minute, const QString &fragment = {})
{
    return {.symbol = company.symbol,
        .link = QStringLiteral("/stock/") + company.symbol + fragment,
        .occurredAt = easternTime(today, hour, minute)};
}

// Asks for two trading days and takes the first, which is the earlier one as long as the list runs
// from oldest to newest.
std::string previousDay(QDate today)
{
    return dateText(recentTradingDays(today, 2).front());
}

boost::json::object analystActions(const SampleCompany &company, QDate today)
{
    const double price = dayQuote(company.symbol, today).price;
    // Both targets are multiples of the price, so the price cancels out of the change. At a price
    // of 100 the raise goes from 108 to 118, about 9.26 percent, and the cut from 112 to 104,
    // about -7.14.
    const auto target = [price](double from, double to) {
        return boost::json::object {{"previous_target", cents(price * from)},
            {"target", cents(price * to)}, {"change_percent", cents((to / from - 1) * 100)}};
    };
    boost::json::object raise = target(1.08, 1.18);
    raise.insert(
        {{"firm", "Ostrom Securities"}, {"analyst", "Helena Vik"}, {"type", "target_raise"}});
    boost::json::object cut = target(1.12, 1.04);
    cut.insert({{"firm", "Fenwick Partners"}, {"analyst", "Jonas Ebert"}, {"type", "target_cut"}});
    boost::json::array actions {
        {{"firm", "Calder Research"}, {"analyst", "Priya Nandakumar"}, {"type", "upgrade"},
            {"previous_grade", "Hold"}, {"new_grade", "Buy"}},
        std::move(raise), std::move(cut),
        {{"firm", "Halloway & Co."}, {"type", "upgrade"}, {"previous_grade", "Underweight"},
            {"new_grade", "Equal-weight"}}};
    // The counts are written out by hand to match the four actions above, two upgrades, one raise
    // and one cut, so they must change together with the list.
    return dashboardCard(
        QStringLiteral("analysts-%1-%2").arg(company.symbol, today.toString(Qt::ISODate)),
        "analyst_action", QStringLiteral("Analysts on %1").arg(company.name),
        {{"actions", std::move(actions)}, {"upgrades", 2}, {"target_raises", 1}, {"downgrades", 0},
            {"target_cuts", 1}, {"action_count", 4}, {"window_end", dateText(today)}},
        aboutStock(company, today, 7, 30));
}

boost::json::object guruMoves(const SampleCompany &company, QDate today)
{
    // Only the increased and decreased moves carry a change in percent; an opened or exited
    // position has none. One entry also has no short name, so a reader of this card must cope with
    // both gaps.
    boost::json::array moves {
        {{"short_name", "Halverson"}, {"guru", "Erik Halverson, Halverson Capital"},
            {"action", "opened"}},
        {{"short_name", "Marlow"}, {"guru", "Iris Marlow, Marlow Value Partners"},
            {"action", "increased"}, {"change_percent", 24.5}},
        {{"guru", "Brightwater Associates"}, {"action", "decreased"}, {"change_percent", -12}},
        {{"short_name", "Okonkwo"}, {"guru", "Chidi Okonkwo, Lagos Ridge Fund"},
            {"action", "exited"}}};
    // The id names the quarter and not the day, so a dismissal keeps matching from day to day. The
    // quarter stands in the id and in the payload, and the two must be changed together.
    return dashboardCard(QStringLiteral("gurus-%1-2026q3").arg(company.symbol), "guru_move",
        QStringLiteral("Fund managers moved on %1").arg(company.name),
        {{"moves", std::move(moves)}, {"quarter", "Q3 2026"}, {"filing_date", "2026-11-16"}},
        aboutStock(company, today, 6, 0));
}

boost::json::object congressTrades(const SampleCompany &company, QDate today)
{
    boost::json::array trades {{{"member", "Rep. Dana Whitcombe"}, {"chamber", "House"},
                                   {"side", "buy"}, {"amount_range", "$15,001 - $50,000"}},
        {{"member", "Sen. Harold Voss"}, {"chamber", "Senate"}, {"side", "sell"},
            {"amount_range", "$1,001 - $15,000"}},
        {{"member", "Rep. Lucia Ferrante"}, {"chamber", "House"}, {"side", "buy"},
            {"amount_range", "$50,001 - $100,000"}}};
    // As with the analysts, the buy, sell and trade counts are fixed and have to agree with the
    // list above.
    return dashboardCard(
        QStringLiteral("congress-%1-%2").arg(company.symbol, today.toString(Qt::ISODate)),
        "congress_trade", QStringLiteral("Members of Congress traded %1").arg(company.name),
        {{"trades", std::move(trades)}, {"buy_count", 2}, {"sell_count", 1}, {"trade_count", 3},
            {"window_end", previousDay(today)}},
        aboutStock(company, today, 18, 0));
}

boost::json::object insiderPurchases(const SampleCompany &company, QDate today)
{
    const double price = dayQuote(company.symbol, today).price;
    // Round lots at the day's price.
    const auto bought = [price](double shares) { return std::round(shares * price); };
    // Each value is rounded before the total is taken, so the total equals the sum of the rows
    // shown. At 40.10 they are 1,002,500, 240,600 and 100,250, together 1,343,350.
    const double values[] {bought(25'000), bought(6'000), bought(2'500)};
    boost::json::array buyers {{{"name", jsonString(company.ceo)},
                                   {"title", "Chief Executive Officer"}, {"value", values[0]}},
        {{"name", "Margaret Ellery"}, {"title", "Director"}, {"value", values[1]}},
        {{"name", "Stefan Kuhl"}, {"title", "Chief Financial Officer"}, {"value", values[2]}}};
    return dashboardCard(
        QStringLiteral("insiders-%1-%2").arg(company.symbol, today.toString(Qt::ISODate)),
        "insider_buying", QStringLiteral("Insiders bought %1").arg(company.name),
        {{"buyers", std::move(buyers)}, {"total_value", values[0] + values[1] + values[2]},
            {"purchase_count", 3}, {"window_end", previousDay(today)}},
        aboutStock(company, today, 17, 40));
}

// The profitable company furthest below its year's high.
boost::json::object qualityOnSale(const Companies &favorites, QDate today)
{
    const SampleCompany *chosen = nullptr;
    // Starts below zero so that a company standing exactly at its high, with a drawdown of 0, can
    // still be chosen.
    double deepest = -1;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        const SampleQuote quote = dayQuote(company.symbol, today);
        // With a high of 200 and a price of 150 this is 25 percent. It divides by the high, which
        // must not be zero.
        const double drawdown = (quote.yearHigh - quote.price) / quote.yearHigh * 100;
        // The strict comparison lets the earlier company win a tie. The code after the loop uses
        // the choice without a check, so it counts on at least one company with a net margin of 12
        // percent or more.
        if (company.netMargin >= 0.12 && drawdown > deepest) {
            deepest = drawdown;
            chosen = &company;
        }
    }
    // Compares addresses, not symbols, so a favourite is recognised only if its pointer is the
    // universe's own entry.
    const bool followed = std::find(favorites.begin(), favorites.end(), chosen) != favorites.end();
    boost::json::object payload {{"drawdown_percent", cents(deepest)},
        {"name", jsonString(chosen->name)}, {"is_favorite", followed}};
    // The grade the stock page shows.
    if (const std::optional<QualityGrade> grade = qualityGradeOf(*chosen)) {
        payload["quality_score"] = grade->score;
        payload["quality_letter"] = grade->letter;
    }
    // The title rounds to a whole percent while the payload keeps the finer figure: 24.6 reads as
    // 25 in the title.
    return dashboardCard(QStringLiteral("quality-sale-%1").arg(chosen->symbol), "quality_on_sale",
        QStringLiteral("A quality business %1% below its high")
            .arg(QString::number(deepest, 'f', 0)),
        std::move(payload), aboutStock(*chosen, today, 9, 0, QStringLiteral("#quality")));
}

} // namespace

boost::json::array smartMoneyCards(
    const Companies &subjects, const Companies &favorites, QDate today)
{
    boost::json::array cards;
    if (!subjects.empty()) {
        // The positions differ, so six or more subjects give four different companies; shorter
        // lists repeat some.
        cards.push_back(analystActions(pick(subjects, 3), today));
        cards.push_back(guruMoves(pick(subjects, 1), today));
        cards.push_back(congressTrades(pick(subjects, 0), today));
        cards.push_back(insiderPurchases(pick(subjects, 5), today));
    }
    // Stands outside the check because it needs no subject, so this section yields a card even for
    // an empty list.
    cards.push_back(qualityOnSale(favorites, today));
    return cards;
}

} // namespace orvex::sample
