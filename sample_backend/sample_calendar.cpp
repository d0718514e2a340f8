/*
 * Derives earnings days, ex-dividend days and economic releases by arithmetic on an index, so
 * repeated calls agree. Company dates are picked by remainder from one list of weekdays. Only the
 * dividend rule consults the universe.
 */
#include "sample_backend/sample_calendar.h"

#include "sample_backend/sample_universe.h"

#include <iterator>

namespace orvex::sample {

namespace {

constexpr int kUpcomingDays = 5;

} // namespace

std::vector<QDate> upcomingTradingDays(QDate day)
{
    std::vector<QDate> days;
    // From a Friday this gives the next Monday to Friday; public holidays are not skipped.
    for (QDate next = day.addDays(1); int(days.size()) < kUpcomingDays; next = next.addDays(1)) {
        if (next.dayOfWeek() <= 5)
            days.push_back(next);
    }
    return days;
}

EarningsSlot earningsSlotOf(std::size_t companyIndex, QDate day)
{
    // Index 7 reports on the third day (7 % 5 = 2), after the close because 7 is odd.
    return {upcomingTradingDays(day)[companyIndex % kUpcomingDays], companyIndex % 2 == 0};
}

std::optional<QDate> exDividendDayOf(std::size_t companyIndex, QDate day)
{
    const auto &companies = SampleUniverse::instance().companies();
    // Payers go ex on alternate weeks: those of the first week fall within the days.
    const std::size_t slot = companyIndex % (kUpcomingDays * 2);
    // The size test comes first to keep the lookup in range. For payers, index 13 gives the fourth
    // day (slot 3), index 17 nothing (slot 7).
    if (companyIndex >= companies.size() || companies[companyIndex].dividendPerShare <= 0
        || slot >= std::size_t(kUpcomingDays))
        return std::nullopt;
    return upcomingTradingDays(day)[slot];
}

EconomicRelease economicReleaseOn(std::size_t dayIndex)
{
    static const EconomicRelease releases[] {
        {QStringLiteral("Initial Jobless Claims"), QStringLiteral("K"), {}, 224, 219},
        {QStringLiteral("Retail Sales"), QStringLiteral("%"), {}, 0.4, 0.3},
        {QStringLiteral("Consumer Price Index"), QStringLiteral("%"), {}, 0.2, 0.3},
        {QStringLiteral("Industrial Production"), QStringLiteral("%"), {}, -0.1, 0.2},
        {QStringLiteral("Consumer Sentiment"), QStringLiteral("index"), {}, 71.8, 72.5}};
    EconomicRelease release = releases[dayIndex % std::size(releases)];
    release.time = dayIndex == 4 ? QStringLiteral("10:00") : QStringLiteral("08:30");
    return release;
}

} // namespace orvex::sample
