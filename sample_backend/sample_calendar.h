#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// What the sample universe has coming in the trading days after a sample day: earnings
// reports, ex-dividend days and economic releases, so that the wall's calendars and the
// dashboard's upcoming cards tell the same story.
namespace orvex::sample {

// The trading days looked ahead to from `day`, oldest first.
std::vector<QDate> upcomingTradingDays(QDate day);

// When the company at `companyIndex` of the universe reports: every company reports within the
// upcoming days, one day after another, alternately before the open and after the close.
struct EarningsSlot {
    QDate day;
    bool beforeOpen = false;
};
EarningsSlot earningsSlotOf(std::size_t companyIndex, QDate day);

// The company's ex-dividend day when it pays one and goes ex within the upcoming days.
std::optional<QDate> exDividendDayOf(std::size_t companyIndex, QDate day);

// The one economic release of the upcoming day at `dayIndex`.
struct EconomicRelease {
    QString title;
    QString unit;
    QString time; // Eastern, "08:30"
    double previous = 0;
    double estimate = 0;
};
EconomicRelease economicReleaseOn(std::size_t dayIndex);

} // namespace orvex::sample
