/*
 * Builds the dashboard's cards about company events: dividend changes, an 8-K filing and index
 * changes. corporateEventCards chooses companies by their position in the subject list and hands
 * them to helpers, which work out the payload and have dashboardCard assemble the card. Nothing is
 * kept between calls, and the ids come from the inputs alone, so a rebuilt card keeps the id under
 * which a user dismissed it.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_news.h"

#include <QLocale>

namespace orvex::sample {

namespace {

QString shortDay(QDate day)
{
    return QLocale::c().toString(day, QStringLiteral("MMM d"));
}

// A raise, or for the second payer a cut, of the quarterly dividend.
boost::json::object dividendChange(const SampleCompany &company, bool cut, QDate today)
{
    // A company without an ex-dividend day falls back to a week after the last upcoming trading
    // day, so the card still has a date; back() needs that list to hold at least one day.
    const QDate exDate = exDividendDayOf(companyIndex(company), today)
                             .value_or(upcomingTradingDays(today).back().addDays(7));
    const double amount = company.dividendPerShare / 4;
    // The sign carries the direction: were spread to give 0.4, a raise would be 2 + 2.4 = 4.4
    // percent and a cut -(10 + 6) = -16. The previous amount is worked back from this, so 0.42
    // after a cut of 16 percent was 0.42 / 0.84 = 0.50.
    const double changePercent
        = cut ? -(10 + spread(company.symbol + "/cut") * 15) : 2 + spread(company.symbol) * 6;
    return dashboardCard(
        QStringLiteral("dividend-%1-%2").arg(company.symbol, today.toString(Qt::ISODate)),
        "dividend_event",
        QStringLiteral("%1 %2 its quarterly dividend to %3")
            .arg(company.name, cut ? QStringLiteral("cuts") : QStringLiteral("raises"),
                moneyText(amount)),
        {{"change_percent", cents(changePercent)}, {"direction", cut ? "cut" : "raise"},
            {"frequency", "Quarterly"}, {"amount", cents(amount)},
            {"previous_amount", cents(amount / (1 + changePercent / 100))},
            {"ex_date", dateText(exDate)},
            {"payment_date", dateText(exDate.addDays(kPaymentLagDays))}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/%1#dividends").arg(company.symbol),
            .body = QStringLiteral("Shareholders of record on %1 receive %2 a share.")
                        .arg(shortDay(exDate), moneyText(amount)),
            .occurredAt = easternTime(today, 8, 5)});
}

boost::json::object currentReport(const SampleCompany &company, QDate today)
{
    const QString day = today.toString(Qt::ISODate);
    return dashboardCard(QStringLiteral("8k-%1-%2").arg(company.symbol, day), "sec_8k",
        QStringLiteral("%1 files an 8-K").arg(company.name),
        {{"form", "8-K"},
            {"items",
                {{{"code", "5.02"}, {"title", "Departure or Appointment of Directors or Officers"}},
                    {{"code", "9.01"}, {"title", "Financial Statements and Exhibits"}}}},
            {"has_document", true}, {"filing_date", jsonString(day)}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/") + company.symbol,
            .body = QStringLiteral("%1 names a new chief financial officer, effective in January.")
                        .arg(company.name),
            .webUrl = QStringLiteral("https://filings.orvextolvin.example/%1/8-k/%2.htm")
                          .arg(company.symbol.toLower(), day),
            .occurredAt = easternTime(today, 16, 20)});
}

boost::json::object indexChange(
    const SampleCompany &company, const QString &index, bool joins, QDate today)
{
    // Joining is announced ahead of the next rebalance; leaving took effect today.
    const QDate effective = joins ? upcomingTradingDays(today).back().addDays(3) : today;
    // The id holds no day, unlike those of the dividend and 8-K cards, so a dismissal of this card
    // still matches once the content day has moved on.
    return dashboardCard(QStringLiteral("index-%1-%2").arg(company.symbol, idPart(index)),
        "index_change",
        QStringLiteral("%1 %2 the %3")
            .arg(company.name, joins ? QStringLiteral("joins") : QStringLiteral("leaves"), index),
        {{"action", joins ? "add" : "remove"}, {"status", joins ? "announced" : "effective"},
            {"index_label", jsonString(index)}, {"effective_date", dateText(effective)}},
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/") + company.symbol,
            .body = joins ? QStringLiteral("The change takes effect before the open on %1.")
                                .arg(shortDay(effective))
                          : QString(),
            .occurredAt = easternTime(today, 17, 15)});
}

} // namespace

boost::json::array corporateEventCards(const Companies &subjects, QDate today)
{
    boost::json::array cards;
    // Counts the dividend cards made so far. The postfix increment compares the old value, so the
    // first payer gets a raise, the second a cut and later payers nothing.
    int payers = 0;
    for (const SampleCompany *company : subjects) {
        if (company->dividendPerShare > 0 && payers < 2)
            cards.push_back(dividendChange(*company, payers++ == 1, today));
    }
    // The size checks guard fixed positions: with three subjects the third files the 8-K and the
    // first joins an index, but nobody leaves one, as that needs a fourth.
    if (subjects.size() > 2)
        cards.push_back(currentReport(*subjects[2], today));
    if (!subjects.empty())
        cards.push_back(
            indexChange(*subjects.front(), QStringLiteral("Orvex Technology 100"), true, today));
    if (subjects.size() > 3)
        cards.push_back(
            indexChange(*subjects[3], QStringLiteral("Orvex Industrial 30"), false, today));
    return cards;
}

} // namespace orvex::sample
