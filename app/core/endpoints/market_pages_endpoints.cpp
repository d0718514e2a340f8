/*
 * Serves the market pages by turning each call into one GET through OrvexApi. Most wrappers return
 * the client's task untouched, so the caller gets raw JSON and the client's failures. Index
 * history and the guru calls instead await a shared answer and parse it into models. Only index
 * history hides failures; the guru calls let request and parse errors through.
 */
#include "app/core/endpoints/market_pages_endpoints.h"

#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/endpoints/price_series.h"
#include "app/core/json_read.h"

namespace orvex::endpoints {

namespace {

using Answer = boost::json::object;

// Throws like any other request; marketIndexHistory adds the fallback around it.
QCoro::Task<QList<PricePoint>> readIndexHistory(OrvexApi &api, QString path, QueryItems query)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, std::move(path), {.query = std::move(query)});
    // The loop works through pointers to the elements, so this handle stays in scope until the
    // points are built.
    const JsonAnswer answer = co_await std::move(loading);
    QList<PricePoint> points;
    for (const json::Object *element : json::objects(*answer, "data")) {
        const std::optional<QString> date = json::text(*element, "date");
        const std::optional<double> close = json::number(*element, "close");
        // A point needs both a date and a close, otherwise it is skipped and the rest are kept.
        // Volume is optional and may be absent from a kept point.
        if (date && close)
            points.append(PricePoint(*date, *close, json::number(*element, "volume")));
    }
    co_return sortedByDate(std::move(points));
}

// The list under "data"; missing reads as empty, any other value fails.
const json::Array &dataList(const Answer &answer)
{
    // Static because the function returns a reference, which must stay valid after the call. For
    // the same reason `answer` has to outlive the returned list.
    static const json::Array none;
    const json::Value *data = json::find(answer, "data");
    if (!data)
        return none;
    if (!data->is_array())
        throw json::JsonTypeError("data", "a list");
    return data->get_array();
}

} // namespace

QCoro::Task<Answer> movers(OrvexApi &api, bool background)
{
    return api.get(QStringLiteral("/api/v1/movers"), {.background = background});
}

QCoro::Task<JsonResponse> moversUnlessSame(OrvexApi &api, QByteArray lastText)
{
    // Goes through sendRequest rather than get, because the result is a JsonResponse and not just
    // the parsed object.
    return api.sendRequest(
        HttpMethod::Get, QStringLiteral("/api/v1/movers"), {.unlessBody = std::move(lastText)});
}

QCoro::Task<Answer> marketIndices(OrvexApi &api, bool background)
{
    return api.get(QStringLiteral("/api/v1/market-indices"), {.background = background});
}

QCoro::Task<QList<PricePoint>> marketIndexHistory(
    OrvexApi &api, QString symbol, QString from, QString to)
{
    // The reader's exceptions surface when orFallback awaits its task, and become an empty list
    // there. A caller therefore cannot tell a failed call from a history without points.
    return orFallback(readIndexHistory(api, apiPath(u"/api/v1/market/index/{}/history", {symbol}),
                          {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}}),
        QList<PricePoint> {});
}

QCoro::Task<Answer> commodities(OrvexApi &api, CommoditiesOptions options)
{
    QueryItems query;
    if (options.includeSeries)
        query.append({QStringLiteral("include"), QStringLiteral("series")});
    return api.get(QStringLiteral("/api/v1/commodities"),
        {.query = std::move(query), .background = options.background});
}

QCoro::Task<Answer> commodityDetail(OrvexApi &api, QString symbol)
{
    return api.get(apiPath(u"/api/v1/commodities/{}", {symbol}));
}

QCoro::Task<Answer> commoditySeasonality(OrvexApi &api, QString symbol)
{
    return api.get(apiPath(u"/api/v1/commodities/{}/seasonality", {symbol}));
}

QCoro::Task<Answer> commodityCot(OrvexApi &api, QString symbol)
{
    return api.get(apiPath(u"/api/v1/commodities/{}/cot", {symbol}));
}

QCoro::Task<Answer> fundOverview(OrvexApi &api, QString symbol)
{
    return api.get(apiPath(u"/api/v1/fund/{}", {symbol}));
}

QCoro::Task<Answer> fundHoldings(OrvexApi &api, QString symbol, int offset)
{
    // The page size is fixed, so a caller pages with offsets 0, 10, 20.
    return api.get(apiPath(u"/api/v1/fund/{}/holdings", {symbol}),
        {.query = {{QStringLiteral("offset"), QString::number(offset)},
             {QStringLiteral("limit"), QStringLiteral("10")}}});
}

QCoro::Task<QList<Guru>> gurus(OrvexApi &api)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, QStringLiteral("/api/v1/gurus"));
    const JsonAnswer answer = co_await std::move(loading);
    QList<Guru> list;
    for (const json::Value &element : dataList(*answer)) {
        // One entry of the wrong type fails the whole list, unlike the index history, which skips
        // incomplete points.
        if (!element.is_object())
            throw json::JsonTypeError("data", "a list of objects");
        list.append(Guru::fromJson(element.get_object()));
    }
    co_return list;
}

QCoro::Task<Guru> guruDetail(OrvexApi &api, QString slug)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, apiPath(u"/api/v1/gurus/{}/page", {slug}));
    const JsonAnswer answer = co_await std::move(loading);
    co_return Guru::fromJson(*answer);
}

QCoro::Task<ConsensusPayload> guruConsensus(OrvexApi &api)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, QStringLiteral("/api/v1/gurus/consensus"));
    const JsonAnswer answer = co_await std::move(loading);
    co_return ConsensusPayload::fromJson(*answer);
}

} // namespace orvex::endpoints
