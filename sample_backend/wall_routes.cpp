/*
 * Builds the market wall's JSON document from the sample universe and serves it to signed-in
 * users, with a second route for further pages of one day's earnings. The market clock fixes the
 * content day, while SampleWall's elapsed seconds move the quotes, the volatility index and the
 * displayed clock between polls. Each poll checks the faults, counts itself as served and has
 * wall() assemble the column builders' results. Staleness is stamped on the finished document, so
 * the builders need not know about faults.
 */
#include "sample_backend/wall_routes.h"

#include "sample_backend/favorites_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_calendar.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

// The wall's first pages and the earnings route share this size through earningsPage, so a
// next_offset from one is right for the other.
constexpr qint64 kEarningsPerPage = 3;
constexpr qint64 kDaySeconds = 86400;
constexpr std::size_t kColumnRows = 6;
constexpr std::size_t kWallHeadlines = 8;

// The session's path as a few points: open, the day's extremes, close.
boost::json::array intraday(const QString &symbol, QDate day)
{
    // The range starts and ends on the same day; a day without a bar yields an empty array.
    const auto bars = SampleUniverse::instance().dailyBars(symbol, day, day);
    boost::json::array points;
    if (bars.empty())
        return points;
    const DailyBar &bar = bars.back();
    // A day that closes at or above its open dips first and peaks later, and a falling day does
    // the reverse. Open 100, low 99, high 105 and close 104 give the points 100, 99, 105, 104.
    const bool rising = bar.close >= bar.open;
    const std::pair<QTime, double> path[] {{QTime(9, 30), bar.open},
        {QTime(11, 0), rising ? bar.low : bar.high}, {QTime(13, 30), rising ? bar.high : bar.low},
        {QTime(16, 0), bar.close}};
    for (const auto &[time, price] : path)
        points.push_back(
            {{"t", isoUtc(easternTime(day, time.hour(), time.minute()))}, {"p", cents(price)}});
    return points;
}

// The day's quote moved a little by a slow wave of the wall's running time, different for each
// symbol, so that successive polls bring new prices.
boost::json::object movingQuote(const QString &symbol, QDate day, qint64 elapsed)
{
    SampleQuote quote = dayQuote(symbol, day);
    // The remainder gives a phase from 0 to 6.27, about one full turn in radians, so symbols are
    // spread over the whole wave.
    const double phase = double(qHash(symbol) % 628) / 100;
    // The price swings by at most 0.2 percent, and one wave takes about 251 seconds (40 times two
    // pi).
    const double drift = quote.price * 0.002 * std::sin(phase + double(elapsed) / 40);
    // Price and change take the same drift, so the previous close they imply stays put. A price of
    // 200 with a change of 2 implies 198; a drift of 0.40 gives 200.40 and 2.40, still 198, and
    // about 1.21 percent.
    quote.price = cents(quote.price + drift);
    quote.change = cents(quote.change + drift);
    const double previous = quote.price - quote.change;
    // The test keeps a previous close of zero from being a divisor.
    quote.changePercent = previous > 0 ? cents(quote.change / previous * 100) : 0;
    return quoteJson(quote);
}

boost::json::object row(
    const QString &symbol, const QString &name, const char *kind, QDate day, qint64 elapsed)
{
    boost::json::object json = movingQuote(symbol, day, elapsed);
    json["symbol"] = jsonString(symbol);
    json["name"] = jsonString(name);
    json["kind"] = kind;
    // The path depends on the day alone, so it stays the same from poll to poll while the quote
    // above it drifts.
    json["intraday"] = intraday(symbol, day);
    return json;
}

boost::json::object instrumentRows(
    const std::vector<SampleInstrument> &instruments, const char *kind, QDate day, qint64 elapsed)
{
    boost::json::array rows;
    for (const SampleInstrument &instrument : instruments)
        rows.push_back(row(instrument.symbol, instrument.name, kind, day, elapsed));
    return {{"stale", false}, {"rows", std::move(rows)}};
}

boost::json::array companyRows(
    std::vector<const SampleCompany *> companies, QDate day, qint64 elapsed)
{
    boost::json::array rows;
    // Taking the smaller size matters, because resize to a fixed six would pad a shorter list with
    // null pointers that the loop then dereferences. The vector is a copy, so the caller's list
    // keeps its length.
    companies.resize(std::min(companies.size(), kColumnRows));
    for (const SampleCompany *company : companies)
        rows.push_back(row(company->symbol, company->name, "stock", day, elapsed));
    return rows;
}

boost::json::object moversColumn(QDate day, qint64 elapsed)
{
    std::vector<const SampleCompany *> companies;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        companies.push_back(&company);
    // Ranks by the day's fixed quote and not the drifting one, so companies keep their places
    // between polls even as the displayed changes move.
    const auto byChange = [day](const SampleCompany *a, const SampleCompany *b) {
        return dayQuote(a->symbol, day).changePercent > dayQuote(b->symbol, day).changePercent;
    };
    std::sort(companies.begin(), companies.end(), byChange);
    auto gainers = companies;
    // Gainers and losers are copied out before the vector is reordered again. Both are cut to six
    // without regard to sign, so they can overlap: with eight companies, four would be in both.
    std::reverse(companies.begin(), companies.end());
    auto losers = companies;
    std::sort(
        companies.begin(), companies.end(), [day](const SampleCompany *a, const SampleCompany *b) {
            return dayQuote(a->symbol, day).volume > dayQuote(b->symbol, day).volume;
        });
    return {{"stale", false}, {"gainers", companyRows(gainers, day, elapsed)},
        {"high_volume", companyRows(companies, day, elapsed)},
        {"losers", companyRows(losers, day, elapsed)}};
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
        // The slot depends on the company's position in the list, so reordering the universe moves
        // the report dates.
        const EarningsSlot slot = earningsSlotOf(i, today);
        if (slot.day != day)
            continue;
        const SampleCompany &company = companies[i];
        // A quarter of the yearly revenue, raised by a quarter of the growth: revenue 400 and
        // growth 0.2 give 100 * 1.05 = 105.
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
    // With seven reports, offset 3 gives entries 3 to 5, one remaining and next_offset 6; offset 6
    // gives the last entry and next_offset 0, which means there are no more. An offset past the
    // end gives an empty page, since the loop starts at the total. The offset must not be
    // negative.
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
        // Favourites are looked for among all of the day's reports, so one that falls beyond the
        // first page is still listed. A report on the first page can appear in both places.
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

// A reverse split, an IPO with its price range and a forward split on the first days ahead.
std::vector<boost::json::object> corporateEventsOn(std::size_t dayIndex, QDate day)
{
    const auto &companies = SampleUniverse::instance().companies();
    const std::string date = jsonString(day.toString(Qt::ISODate));
    const auto split = [&](std::size_t company, const char *ratio) {
        // The remainder keeps the fixed positions below valid for a short company list, but the
        // list must not be empty.
        const SampleCompany &splitting = companies[company % companies.size()];
        return boost::json::object {{"kind", "split"}, {"date", date},
            {"title", jsonString(splitting.name + QStringLiteral(" splits its shares"))},
            {"symbol", jsonString(splitting.symbol)}, {"name", jsonString(splitting.name)},
            {"ratio", ratio}};
    };
    switch (dayIndex) {
    case 0:
        return {split(7, "1-for-10")};
    case 1:
        return {{{"kind", "ipo"}, {"date", date}, {"title", "Halvorsen Grid prices its IPO"},
            {"symbol", "HVGD"}, {"name", "Halvorsen Grid"}, {"exchange", "NASDAQ"},
            {"price_range", "18-20"}}};
    case 2:
        return {split(3, "3-for-2")};
    default:
        return {};
    }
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
        // The release goes by the day's position in the list and not by its date. Within a day it
        // comes first, then the dividends, then the corporate events.
        const EconomicRelease release = economicReleaseOn(d);
        entries.push_back({{"kind", "economic"}, {"date", jsonString(day.toString(Qt::ISODate))},
            {"title", jsonString(release.title)}, {"time", jsonString(release.time)},
            {"unit", jsonString(release.unit)}, {"previous", release.previous},
            {"estimate", release.estimate}});
        for (std::size_t i = 0; i < companies.size(); ++i) {
            const SampleCompany &company = companies[i];
            if (exDividendDayOf(i, today) != day)
                continue;
            // One payment is a quarter of dividendPerShare, so 2.00 gives 0.50. Fourteen days on
            // is the same weekday, so a payment date never falls on a weekend when the trading day
            // does not.
            entries.push_back(
                {{"kind", "dividend"}, {"date", jsonString(day.toString(Qt::ISODate))},
                    {"title", jsonString(company.name + QStringLiteral(" goes ex-dividend"))},
                    {"symbol", jsonString(company.symbol)}, {"name", jsonString(company.name)},
                    {"amount", cents(company.dividendPerShare / 4)},
                    {"payment_date", jsonString(day.addDays(14).toString(Qt::ISODate))},
                    {"frequency", "Quarterly"}});
        }
        // The returned vector lives until the loop ends, so its entries can be moved out.
        for (boost::json::object &corporate : corporateEventsOn(d, day))
            entries.push_back(std::move(corporate));
        columnDays.push_back(
            {{"date", jsonString(day.toString(Qt::ISODate))}, {"entries", std::move(entries)}});
    }
    return {{"stale", false}, {"days", std::move(columnDays)}};
}

boost::json::object favoritesColumn(
    const std::vector<const SampleCompany *> &favorites, QDate day, qint64 elapsed)
{
    // Favourites keep the order they came in and are cut to six like the other stock lists.
    // Without any, the column falls back to the companies with the highest market value on the
    // day's fixed quotes.
    if (!favorites.empty())
        return {{"stale", false}, {"personalized", true}, {"title", "Your favorites"},
            {"rows", companyRows(favorites, day, elapsed)}};
    std::vector<const SampleCompany *> popular;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        popular.push_back(&company);
    std::sort(
        popular.begin(), popular.end(), [day](const SampleCompany *a, const SampleCompany *b) {
            return dayQuote(a->symbol, day).price * a->sharesOutstanding
                > dayQuote(b->symbol, day).price * b->sharesOutstanding;
        });
    return {{"stale", false}, {"personalized", false}, {"title", "Popular stocks"},
        {"rows", companyRows(popular, day, elapsed)}};
}

// The market block as the market status tells it at the clock's moment, the exchange clock
// running on from there, and a volatility index that moves with the wall's time.
boost::json::object marketAt(const SampleMarketClock &clock, qint64 elapsed)
{
    const QDateTime moment = clock.now().addSecs(elapsed);
    // The status is taken at the clock's own moment, without the elapsed time, so the displayed
    // clock can pass the closing time while is_open stays as it was.
    const boost::json::object status = sampleMarketStatus(clock.now());
    // A value that is no string, such as null, becomes empty text; a key the status lacks makes
    // at() throw.
    const auto textAt = [&status](const char *key) {
        const boost::json::value &value = status.at(key);
        return value.is_string() ? QString::fromStdString(std::string(value.as_string()))
                                 : QString();
    };
    return {{"stale", false}, {"is_open", status.at("is_open")},
        {"closure_reason",
            jsonString(textAt("closure_reason").replace(QLatin1Char('-'), QLatin1Char('_')))},
        {"holiday_name", jsonString(textAt("holiday_name"))},
        {"clock_et",
            jsonString(moment.toTimeZone(QTimeZone("America/New_York")).toString("HH:mm:ss"))},
        {"vix_price", cents(15.8 + 0.6 * std::sin(double(elapsed) / 55))},
        {"vix_change_percent", cents(-2.1 + 1.4 * std::sin(double(elapsed) / 55))}};
}

boost::json::object wall(const std::vector<const SampleCompany *> &favorites,
    const SampleMarketClock &clock, const SampleWall &state)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const QDate day = clock.day();
    // Read once and passed to every part, so the timestamp, the clock and all quotes in one answer
    // belong to the same second.
    const qint64 elapsed = state.elapsedSeconds();
    return {{"as_of", isoUtc(clock.now().addSecs(elapsed))}, {"signed_in", true},
        {"market", marketAt(clock, elapsed)},
        {"columns",
            {{"indexes", instrumentRows(universe.indices(), "index", day, elapsed)},
                {"commodities", instrumentRows(universe.commodities(), "future", day, elapsed)},
                {"movers", moversColumn(day, elapsed)},
                {"favorites", favoritesColumn(favorites, day, elapsed)},
                {"market_news", newsColumn(marketStories(day))},
                {"stock_news", newsColumn(stockStories(day))},
                {"earnings", earningsColumn(favorites, day)}, {"events", eventsColumn(day)}}},
        {"poll_seconds", {{"open", state.faults.pollOpen}, {"closed", state.faults.pollClosed}}}};
}

// Every column and the market marked as not refreshed.
void markStale(boost::json::object &answer)
{
    answer["market"].as_object()["stale"] = true;
    for (auto &column : answer["columns"].as_object())
        column.value().as_object()["stale"] = true;
}

} // namespace

// Faults are collected in a local value, so a bad part yields nothing at all and no half-read set.
// Empty text gives the defaults.
std::optional<WallFaults> parseWallFaults(const QString &text)
{
    WallFaults faults;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString value = part.section(QLatin1Char(':'), 1).trimmed();
        bool ok = true;
        if (name == QLatin1String("off")) {
            faults.off = true;
        } else if (name == QLatin1String("stale")) {
            faults.stale = true;
        } else if (name == QLatin1String("fail-after")) {
            faults.failAfter = value.toInt(&ok);
        } else if (name == QLatin1String("poll")) {
            bool closedOk = false;
            // Both numbers are required: "poll:5/30" sets 5 and 30, while "poll:5" leaves the
            // second section empty, which fails to convert and rejects the text.
            faults.pollOpen = value.section(QLatin1Char('/'), 0, 0).toInt(&ok);
            faults.pollClosed = value.section(QLatin1Char('/'), 1, 1).toInt(&closedOk);
            ok = ok && closedOk;
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return faults;
}

SampleWall &SampleWall::of(SampleBackend &backend)
{
    if (auto *wall = backend.findChild<SampleWall *>(QString(), Qt::FindDirectChildrenOnly))
        return *wall;
    return *new SampleWall(&backend);
}

// The running time counts from here, which is when the routes are installed unless of() was called
// earlier.
SampleWall::SampleWall(QObject *parent) : QObject(parent)
{
    _running.start();
}

qint64 SampleWall::elapsedSeconds() const
{
    // A fixed value takes the place of the timer. Either one wraps after a day, so 90000 seconds
    // count as 3600 and the wall's clock starts its day over.
    return fixedElapsed.value_or(_running.elapsed() / 1000) % kDaySeconds;
}

void installWallRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexwall/wall"),
        [&favorites = SampleFavorites::of(backend), &clock = SampleMarketClock::of(backend),
            &state = SampleWall::of(backend)](const HttpRequest &, const QString &user) {
            if (state.faults.off)
                return HttpResponse::error(
                    404, QStringLiteral("OrvexWall is not enabled."), QStringLiteral("not_found"));
            // With failAfter at 3, polls are answered while served is 0, 1 and 2, and the fourth
            // fails. Failed polls are not counted, so served stays at 3 and the failure lasts; a
            // value of 0 fails from the first poll.
            if (state.faults.failAfter && state.served >= *state.faults.failAfter)
                return HttpResponse::error(
                    503, QStringLiteral("The wall is catching up."), QStringLiteral("unavailable"));
            ++state.served;
            boost::json::object answer = wall(favorites.companies(user), clock, state);
            if (state.faults.stale)
                markStale(answer);
            return HttpResponse::json(answer);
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
            // Slots are computed from the clock's day, as in the wall, so the pages continue the
            // list that the wall began.
            boost::json::object page = earningsPage(day, clock.day(), *offset);
            page["stale"] = false;
            return HttpResponse::json(page);
        });
}

} // namespace orvex::sample
