/*
 * Builds the dashboard's cards about coming events for the companies a user follows. upcomingCards
 * walks the upcoming trading days and, for each one, picks the favourites whose earnings or
 * ex-dividend date falls on it, then adds one economic release. The three card builders start from
 * dayPayload, add their own fields and pass the payload to dashboardCard with an id from idOf. The
 * functions here keep no state of their own.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_news.h"

#include <QLocale>

namespace orvex::sample {

namespace {

// days_until counts calendar days, so a Monday seen from the Friday before gives 3, and today
// itself gives 0.
boost::json::object dayPayload(QDate day, QDate today)
{
    return {{"date", dateText(day)}, {"days_until", today.daysTo(day)}};
}

QString idOf(const char *what, const QString &subject, QDate day)
{
    // One arg call fills the three placeholders in a single pass, so a percent sign inside a value
    // is not taken for a placeholder.
    return QStringLiteral("upcoming-%1-%2-%3")
        .arg(QLatin1String(what), idPart(subject), day.toString(Qt::ISODate));
}

boost::json::object report(const SampleCompany &company, QDate day, bool beforeOpen, QDate today)
{
    boost::json::object payload = dayPayload(day, today);
    payload["session"] = beforeOpen ? "before_open" : "after_close";
    return dashboardCard(idOf("earnings", company.symbol, day), "earnings_upcoming",
        QStringLiteral("%1 reports earnings").arg(company.name), std::move(payload),
        {.symbol = company.symbol, .link = QStringLiteral("/stock/") + company.symbol});
}

boost::json::object exDividend(const SampleCompany &company, QDate day, QDate today)
{
    // A quarter of the per-share dividend, so 2.00 gives 0.50. The payload and the body text share
    // this value and cannot disagree.
    const double amount = cents(company.dividendPerShare / 4);
    const QDate payment = day.addDays(kPaymentLagDays);
    boost::json::object payload = dayPayload(day, today);
    payload["amount"] = amount;
    payload["payment_date"] = dateText(payment);
    return dashboardCard(idOf("ex-dividend", company.symbol, day), "ex_dividend",
        QStringLiteral("%1 goes ex-dividend").arg(company.name), std::move(payload),
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/%1#dividends").arg(company.symbol),
            .body = QStringLiteral("%1 a share, paid %2")
                        .arg(moneyText(amount),
                            QLocale::c().toString(payment, QStringLiteral("MMM d")))});
}

boost::json::object release(const EconomicRelease &release, QDate day, QDate today)
{
    // number() keeps six significant digits and drops trailing zeros, so 3.10 with the unit %
    // reads 3.1%. An index reading stands without its unit.
    const auto figure = [&release](double value) {
        return QString::number(value)
            + (release.unit == QLatin1String("index") ? QString() : release.unit);
    };
    boost::json::object payload = dayPayload(day, today);
    payload["time"] = jsonString(release.time);
    payload["previous"] = release.previous;
    payload["estimate"] = release.estimate;
    return dashboardCard(idOf("macro", release.title, day), "macro_calendar", release.title,
        std::move(payload),
        {.body = QStringLiteral("%1 ET · estimate %2, previous %3")
                     .arg(release.time, figure(release.estimate), figure(release.previous))});
}

} // namespace

// The pointers in favorites are dereferenced unchecked and must not be null. Cards come out by
// day, and within a day as earnings, dividends, then the release.
boost::json::array upcomingCards(const Companies &favorites, QDate today)
{
    boost::json::array cards;
    const std::vector<QDate> days = upcomingTradingDays(today);
    for (std::size_t d = 0; d < days.size(); ++d) {
        const QDate day = days[d];
        for (const SampleCompany *company : favorites) {
            // The slot is worked out from today, not from the day being visited, so a company
            // whose date lies outside the list gets no earnings card.
            const EarningsSlot slot = earningsSlotOf(companyIndex(*company), today);
            if (slot.day == day)
                cards.push_back(report(*company, day, slot.beforeOpen, today));
        }
        for (const SampleCompany *company : favorites) {
            if (exDividendDayOf(companyIndex(*company), today) == day)
                cards.push_back(exDividend(*company, day, today));
        }
        // The release is chosen by the day's position in the list, not by its date.
        cards.push_back(release(economicReleaseOn(d), day, today));
    }
    return cards;
}

} // namespace orvex::sample
