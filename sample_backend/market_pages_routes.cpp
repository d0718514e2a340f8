#include "sample_backend/market_pages_routes.h"

#include "sample_backend/cache_routes.h"
#include "sample_backend/commodity_routes.h"
#include "sample_backend/guru_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_market_data.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kMoversPerList = 5;
constexpr int kMaxHoldingsPage = 50;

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

HttpResponse fundOverviewOf(const SampleFund &fund, QDate day)
{
    Object answer {{"symbol", jsonText(fund.symbol)}, {"name", jsonText(fund.name)},
        {"issuer", jsonText(fund.issuer)}, {"expense_ratio", fund.expenseRatio},
        {"assets", fund.assets}, {"holdings_count", fund.holdings.size()}};
    if (const std::optional<Object> quote = quoteJson(fund.symbol, day)) {
        for (const char *key :
            {"price", "change", "change_percent", "volume", "year_high", "year_low"})
            answer[key] = quote->at(key);
    }
    QHash<QString, double> sectors;
    QStringList order;
    for (const SampleFund::Holding &holding : fund.holdings) {
        const SampleCompany *company = SampleUniverse::instance().company(holding.symbol);
        const QString sector = company ? company->sector : QStringLiteral("Other");
        if (!sectors.contains(sector))
            order.append(sector);
        sectors[sector] += holding.weight;
    }
    Array weights;
    for (const QString &sector : order)
        weights.push_back(Object {{"sector", jsonText(sector)}, {"weight", sectors.value(sector)}});
    answer["sector_weights"] = std::move(weights);
    return HttpResponse::json(answer);
}

HttpResponse fundHoldingsOf(const HttpRequest &request, const SampleFund &fund, QDate day)
{
    const QUrlQuery query = request.query();
    const std::optional<qint64> offset = wholeNumber(
        query.queryItemValue(QStringLiteral("offset")), 0, std::numeric_limits<qint64>::max());
    const std::optional<qint64> limit
        = wholeNumber(query.queryItemValue(QStringLiteral("limit")), 1, kMaxHoldingsPage);
    if (!offset || !limit)
        return badRequest(QStringLiteral("Give offset from 0 and limit from 1 to 50."));
    Array holdings;
    for (qint64 i = *offset; i < qint64(fund.holdings.size()) && i - *offset < *limit; ++i) {
        const SampleFund::Holding &holding = fund.holdings[std::size_t(i)];
        Object row {{"symbol", jsonText(holding.symbol)},
            {"name", jsonText(instrumentName(holding.symbol))}, {"weight", holding.weight},
            {"market_value", holding.weight * fund.assets}};
        if (const std::optional<Object> quote = quoteJson(holding.symbol, day)) {
            row["price"] = quote->at("price");
            row["change_percent"] = quote->at("change_percent");
        }
        holdings.push_back(std::move(row));
    }
    return HttpResponse::json(Object {{"symbol", jsonText(fund.symbol)}, {"offset", *offset},
        {"limit", *limit}, {"total", fund.holdings.size()}, {"holdings", std::move(holdings)}});
}

} // namespace

void installMarketPagesRoutes(SampleBackend &backend)
{
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    const auto fund =
        [&clock](std::function<HttpResponse(const HttpRequest &, const SampleFund &, QDate)> answer)
        -> SampleBackend::Handler {
        return [answer, &clock](const HttpRequest &request) {
            const SampleFund *found
                = SampleUniverse::instance().fund(request.params.value(QStringLiteral("symbol")));
            return found ? answer(request, *found, clock.day()) : unknownSymbol();
        };
    };

    get("/api/v1/movers", [&clock](const HttpRequest &request) {
        return withEtag(request, moversAnswer(clock.now(), clock.day()));
    });
    get("/api/v1/market-indices",
        [&clock](const HttpRequest &request) { return marketIndicesAnswer(request, clock.day()); });
    get("/api/v1/market/index/{symbol}/history",
        [&clock](const HttpRequest &request) { return indexHistory(request, clock.day()); });
    get("/api/v1/fund/{symbol}", fund([](const HttpRequest &, const SampleFund &found, QDate day) {
        return fundOverviewOf(found, day);
    }));
    get("/api/v1/fund/{symbol}/holdings", fund(fundHoldingsOf));
    installCommodityRoutes(backend);
    installGuruRoutes(backend);
}

} // namespace orvex::sample
