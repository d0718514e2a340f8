#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_news.h"

#include <QLocale>

namespace orvex::sample {

namespace {

constexpr int kPaymentLagDays = 14;

boost::json::object dayPayload(QDate day)
{
    return {{"date", dateText(day)}, {"days_until", contentDay().daysTo(day)}};
}

QString idOf(const char *what, const QString &subject, QDate day)
{
    return QStringLiteral("upcoming-%1-%2-%3")
        .arg(QLatin1String(what), idPart(subject), day.toString(Qt::ISODate));
}

boost::json::object report(const SampleCompany &company, QDate day, bool beforeOpen)
{
    boost::json::object payload = dayPayload(day);
    payload["session"] = beforeOpen ? "before_open" : "after_close";
    return dashboardCard(idOf("earnings", company.symbol, day), "earnings_upcoming",
        QStringLiteral("%1 reports earnings").arg(company.name), std::move(payload),
        {.symbol = company.symbol, .link = QStringLiteral("/stock/") + company.symbol});
}

boost::json::object exDividend(const SampleCompany &company, QDate day)
{
    const double amount = cents(company.dividendPerShare / 4);
    const QDate payment = day.addDays(kPaymentLagDays);
    boost::json::object payload = dayPayload(day);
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

boost::json::object release(const EconomicRelease &release, QDate day)
{
    const auto figure = [&release](double value) {
        return QString::number(value)
            + (release.unit == QLatin1String("index") ? QString() : release.unit);
    };
    boost::json::object payload = dayPayload(day);
    payload["time"] = jsonString(release.time);
    payload["previous"] = release.previous;
    payload["estimate"] = release.estimate;
    return dashboardCard(idOf("macro", release.title, day), "macro_calendar", release.title,
        std::move(payload),
        {.body = QStringLiteral("%1 ET · estimate %2, previous %3")
                     .arg(release.time, figure(release.estimate), figure(release.previous))});
}

} // namespace

boost::json::array upcomingCards(const Companies &favorites)
{
    boost::json::array cards;
    const std::vector<QDate> days = upcomingTradingDays();
    for (std::size_t d = 0; d < days.size(); ++d) {
        const QDate day = days[d];
        for (const SampleCompany *company : favorites) {
            const EarningsSlot slot = earningsSlotOf(companyIndex(*company));
            if (slot.day == day)
                cards.push_back(report(*company, day, slot.beforeOpen));
        }
        for (const SampleCompany *company : favorites) {
            if (exDividendDayOf(companyIndex(*company)) == day)
                cards.push_back(exDividend(*company, day));
        }
        cards.push_back(release(economicReleaseOn(d), day));
    }
    return cards;
}

} // namespace orvex::sample
