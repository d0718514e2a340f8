#include "sample_backend/market_routes.h"

#include "sample_backend/sample_backend.h"

#include <QTimeZone>

namespace orvex::sample {

namespace {

const QTime regularOpen(9, 30);
const QTime regularClose(16, 0);
const QTime preMarketOpen(4, 0);
const QTime afterHoursClose(20, 0);

const QTimeZone &newYork()
{
    static const QTimeZone zone("America/New_York");
    return zone;
}

// A fixed-date holiday that falls on a weekend is observed on the nearest weekday; New Year's
// Day on a Saturday is not moved into the old year.
bool observedOn(const QDate &day, const QDate &holiday, bool mayMoveBack)
{
    if (holiday.dayOfWeek() == Qt::Saturday)
        return mayMoveBack && day == holiday.addDays(-1);
    if (holiday.dayOfWeek() == Qt::Sunday)
        return day == holiday.addDays(1);
    return day == holiday;
}

std::optional<QString> holidayOn(const QDate &day)
{
    const int year = day.year();
    if (observedOn(day, QDate(year, 1, 1), false))
        return QStringLiteral("New Year's Day");
    if (observedOn(day, QDate(year, 7, 4), true))
        return QStringLiteral("Independence Day");
    if (observedOn(day, QDate(year, 12, 25), true))
        return QStringLiteral("Christmas Day");
    const QDate firstOfNovember(year, 11, 1);
    const int toThursday = (Qt::Thursday - firstOfNovember.dayOfWeek() + 7) % 7;
    if (day == firstOfNovember.addDays(toThursday + 21))
        return QStringLiteral("Thanksgiving Day");
    return std::nullopt;
}

bool isTradingDay(const QDate &day)
{
    return day.dayOfWeek() <= Qt::Friday && !holidayOn(day);
}

QDate tradingDayAfter(QDate day)
{
    do
        day = day.addDays(1);
    while (!isTradingDay(day));
    return day;
}

QDate tradingDayBefore(QDate day)
{
    do
        day = day.addDays(-1);
    while (!isTradingDay(day));
    return day;
}

std::string at(const QDate &day, const QTime &time)
{
    return QDateTime(day, time, newYork()).toString(Qt::ISODate).toStdString();
}

boost::json::object venue(const char *exchange, const char *name, bool open)
{
    return {{"exchange", exchange}, {"region", "US"}, {"is_open", open}, {"name", name}};
}

} // namespace

SampleMarketClock &SampleMarketClock::of(SampleBackend &backend)
{
    if (auto *clock = backend.findChild<SampleMarketClock *>(QString(), Qt::FindDirectChildrenOnly))
        return *clock;
    return *new SampleMarketClock(&backend);
}

QDateTime SampleMarketClock::now() const
{
    static const QDateTime sampleMoment(QDate(2026, 12, 11), QTime(16, 42, 10), newYork());
    return _fixed.value_or(sampleMoment.toUTC());
}

QDate SampleMarketClock::day() const
{
    return sampleMarketDay(now());
}

boost::json::object sampleMarketStatus(const QDateTime &utc)
{
    const QDateTime local = utc.toTimeZone(newYork());
    const QDate today = local.date();
    const QTime time = local.time();
    const std::optional<QString> holiday = holidayOn(today);
    const bool tradingDay = isTradingDay(today);
    const bool open = tradingDay && time >= regularOpen && time < regularClose;

    const QDate nextOpenDay = tradingDay && time < regularOpen ? today : tradingDayAfter(today);
    const QDate lastCloseDay = tradingDay && time >= regularClose ? today : tradingDayBefore(today);
    boost::json::value closureReason = nullptr;
    const char *session = "closed";
    if (open)
        session = "regular";
    else if (holiday)
        closureReason = "holiday";
    else if (!tradingDay)
        closureReason = "weekend";
    else if (time >= preMarketOpen && time < regularOpen)
        closureReason = session = "pre-market";
    else if (time >= regularClose && time < afterHoursClose)
        closureReason = session = "after-hours";
    else
        closureReason = "overnight";

    boost::json::object status {
        {"is_open", open},
        {"session", session},
        {"current_time", local.toString(Qt::ISODate).toStdString()},
        {"next_close", at(open ? today : nextOpenDay, regularClose)},
        {"next_open", at(open ? tradingDayAfter(today) : nextOpenDay, regularOpen)},
        {"last_close", at(open ? tradingDayBefore(today) : lastCloseDay, regularClose)},
        {"closure_reason", closureReason},
        {"holiday_name", holiday ? boost::json::value(holiday->toStdString()) : nullptr},
        {"venues",
            boost::json::array {venue("NYSE", "New York Stock Exchange", open),
                venue("NASDAQ", "Nasdaq Stock Market", open)}},
    };
    return status;
}

QDate sampleMarketDay(const QDateTime &utc)
{
    const QDateTime local = utc.toTimeZone(newYork());
    const QDate today = local.date();
    if (isTradingDay(today) && local.time() >= regularOpen)
        return today;
    return tradingDayBefore(today);
}

void installMarketRoutes(SampleBackend &backend)
{
    backend.route(SampleBackend::Method::Get, QStringLiteral("/api/v1/market/status"),
        [&clock = SampleMarketClock::of(backend)](
            const HttpRequest &) { return HttpResponse::json(sampleMarketStatus(clock.now())); });
}

} // namespace orvex::sample

#include "moc_market_routes.cpp"
