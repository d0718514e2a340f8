#include "sample_backend/wall_routes.h"

#include "sample_backend/favorites_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

constexpr qint64 kEarningsPerPage = 3;
constexpr std::size_t kColumnRows = 6;
constexpr std::size_t kWallHeadlines = 8;

// The session's path as a few points: open, the day's extremes, close.
boost::json::array intraday(const QString &symbol, QDate day)
{
    const auto bars = SampleUniverse::instance().dailyBars(symbol, day, day);
    boost::json::array points;
    if (bars.empty())
        return points;
    const DailyBar &bar = bars.back();
    const bool rising = bar.close >= bar.open;
    const std::pair<QTime, double> path[] {{QTime(9, 30), bar.open},
        {QTime(11, 0), rising ? bar.low : bar.high}, {QTime(13, 30), rising ? bar.high : bar.low},
        {QTime(16, 0), bar.close}};
    for (const auto &[time, price] : path)
        points.push_back(
            {{"t", isoUtc(easternTime(day, time.hour(), time.minute()))}, {"p", cents(price)}});
    return points;
}

boost::json::object row(const QString &symbol, const QString &name, const char *kind, QDate day)
{
    boost::json::object json = quoteJson(dayQuote(symbol, day));
    json["symbol"] = jsonString(symbol);
    json["name"] = jsonString(name);
    json["kind"] = kind;
    json["intraday"] = intraday(symbol, day);
    return json;
}

boost::json::object instrumentRows(
    const std::vector<SampleInstrument> &instruments, const char *kind, QDate day)
{
    boost::json::array rows;
    for (const SampleInstrument &instrument : instruments)
        rows.push_back(row(instrument.symbol, instrument.name, kind, day));
    return {{"stale", false}, {"rows", std::move(rows)}};
}

boost::json::array companyRows(std::vector<const SampleCompany *> companies, QDate day)
{
    boost::json::array rows;
    companies.resize(std::min(companies.size(), kColumnRows));
    for (const SampleCompany *company : companies)
        rows.push_back(row(company->symbol, company->name, "stock", day));
    return rows;
}

boost::json::object moversColumn(QDate day)
{
    std::vector<const SampleCompany *> companies;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        companies.push_back(&company);
    const auto byChange = [day](const SampleCompany *a, const SampleCompany *b) {
        return dayQuote(a->symbol, day).changePercent > dayQuote(b->symbol, day).changePercent;
    };
    std::sort(companies.begin(), companies.end(), byChange);
    auto gainers = companies;
    std::reverse(companies.begin(), companies.end());
    auto losers = companies;
    std::sort(
        companies.begin(), companies.end(), [day](const SampleCompany *a, const SampleCompany *b) {
            return dayQuote(a->symbol, day).volume > dayQuote(b->symbol, day).volume;
        });
    return {{"stale", false}, {"gainers", companyRows(gainers, day)},
        {"high_volume", companyRows(companies, day)}, {"losers", companyRows(losers, day)}};
}

boost::json::object newsColumn(const std::vector<SampleStory> &stories)
{
    boost::json::array articles;
    for (std::size_t i = 0; i < std::min(stories.size(), kWallHeadlines); ++i)
        articles.push_back(stories[i].toWallJson());
    return {{"stale", false}, {"articles", std::move(articles)}};
}

// The reports on `day` as the calendar stands on the sample day `today`.
std::vector<boost::json::object> earningsOn(QDate day, QDate today)
{
    const auto &companies = SampleUniverse::instance().companies();
    std::vector<boost::json::object> entries;
    for (std::size_t i = 0; i < companies.size(); ++i) {
        const EarningsSlot slot = earningsSlotOf(i, today);
        if (slot.day != day)
            continue;
        const SampleCompany &company = companies[i];
        const double quarterRevenue = company.revenue / 4 * (1 + company.revenueGrowth / 4);
        entries.push_back({{"symbol", jsonString(company.symbol)},
            {"name", jsonString(company.name)}, {"date", jsonString(day.toString(Qt::ISODate))},
            {"time", slot.beforeOpen ? "bmo" : "amc"},
            {"market_cap",
                std::round(dayQuote(company.symbol, today).price * company.sharesOutstanding)},
            {"eps_estimated",
                cents(quarterRevenue * company.netMargin / company.sharesOutstanding)},
            {"revenue_estimated", std::round(quarterRevenue)}});
    }
    return entries;
}

// One page of a day's reports with what remains after it.
boost::json::object earningsPage(QDate day, QDate today, qint64 offset)
{
    const auto entries = earningsOn(day, today);
    const auto total = qint64(entries.size());
    const qint64 end = std::min(total, offset + kEarningsPerPage);
    boost::json::array page;
    for (qint64 i = std::min(offset, total); i < end; ++i)
        page.push_back(entries[std::size_t(i)]);
    return {{"entries", std::move(page)}, {"remaining", total - end},
        {"next_offset", end < total ? end : 0}};
}

// The first page of each day, and the reports of the user's favourites.
boost::json::object earningsColumn(const std::vector<const SampleCompany *> &favorites, QDate today)
{
    boost::json::array days, favoriteReports;
    for (const QDate day : upcomingTradingDays(today)) {
        for (const boost::json::object &entry : earningsOn(day, today)) {
            const bool followed = std::any_of(
                favorites.begin(), favorites.end(), [&](const SampleCompany *company) {
                    return entry.at("symbol").as_string() == jsonString(company->symbol);
                });
            if (followed)
                favoriteReports.push_back(entry);
        }
        boost::json::object page = earningsPage(day, today, 0);
        page["date"] = jsonString(day.toString(Qt::ISODate));
        days.push_back(std::move(page));
    }
    return {{"stale", false}, {"favorites", std::move(favoriteReports)}, {"days", std::move(days)}};
}

// Quarterly dividends of the payers, and one economic release a day.
boost::json::object eventsColumn(QDate today)
{
    const auto &companies = SampleUniverse::instance().companies();
    const auto days = upcomingTradingDays(today);
    boost::json::array columnDays;
    for (std::size_t d = 0; d < days.size(); ++d) {
        const QDate day = days[d];
        boost::json::array entries;
        const EconomicRelease release = economicReleaseOn(d);
        entries.push_back({{"kind", "economic"}, {"date", jsonString(day.toString(Qt::ISODate))},
            {"title", jsonString(release.title)}, {"time", jsonString(release.time)},
            {"unit", jsonString(release.unit)}, {"previous", release.previous},
            {"estimate", release.estimate}});
        for (std::size_t i = 0; i < companies.size(); ++i) {
            const SampleCompany &company = companies[i];
            if (exDividendDayOf(i, today) != day)
                continue;
            entries.push_back(
                {{"kind", "dividend"}, {"date", jsonString(day.toString(Qt::ISODate))},
                    {"title", jsonString(company.name + QStringLiteral(" goes ex-dividend"))},
                    {"symbol", jsonString(company.symbol)}, {"name", jsonString(company.name)},
                    {"amount", cents(company.dividendPerShare / 4)},
                    {"payment_date", jsonString(day.addDays(14).toString(Qt::ISODate))},
                    {"frequency", "Quarterly"}});
        }
        columnDays.push_back(
            {{"date", jsonString(day.toString(Qt::ISODate))}, {"entries", std::move(entries)}});
    }
    return {{"stale", false}, {"days", std::move(columnDays)}};
}

boost::json::object favoritesColumn(const std::vector<const SampleCompany *> &favorites, QDate day)
{
    if (!favorites.empty())
        return {{"stale", false}, {"personalized", true}, {"title", "Your favorites"},
            {"rows", companyRows(favorites, day)}};
    std::vector<const SampleCompany *> popular;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        popular.push_back(&company);
    std::sort(
        popular.begin(), popular.end(), [day](const SampleCompany *a, const SampleCompany *b) {
            return dayQuote(a->symbol, day).price * a->sharesOutstanding
                > dayQuote(b->symbol, day).price * b->sharesOutstanding;
        });
    return {{"stale", false}, {"personalized", false}, {"title", "Popular stocks"},
        {"rows", companyRows(popular, day)}};
}

// The market block as the market status tells it at the clock's moment.
boost::json::object marketAt(const SampleMarketClock &clock)
{
    const boost::json::object status = sampleMarketStatus(clock.now());
    const auto textAt = [&status](const char *key) {
        const boost::json::value &value = status.at(key);
        return value.is_string() ? QString::fromStdString(std::string(value.as_string()))
                                 : QString();
    };
    return {{"stale", false}, {"is_open", status.at("is_open")},
        {"closure_reason",
            jsonString(textAt("closure_reason").replace(QLatin1Char('-'), QLatin1Char('_')))},
        {"holiday_name", jsonString(textAt("holiday_name"))},
        {"clock_et", jsonString(textAt("current_time").mid(11, 8))}};
}

boost::json::object wall(
    const std::vector<const SampleCompany *> &favorites, const SampleMarketClock &clock)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const QDate day = clock.day();
    // The sample has no volatility index, so the market carries no VIX figures.
    return {{"as_of", isoUtc(easternTime(day, 16, 42))}, {"signed_in", true},
        {"market", marketAt(clock)},
        {"columns",
            {{"indexes", instrumentRows(universe.indices(), "index", day)},
                {"commodities", instrumentRows(universe.commodities(), "future", day)},
                {"movers", moversColumn(day)}, {"favorites", favoritesColumn(favorites, day)},
                {"market_news", newsColumn(marketStories(day))},
                {"stock_news", newsColumn(stockStories(day))},
                {"earnings", earningsColumn(favorites, day)}, {"events", eventsColumn(day)}}},
        {"poll_seconds", {{"open", 10}, {"closed", 60}}}};
}

} // namespace

void installWallRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexwall/wall"),
        [&favorites = SampleFavorites::of(backend), &clock = SampleMarketClock::of(backend)](
            const HttpRequest &, const QString &user) {
            return HttpResponse::json(wall(favorites.companies(user), clock));
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexwall/earnings/day"),
        [&clock = SampleMarketClock::of(backend)](const HttpRequest &request, const QString &) {
            const QDate day = QDate::fromString(
                request.query().queryItemValue(QStringLiteral("date")), Qt::ISODate);
            if (!day.isValid())
                return badQuery(QStringLiteral("date"));
            const auto offset = queryNumber(request, QStringLiteral("offset"), 0, 0, 100000);
            if (!offset)
                return badQuery(QStringLiteral("offset"));
            boost::json::object page = earningsPage(day, clock.day(), *offset);
            page["stale"] = false;
            return HttpResponse::json(page);
        });
}

} // namespace orvex::sample
