#include "sample_backend/market_pages_routes.h"

#include "sample_backend/account_routes.h"
#include "sample_backend/cache_routes.h"
#include "sample_backend/commodity_routes.h"
#include "sample_backend/guru_routes.h"
#include "sample_backend/index_board.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/movers_board.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/user_routes.h"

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

const QHash<QString, QString> &categoryNames()
{
    static const QHash<QString, QString> names {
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

    userRoute(backend, Method::Get, QStringLiteral("/api/v1/movers"),
        [&clock, &movers = SampleMovers::of(backend), &backend](
            const HttpRequest &request, const QString &user) {
            const std::optional<boost::json::value> saved
                = storedPreference(backend, user, "movers_expanded_sections");
            return withEtag(
                request, HttpResponse::json(movers.answer(clock.now(), clock.day(), saved)));
        });
    get("/api/v1/market-indices",
        [&clock, &board = SampleIndexBoard::of(backend)](const HttpRequest &request) {
            return withEtag(request, HttpResponse::json(board.answer(clock.now(), clock.day())));
        });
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
