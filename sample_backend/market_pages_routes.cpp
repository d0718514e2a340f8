#include "sample_backend/market_pages_routes.h"

#include "sample_backend/cache_routes.h"
#include "sample_backend/fund_routes.h"
#include "sample_backend/guru_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_market_data.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kMoversPerList = 5;

Array closes(const std::vector<DailyBar> &bars, std::size_t every = 1)
{
    Array points;
    for (std::size_t i = bars.size() % every; i < bars.size(); i += every)
        points.push_back(Object {{"date", isoDate(bars[i].date)}, {"close", bars[i].close}});
    return points;
}

double averageClose(const std::vector<DailyBar> &bars, std::size_t days)
{
    const std::size_t count = std::min(days, bars.size());
    double sum = 0;
    for (std::size_t i = bars.size() - count; i < bars.size(); ++i)
        sum += bars[i].close;
    return count ? sum / count : 0;
}

Object moverRow(const SampleCompany &company, QDate day)
{
    Object row = *quoteJson(company.symbol, day);
    row.erase("previous_close");
    return row;
}

HttpResponse moversAnswer(const QDateTime &now, QDate day)
{
    std::vector<Object> rows;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        rows.push_back(moverRow(company, day));
    const auto figure
        = [](const Object &row, const char *key) { return row.at(key).to_number<double>(); };
    const auto top = [&](auto better, auto keep) {
        std::vector<Object> sorted;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(sorted), keep);
        std::stable_sort(sorted.begin(), sorted.end(), better);
        Array list;
        for (std::size_t i = 0; i < sorted.size() && i < std::size_t(kMoversPerList); ++i)
            list.push_back(sorted[i]);
        return list;
    };
    const auto change = [&](const Object &row) { return figure(row, "change_percent"); };
    return HttpResponse::json(
        Object {{"gainers",
                    top([&](const Object &a, const Object &b) { return change(a) > change(b); },
                        [&](const Object &row) { return change(row) > 0; })},
            {"losers",
                top([&](const Object &a, const Object &b) { return change(a) < change(b); },
                    [&](const Object &row) { return change(row) < 0; })},
            {"most_active",
                top([&](const Object &a,
                        const Object &b) { return figure(a, "volume") > figure(b, "volume"); },
                    [](const Object &) { return true; })},
            {"last_updated", now.toString(Qt::ISODate).toStdString()}, {"min_market_cap", 2e9},
            {"expanded_sections", Array {}}, {"has_saved_expanded_state", false},
            {"can_persist_expanded_state", true}});
}

Object indexQuote(const SampleInstrument &index, QDate today)
{
    Object row = *quoteJson(index.symbol, today);
    const std::vector<DailyBar> year
        = SampleUniverse::instance().dailyBars(index.symbol, today.addYears(-1), today);
    row["avg_50"] = averageClose(year, 50);
    row["avg_200"] = averageClose(year, 200);
    const std::vector<DailyBar> month(
        year.end() - std::min<std::ptrdiff_t>(year.size(), 21), year.end());
    row["sparkline"] = closes(month);
    row["sparkline_1m"] = closes(month);
    row["sparkline_1y"] = closes(year, 5);
    return row;
}

const QHash<QString, QString> &categoryNames()
{
    static const QHash<QString, QString> names {{QStringLiteral("us"), QStringLiteral("US")},
        {QStringLiteral("global"), QStringLiteral("Global")},
        {QStringLiteral("metals"), QStringLiteral("Metals")},
        {QStringLiteral("energy"), QStringLiteral("Energy")},
        {QStringLiteral("agriculture"), QStringLiteral("Agriculture")}};
    return names;
}

// The instruments grouped by category in the order the categories first appear.
template<typename Row>
Array grouped(const std::vector<SampleInstrument> &instruments, const char *listKey, Row row)
{
    Array categories;
    QStringList order;
    QHash<QString, Array> rows;
    for (const SampleInstrument &instrument : instruments) {
        if (!rows.contains(instrument.category))
            order.append(instrument.category);
        rows[instrument.category].push_back(row(instrument));
    }
    for (const QString &category : order)
        categories.push_back(Object {{"name", jsonText(categoryNames().value(category, category))},
            {listKey, rows.value(category)}});
    return categories;
}

HttpResponse marketIndicesAnswer(const HttpRequest &request, QDate day)
{
    const auto row = [day](const SampleInstrument &index) { return indexQuote(index, day); };
    return withEtag(request,
        HttpResponse::json(
            Object {{"categories", grouped(SampleUniverse::instance().indices(), "indices", row)},
                {"as_of", isoDate(day)}}));
}

// The price chart asks for the two market benchmarks by their usual codes; the sample
// universe's broad and technology indices stand in for them.
QString benchmarkIndex(const QString &symbol)
{
    if (symbol == QLatin1String("^GSPC"))
        return QStringLiteral("^OX500");
    if (symbol == QLatin1String("^IXIC"))
        return QStringLiteral("^OXTEC");
    return symbol;
}

HttpResponse indexHistory(const HttpRequest &request, QDate day)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const SampleInstrument *index
        = universe.instrument(benchmarkIndex(request.params.value(QStringLiteral("symbol"))));
    if (!index || !index->symbol.startsWith(QLatin1Char('^')))
        return notFound(QStringLiteral("We could not find that index."));
    const std::optional<QDate> from = dateItem(request, QStringLiteral("from"));
    const std::optional<QDate> to = dateItem(request, QStringLiteral("to"));
    if (!from || !to || *from > *to)
        return badRequest(QStringLiteral("Give from and to as YYYY-MM-DD, the start first."));
    Array points;
    for (const DailyBar &bar : universe.dailyBars(index->symbol, *from, std::min(*to, day)))
        points.push_back(
            Object {{"date", isoDate(bar.date)}, {"close", bar.close}, {"volume", bar.volume}});
    return HttpResponse::json(
        Object {{"symbol", jsonText(index->symbol)}, {"data", std::move(points)}});
}

const SampleInstrument *commodityOf(const HttpRequest &request)
{
    const SampleInstrument *instrument
        = SampleUniverse::instance().instrument(request.params.value(QStringLiteral("symbol")));
    return instrument && !instrument->symbol.startsWith(QLatin1Char('^')) ? instrument : nullptr;
}

Object commodityQuote(const SampleInstrument &commodity, QDate today)
{
    Object row = *quoteJson(commodity.symbol, today);
    const std::vector<DailyBar> year
        = SampleUniverse::instance().dailyBars(commodity.symbol, today.addYears(-1), today);
    row["category"] = jsonText(commodity.category);
    row["unit"] = jsonText(commodity.unit);
    row["currency"] = "USD";
    row["exchange"] = commodity.category == QLatin1String("agriculture") ? "CBOT" : "NYMEX";
    row["trade_month"] = jsonText(today.addMonths(1).toString(QStringLiteral("MMM yyyy")));
    row["short_name"] = jsonText(commodity.name);
    row["price_avg_50"] = averageClose(year, 50);
    row["price_avg_200"] = averageClose(year, 200);
    return row;
}

HttpResponse commoditiesAnswer(const HttpRequest &request, const QDateTime &now, QDate today)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const auto row
        = [today](const SampleInstrument &commodity) { return commodityQuote(commodity, today); };
    Object answer {{"categories", grouped(universe.commodities(), "commodities", row)},
        {"as_of", now.toString(Qt::ISODate).toStdString()}};
    const QString include = request.query().queryItemValue(QStringLiteral("include"));
    if (include == QLatin1String("series")) {
        Array benchmarks;
        QStringList seen;
        for (const SampleInstrument &commodity : universe.commodities()) {
            if (seen.contains(commodity.category))
                continue;
            seen.append(commodity.category);
            benchmarks.push_back(Object {{"symbol", jsonText(commodity.symbol)},
                {"series",
                    closes(universe.dailyBars(commodity.symbol, today.addYears(-1), today), 5)}});
        }
        answer["benchmarks"] = std::move(benchmarks);
    } else if (!include.isEmpty()) {
        return badRequest(QStringLiteral("Only the series can be included."));
    }
    return HttpResponse::json(answer);
}

// Average monthly returns over the whole series.
HttpResponse seasonalityOf(const SampleInstrument &commodity, QDate today)
{
    const std::vector<DailyBar> bars
        = SampleUniverse::instance().dailyBars(commodity.symbol, QDate(2010, 1, 1), today);
    std::map<std::pair<int, int>, std::pair<double, double>> months; // first and last close
    for (const DailyBar &bar : bars) {
        auto [entry, fresh] = months.try_emplace(
            {bar.date.year(), bar.date.month()}, std::pair {bar.close, bar.close});
        if (!fresh)
            entry->second.second = bar.close;
    }
    double sums[12] = {};
    int counts[12] = {}, positives[12] = {};
    for (const auto &[key, range] : months) {
        const double change = (range.second / range.first - 1) * 100;
        sums[key.second - 1] += change;
        counts[key.second - 1] += 1;
        positives[key.second - 1] += change > 0 ? 1 : 0;
    }
    Array rows;
    for (int month = 0; month < 12; ++month)
        rows.push_back(Object {{"month", month + 1},
            {"average_return_pct", counts[month] ? sums[month] / counts[month] : 0.0},
            {"positive_years", positives[month]}, {"total_years", counts[month]}});
    return HttpResponse::json(Object {
        {"symbol", jsonText(commodity.symbol)}, {"since", 2010}, {"months", std::move(rows)}});
}

// Weekly positioning reports (Tuesdays) of the last twelve weeks.
HttpResponse cotOf(const SampleInstrument &commodity, QDate today)
{
    Array reports;
    QDate tuesday = today;
    while (tuesday.dayOfWeek() != 2)
        tuesday = tuesday.addDays(-1);
    const double base
        = SampleUniverse::instance().quote(commodity.symbol, today).value_or(SampleQuote {}).volume
        * 3;
    for (int week = 11; week >= 0; --week) {
        const QDate day = tuesday.addDays(-7 * week);
        const double lean = spread(commodity.symbol + day.toString(Qt::ISODate)) - 0.5;
        const double longs = std::round(base * (0.3 + 0.1 * lean));
        const double shorts = std::round(base * (0.3 - 0.1 * lean));
        reports.push_back(Object {{"date", isoDate(day)}, {"open_interest", std::round(base)},
            {"noncommercial_long", longs}, {"noncommercial_short", shorts},
            {"commercial_long", shorts}, {"commercial_short", longs},
            {"net_noncommercial", longs - shorts}});
    }
    return HttpResponse::json(
        Object {{"symbol", jsonText(commodity.symbol)}, {"reports", std::move(reports)}});
}

} // namespace

void installMarketPagesRoutes(SampleBackend &backend)
{
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    const auto commodity = [&clock](HttpResponse (*answer)(
                               const SampleInstrument &, QDate)) -> SampleBackend::Handler {
        return [answer, &clock](const HttpRequest &request) {
            const SampleInstrument *found = commodityOf(request);
            return found ? answer(*found, clock.day()) : unknownSymbol();
        };
    };
    get("/api/v1/movers", [&clock](const HttpRequest &request) {
        return withEtag(request, moversAnswer(clock.now(), clock.day()));
    });
    get("/api/v1/market-indices",
        [&clock](const HttpRequest &request) { return marketIndicesAnswer(request, clock.day()); });
    get("/api/v1/market/index/{symbol}/history",
        [&clock](const HttpRequest &request) { return indexHistory(request, clock.day()); });
    get("/api/v1/commodities", [&clock](const HttpRequest &request) {
        return withEtag(request, commoditiesAnswer(request, clock.now(), clock.day()));
    });
    get("/api/v1/commodities/{symbol}", commodity([](const SampleInstrument &found, QDate day) {
        return HttpResponse::json(commodityQuote(found, day));
    }));
    get("/api/v1/commodities/{symbol}/seasonality", commodity(seasonalityOf));
    get("/api/v1/commodities/{symbol}/cot", commodity(cotOf));
    installFundRoutes(backend);
    installGuruRoutes(backend);
}

} // namespace orvex::sample
