/*
 * Builds the earnings cards of the sample dashboard: results just reported, the next reports of
 * the favourites, and a call transcript. earningsCards() picks companies and days, and one builder
 * per kind turns each into a card. Upcoming and reported cards both start from estimateOf(), so a
 * company's expected figures are the same before and after its report. Reported surprises are
 * derived from the symbol rather than stored.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_news.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

// Caps the upcoming cards, however many favourites there are.
constexpr std::size_t kUpcomingReportCards = 2;
// The fiscal quarter of the newest call the transcripts hold.
constexpr int kTranscriptYear = 2026;
constexpr int kTranscriptQuarter = 3;
// Those that reported around the sample day, by symbol.
const char *const kReportedSymbols[] {"KSTL", "LMNR"};

// Earnings per share are kept to the cent and revenue in whole units, not in billions;
// upcomingReport() divides by 1e9 for its text.
struct QuarterEstimate {
    double eps = 0;
    double revenue = 0;
};

// What analysts expect of a quarter, as the wall's earnings calendar shows it.
QuarterEstimate estimateOf(const SampleCompany &company)
{
    // A quarter of the yearly revenue, raised by a quarter of the yearly growth: 40 billion
    // growing 8 % gives 10 × 1.02 = 10.2 billion. With a 20 % margin and 1 billion shares, that is
    // an EPS of 2.04.
    const double revenue = company.revenue / 4 * (1 + company.revenueGrowth / 4);
    return {cents(revenue * company.netMargin / company.sharesOutstanding), std::round(revenue)};
}

const char *sessionOf(bool beforeOpen)
{
    return beforeOpen ? "before_open" : "after_close";
}

// Half a percent either way still counts as in line, and so do exactly 0.5 and -0.5.
QString verdictOf(double surprisePercent)
{
    if (surprisePercent > 0.5)
        return QStringLiteral("beat");
    if (surprisePercent < -0.5)
        return QStringLiteral("miss");
    return QStringLiteral("in_line");
}

// Actual against estimate, rounded as the estimate is.
boost::json::object figure(double estimate, double surprisePercent, double (*round)(double))
{
    // The actual figure is worked out from the rounded estimate: 2.04 with a 5 % surprise gives
    // 2.142 before rounding. The result uses the unrounded percentage, so 0.503 is a beat.
    return {{"actual", round(estimate * (1 + surprisePercent / 100))}, {"estimate", estimate},
        {"surprise_percent", cents(surprisePercent)},
        {"result", jsonString(verdictOf(surprisePercent))}};
}

// The id contains the report day, so a company's next report gets a card of its own. The card is
// dated 7:00 Eastern on the sample day, not on the day of the report.
boost::json::object upcomingReport(const SampleCompany &company, QDate today)
{
    const EarningsSlot slot = earningsSlotOf(companyIndex(company), today);
    const QuarterEstimate estimate = estimateOf(company);
    return dashboardCard(QStringLiteral("earnings-upcoming-%1-%2")
                             .arg(company.symbol, slot.day.toString(Qt::ISODate)),
        "earnings_upcoming", QStringLiteral("%1 reports earnings").arg(company.name),
        {{"date", dateText(slot.day)}, {"session", sessionOf(slot.beforeOpen)},
            {"days_until", today.daysTo(slot.day)}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/") + company.symbol,
            .body = QStringLiteral("Analysts expect EPS of %1 on revenue of %2 billion.")
                        .arg(moneyText(estimate.eps), moneyText(estimate.revenue / 1e9)),
            .occurredAt = easternTime(today, 7, 0)});
}

boost::json::object reportedResult(const SampleCompany &company, QDate day, bool beforeOpen)
{
    const QuarterEstimate estimate = estimateOf(company);
    // Surprises by the company: EPS between -7 % and +13 %, revenue between -2 % and +3 %.
    const double epsSurprise = (spread(company.symbol + QStringLiteral("/eps")) - 0.35) * 20;
    // The key has its own suffix, so revenue does not simply follow EPS. A spread of 0.6 gives
    // (0.6 - 0.4) × 5 = 1 %, a beat.
    const double revenueSurprise = (spread(company.symbol + QStringLiteral("/revenue")) - 0.4) * 5;
    const QString eps = verdictOf(epsSurprise);
    const QString revenue = verdictOf(revenueSurprise);
    // Equal verdicts stand, and an in-line figure yields to the other one: EPS up 3 % with revenue
    // up 0.2 % is a beat. Only a beat against a miss is left to be mixed.
    const QString verdict = eps == revenue    ? eps
        : eps == QLatin1String("in_line")     ? revenue
        : revenue == QLatin1String("in_line") ? eps
                                              : QStringLiteral("mixed");
    // Needs an entry for each verdict above; a missing one would leave the title with nothing
    // after the colon.
    static const QHash<QString, QString> headlines {{"beat", "beat estimates"},
        {"miss", "missed estimates"}, {"mixed", "mixed results"}, {"in_line", "in line"}};
    return dashboardCard(
        QStringLiteral("earnings-result-%1-%2").arg(company.symbol, day.toString(Qt::ISODate)),
        "earnings_result", QStringLiteral("%1: %2").arg(company.name, headlines.value(verdict)),
        {{"date", dateText(day)}, {"session", sessionOf(beforeOpen)},
            {"verdict", jsonString(verdict)}, {"eps", figure(estimate.eps, epsSurprise, &cents)},
            {"revenue",
                figure(estimate.revenue, revenueSurprise,
                    [](double value) { return std::round(value); })}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/%1#consensus").arg(company.symbol),
            .occurredAt = easternTime(day, beforeOpen ? 7 : 16, beforeOpen ? 5 : 10)});
}

boost::json::object transcriptReady(const SampleCompany &company, QDate today)
{
    const QString quarter = QStringLiteral("Q%1 %2").arg(kTranscriptQuarter).arg(kTranscriptYear);
    // The id has no date, so the same card keeps its id from day to day until the quarter
    // constants change.
    return dashboardCard(QStringLiteral("transcript-%1-%2-%3")
                             .arg(company.symbol)
                             .arg(kTranscriptYear)
                             .arg(kTranscriptQuarter),
        "transcript_available",
        QStringLiteral("%1 %2 earnings call transcript").arg(company.name, quarter),
        {{"year", kTranscriptYear}, {"quarter", kTranscriptQuarter},
            {"analyze",
                {{"link",
                     jsonString(QStringLiteral("/stock/%1/transcripts/%2/%3/analysis")
                                    .arg(company.symbol)
                                    .arg(kTranscriptYear)
                                    .arg(kTranscriptQuarter))},
                    {"label", "Analyze call"}}}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/%1#transcripts").arg(company.symbol),
            .body = QStringLiteral("%1 walked through the quarter with analysts; the full call "
                                   "is ready to read and analyse.")
                        .arg(company.ceo),
            .occurredAt = easternTime(today, 9, 15)});
}

} // namespace

// Puts reported results first, then upcoming reports, then the transcript. Without favourites only
// the reported results remain.
boost::json::array earningsCards(const Companies &favorites, QDate today)
{
    boost::json::array cards;
    const SampleUniverse &universe = SampleUniverse::instance();
    QDate day = today;
    bool beforeOpen = true;
    // The order of the symbols matters: the first reported this morning before the open, any later
    // one after the close of the trading day before. The day moves on even when a symbol is not in
    // the universe.
    for (const char *symbol : kReportedSymbols) {
        if (const SampleCompany *company = universe.company(QString::fromLatin1(symbol)))
            cards.push_back(reportedResult(*company, day, beforeOpen));
        // The one before reported the evening before.
        day = recentTradingDays(today, 2).front();
        beforeOpen = false;
    }
    // Sorted as a copy, because the transcript card below takes the first favourite in the user's
    // own order.
    Companies reporting = favorites;
    // A stable sort keeps favourites that report on the same day in the user's order.
    std::stable_sort(reporting.begin(), reporting.end(),
        [today](const SampleCompany *a, const SampleCompany *b) {
            return earningsSlotOf(companyIndex(*a), today).day
                < earningsSlotOf(companyIndex(*b), today).day;
        });
    // The minimum lets this only shorten the list. Growing it would add null pointers, which the
    // loop below dereferences.
    reporting.resize(std::min(reporting.size(), kUpcomingReportCards));
    for (const SampleCompany *company : reporting)
        cards.push_back(upcomingReport(*company, today));
    if (!favorites.empty())
        cards.push_back(transcriptReady(*favorites.front(), today));
    return cards;
}

} // namespace orvex::sample
