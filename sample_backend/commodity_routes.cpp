/*
 * Answers the commodity routes: quotes grouped by category, one contract's quote, its seasonality
 * and its weekly positioning. Handlers take the time and day from the backend's SampleMarketClock,
 * look up the symbol and pass both to functions that compute the JSON afresh from SampleUniverse's
 * bars and quotes, with sine waves for movement. Faults are injected by route pattern, so a
 * pattern changed in installCommodityRoutes must change in injectCommodityFaults too.
 */
#include "sample_backend/commodity_routes.h"

#include "sample_backend/cache_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/sample_market_data.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kSeasonalYears = 15;
constexpr int kPositioningWeeks = 156;
constexpr int kChartWeeks = 52;
// Length of the average path in trading days; longer years are cut to it and shorter ones padded.
constexpr int kTradingYear = 252;

// Position in this list is the sort key for the categories in the answer, so reordering it
// reorders the response.
const QStringList kComplexOrder {QStringLiteral("Energy"), QStringLiteral("Metals"),
    QStringLiteral("Agriculture"), QStringLiteral("Softs")};

// Null means the symbol is unknown or starts with '^'; the handlers turn either case into the same
// unknownSymbol answer.
const SampleInstrument *commodityOf(const HttpRequest &request)
{
    const SampleInstrument *instrument
        = SampleUniverse::instance().instrument(request.params.value(QStringLiteral("symbol")));
    return instrument && !instrument->symbol.startsWith(QLatin1Char('^')) ? instrument : nullptr;
}

// Minutes into the futures week (Sunday 18:00 New York), or nothing while the session is shut:
// weekends, Friday from 17:00 and the daily break from 17:00 to 18:00.
std::optional<int> futuresMinute(const QDateTime &utc)
{
    static const QTimeZone newYork("America/New_York");
    const QDateTime local = utc.toTimeZone(newYork);
    const int weekday = local.date().dayOfWeek();
    const int minute = local.time().hour() * 60 + local.time().minute();
    const bool shut = weekday == 6 || (weekday == 7 && minute < 18 * 60)
        || (weekday == 5 && minute >= 17 * 60) || (minute >= 17 * 60 && minute < 18 * 60);
    if (shut)
        return std::nullopt;
    // Qt numbers Sunday 7, so the remainder makes it day 0: Sunday 18:00 gives 0, and Monday 09:30
    // gives 1440 + 570 - 1080 = 930.
    return (weekday % 7) * 24 * 60 + minute - 18 * 60;
}

double round4(double value)
{
    return std::round(value * 1e4) / 1e4;
}

// Averages the last `days` closes, so the bars must run oldest first. A shorter history is
// averaged whole, and no bars give 0.
double averageClose(const std::vector<DailyBar> &bars, std::size_t days)
{
    const std::size_t count = std::min(days, bars.size());
    double sum = 0;
    for (std::size_t i = bars.size() - count; i < bars.size(); ++i)
        sum += bars[i].close;
    return count ? sum / double(count) : 0;
}

// Starts from the shared quoteJson row, overwrites the price fields while futures trade, then adds
// the contract's own fields. With the session shut, the row keeps the price and day range it came
// with.
Object commodityQuote(const SampleInstrument &commodity, const QDateTime &now, QDate today)
{
    Object row = *quoteJson(commodity.symbol, today);
    // The last price drifts through the session around the day's settle.
    if (const std::optional<int> minute = futuresMinute(now)) {
        const double close = row.at("price").to_number<double>();
        const double previous = row.at("previous_close").to_number<double>();
        // The sine keeps the drift within 0.2% of the close, so a close of 80 moves between 79.84
        // and 80.16; the symbol's spread sets the phase.
        const double price
            = round4(close * (1 + 0.002 * std::sin(*minute / 23.0 + 7 * spread(commodity.symbol))));
        row["price"] = price;
        // Both changes are taken again from the previous close, and the high and low are widened
        // where needed, so the row stays consistent with the drifted price.
        row["change"] = round4(price - previous);
        row["change_percent"] = round4((price / previous - 1) * 100);
        row["day_high"] = std::max(row.at("day_high").to_number<double>(), price);
        row["day_low"] = std::min(row.at("day_low").to_number<double>(), price);
    }
    const std::vector<DailyBar> year
        = SampleUniverse::instance().dailyBars(commodity.symbol, today.addYears(-1), today);
    // Symbols ending in X are quoted in cents, so ZSUSX gets a USc/ unit, while currency still
    // says USD.
    const bool cents = commodity.symbol.endsWith(QLatin1Char('X'));
    row["category"] = jsonText(commodity.category);
    row["unit"]
        = jsonText((cents ? QStringLiteral("USc/") : QStringLiteral("USD/")) + commodity.unit);
    row["currency"] = "USD";
    row["exchange"] = commodity.category == QLatin1String("Agriculture") ? "CBOT"
        : commodity.category == QLatin1String("Softs")                   ? "ICE"
        : commodity.category == QLatin1String("Metals")                  ? "COMEX"
                                                                         : "NYMEX";
    row["trade_month"] = jsonText(today.addMonths(1).toString(QStringLiteral("MMM yyyy")));
    row["short_name"] = jsonText(commodity.name);
    row["price_avg_50"] = round4(averageClose(year, 50));
    row["price_avg_200"] = round4(averageClose(year, 200));
    return row;
}

Array benchmarkSeries(const QString &symbol, QDate today)
{
    Array points;
    for (const DailyBar &bar :
        SampleUniverse::instance().dailyBars(symbol, today.addYears(-1), today))
        points.push_back(Object {{"date", isoDate(bar.date)}, {"close", bar.close}});
    return points;
}

HttpResponse commoditiesAnswer(const HttpRequest &request, const QDateTime &now, QDate today)
{
    // Keyed by position in kComplexOrder, so walking the map yields the categories in that order;
    // a category without commodities gets no entry.
    std::map<int, Array> byComplex;
    for (const SampleInstrument &commodity : SampleUniverse::instance().commodities())
        byComplex[int(kComplexOrder.indexOf(commodity.category))].push_back(
            commodityQuote(commodity, now, today));
    Array categories;
    for (auto &[complex, quotes] : byComplex)
        categories.push_back(Object {
            {"name", jsonText(kComplexOrder.value(complex))}, {"commodities", std::move(quotes)}});
    Object answer {{"categories", std::move(categories)},
        {"as_of", now.toUTC().toString(Qt::ISODate).toStdString()}};
    const QString include = request.query().queryItemValue(QStringLiteral("include"));
    if (include == QLatin1String("series")) {
        Array benchmarks;
        for (const char *symbol : {"BZUSD", "GCUSD", "ZSUSX"})
            benchmarks.push_back(Object {{"symbol", symbol},
                {"series", benchmarkSeries(QString::fromLatin1(symbol), today)}});
        answer["benchmarks"] = std::move(benchmarks);
    } else if (!include.isEmpty()) {
        return badRequest(QStringLiteral("Only the series can be included."));
    }
    return HttpResponse::json(answer);
}

// Takes a copy because it sorts. An even count averages the middle two, so 1, 2, 4, 9 gives 3; no
// values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A year's closes as a level that starts at 100 on its first trading day.
std::vector<double> yearPath(const std::vector<DailyBar> &bars, int year)
{
    std::vector<double> path;
    double base = 0;
    for (const DailyBar &bar : bars) {
        if (bar.date.year() != year)
            continue;
        // Zero marks that the year's first bar has not been met yet; closes of 50 and 55 then
        // become 100 and 110.
        if (base == 0)
            base = bar.close;
        path.push_back(bar.close / base * 100);
    }
    return path;
}

// Monthly returns of the last fifteen whole years and this year's path against the average.
// Sugar has too short a history; cocoa has none.
HttpResponse seasonalityOf(const SampleInstrument &commodity, QDate today)
{
    if (commodity.symbol == QLatin1String("CCUSD"))
        return notFound(QStringLiteral("No seasonality for this contract."));
    const int lastYear = today.year() - 1;
    const int firstYear = lastYear - kSeasonalYears + 1;
    Object answer {{"symbol", jsonText(commodity.symbol)},
        {"available", commodity.symbol != QLatin1String("SBUSX")},
        {"basis", "front-month continuous price"},
        {"basis_note",
            "Computed from the front-month continuous price. Rolls from one expiry to the next "
            "add jumps that are not price moves."}};
    if (!answer.at("available").as_bool())
        return HttpResponse::json(answer);

    const std::vector<DailyBar> bars
        = SampleUniverse::instance().dailyBars(commodity.symbol, QDate(firstYear, 1, 1), today);
    std::map<std::pair<int, int>, std::pair<double, double>> firstLast;
    for (const DailyBar &bar : bars) {
        if (bar.date.year() > lastYear)
            continue;
        // The first bar of a month sets both closes and later ones move only the last, so the bars
        // must be in date order. Closes of 100, 103 and 105 give a 5% return; the step from the
        // previous month's last close is not counted.
        auto [entry, fresh] = firstLast.try_emplace(
            {bar.date.year(), bar.date.month()}, std::pair {bar.close, bar.close});
        if (!fresh)
            entry->second.second = bar.close;
    }
    std::vector<double> returns[12];
    for (const auto &[key, range] : firstLast)
        returns[key.second - 1].push_back((range.second / range.first - 1) * 100);
    Array months;
    for (int month = 0; month < 12; ++month) {
        const std::vector<double> &values = returns[month];
        double sum = 0;
        int ups = 0;
        for (const double value : values) {
            sum += value;
            ups += value > 0 ? 1 : 0;
        }
        // At least 1, so a month without data gives 0 rather than a division by zero.
        const double count = std::max<double>(1, double(values.size()));
        months.push_back(Object {{"month", month + 1},
            {"label", jsonText(QLocale::c().monthName(month + 1, QLocale::ShortFormat))},
            {"mean_return_pct", round4(sum / count)}, {"median_return_pct", round4(median(values))},
            {"up_share", round4(ups / count)}, {"years", values.size()}});
    }

    std::vector<double> average(kTradingYear, 0);
    for (int year = firstYear; year <= lastYear; ++year) {
        const std::vector<double> path = yearPath(bars, year);
        // A year with fewer bars repeats its last level up to day 252, and a year without bars
        // counts as a flat 100. Each of the fifteen years therefore adds to each day, which is
        // what lets the sums be divided by kSeasonalYears.
        for (int i = 0; i < kTradingYear; ++i)
            average[std::size_t(i)]
                += path.empty() ? 100 : path[std::min(std::size_t(i), path.size() - 1)];
    }
    Array averagePath;
    for (double &level : average)
        averagePath.push_back(round4(level / kSeasonalYears));
    Array currentPath;
    const std::vector<double> current = yearPath(bars, today.year());
    for (const double level : current)
        currentPath.push_back(round4(level));
    answer["first_year"] = firstYear;
    answer["last_year"] = lastYear;
    answer["year_count"] = kSeasonalYears;
    answer["current_year"] = today.year();
    answer["months"] = std::move(months);
    if (!current.empty()) {
        // Picks the same trading day in both paths: after 30 days this is index 29, capped at the
        // end of the average path. The average vector still holds sums, hence the division below.
        const std::size_t reached = std::min(current.size(), average.size()) - 1;
        answer["current_ytd_pct"] = round4(current.back() - 100);
        answer["average_ytd_pct"] = round4(average[reached] / kSeasonalYears - 100);
    }
    answer["average_path"] = std::move(averagePath);
    answer["current_path"] = std::move(currentPath);
    return HttpResponse::json(answer);
}

// Weekly managed-money positioning of the last three years, reported on Tuesdays and released
// the Friday after; the latest report is the last one released by today.
HttpResponse positioningOf(const SampleInstrument &commodity, QDate today)
{
    // Three days back from a Friday is that week's Tuesday, whose report is out. From a Thursday
    // it is Monday, and the loop steps back to the Tuesday before.
    QDate report = today.addDays(-3);
    while (report.dayOfWeek() != Qt::Tuesday)
        report = report.addDays(-1);
    const double openInterest = std::round(
        SampleUniverse::instance().quote(commodity.symbol, today).value_or(SampleQuote {}).volume
        * 4);
    std::vector<double> nets;
    Array series;
    for (int week = kPositioningWeeks - 1; week >= 0; --week) {
        const QDate day = report.addDays(-7 * week);
        // The phase follows the report's own day, not the loop index, so a given Tuesday keeps its
        // place on the curve as today advances. One full swing takes 2 * pi * 9, about 57 weeks.
        const double wave
            = std::sin((day.toJulianDay() / 7.0) / 9.0 + 11 * spread(commodity.symbol));
        const double noise = spread(commodity.symbol + day.toString(Qt::ISODate)) - 0.5;
        const double net = std::round(openInterest * (0.18 * wave + 0.06 * noise));
        nets.push_back(net);
        if (week < kChartWeeks)
            series.push_back(Object {{"date", isoDate(day)}, {"net", net}});
    }
    const double net = nets.back();
    // Long minus short must equal net, and neither side may fall below the 22% base. With open
    // interest 1000, a net of 150 gives 370 long and 220 short; a net of -100 gives 220 long and
    // 320 short.
    const double longs = std::round(openInterest * 0.22 + std::max(0.0, net));
    const double shorts = longs - net;
    // The latest week is not below itself, so at most 155 of the 156 weeks count; dividing by 155
    // lets the percentile reach 100.
    const auto below = std::count_if(nets.begin(), nets.end(), [net](double x) { return x < net; });
    return HttpResponse::json(Object {{"symbol", jsonText(commodity.symbol)},
        {"market",
            jsonText(commodity.name.toUpper() + QStringLiteral(" - ")
                + (commodity.category == QLatin1String("Agriculture")
                        ? QStringLiteral("CHICAGO BOARD OF TRADE")
                        : QStringLiteral("NEW YORK MERCANTILE EXCHANGE")))},
        {"report_date", isoDate(report)},
        {"released_at",
            QDateTime(report.addDays(3), QTime(19, 30), Qt::UTC)
                .toString(Qt::ISODate)
                .toStdString()},
        {"open_interest", openInterest}, {"managed_money_long", longs},
        {"managed_money_short", shorts}, {"managed_money_net", net},
        {"managed_money_net_change", net - nets[nets.size() - 2]},
        {"managed_money_net_pct_oi", round4(net / openInterest * 100)},
        {"managed_money_net_percentile", round4(100.0 * double(below) / double(nets.size() - 1))},
        {"producer_merchant_net", std::round(-net * 0.7)},
        {"swap_dealer_net", std::round(-net * 0.25)}, {"series", std::move(series)},
        {"source", "CFTC Commitments of Traders"}, {"report", "Disaggregated, futures only"}});
}

} // namespace

// The handlers hold a reference to the clock, so it must live as long as the routes do. They read
// it on each request, so a change of time shows in the next answer.
void installCommodityRoutes(SampleBackend &backend)
{
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(
            backend, SampleBackend::Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    get("/api/v1/commodities", [&clock](const HttpRequest &request) {
        return withEtag(request, commoditiesAnswer(request, clock.now(), clock.day()));
    });
    get("/api/v1/commodities/{symbol}", [&clock](const HttpRequest &request) {
        const SampleInstrument *found = commodityOf(request);
        return found ? HttpResponse::json(commodityQuote(*found, clock.now(), clock.day()))
                     : unknownSymbol();
    });
    get("/api/v1/commodities/{symbol}/seasonality", [&clock](const HttpRequest &request) {
        const SampleInstrument *found = commodityOf(request);
        return found ? seasonalityOf(*found, clock.day()) : unknownSymbol();
    });
    get("/api/v1/commodities/{symbol}/cot", [&clock](const HttpRequest &request) {
        const SampleInstrument *found = commodityOf(request);
        return found ? positioningOf(*found, clock.day()) : unknownSymbol();
    });
}

// Turns comma-separated names into injected faults and returns false at the first unknown one.
// Empty parts are skipped, so an empty string injects nothing and returns true.
bool injectCommodityFaults(SampleBackend &backend, const QString &names)
{
    std::vector<std::pair<QString, Fault>> faults;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("snapshot"))
            faults.push_back({QStringLiteral("/api/v1/commodities"), Fault {}});
        else if (name == QLatin1String("detail-404"))
            faults.push_back({QStringLiteral("/api/v1/commodities/{symbol}"),
                Fault {.status = 404,
                    .code = QStringLiteral("not_found"),
                    .sentence = QStringLiteral("We could not find that symbol.")}});
        else if (name == QLatin1String("cot-500"))
            faults.push_back({QStringLiteral("/api/v1/commodities/{symbol}/cot"), Fault {}});
        else if (name == QLatin1String("slow-detail"))
            faults.push_back({QStringLiteral("/api/v1/commodities/{symbol}"),
                Fault {.kind = Fault::Kind::Delay, .delayMs = 4000}});
        else
            return false;
    }
    // Injected once the whole list has been understood, so "snapshot,bogus" returns false with
    // nothing applied.
    for (const auto &[pattern, fault] : faults)
        backend.injectFault(pattern, fault);
    return true;
}

} // namespace orvex::sample
