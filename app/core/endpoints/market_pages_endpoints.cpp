#include "app/core/endpoints/market_pages_endpoints.h"

#include "app/core/endpoints/endpoint_call.h"
#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/endpoints/price_series.h"
#include "app/core/json_read.h"

namespace orvex::endpoints {

namespace {

using namespace page_requests;

using Answer = boost::json::object;

QCoro::Task<QList<PricePoint>> readIndexHistory(OrvexApi &api, QString path, QueryItems query)
{
    QCoro::Task<Answer> loading = get(api, std::move(path), std::move(query));
    const Answer answer = co_await std::move(loading);
    QList<PricePoint> points;
    for (const json::Object *element : json::objects(answer, "data")) {
        const std::optional<QString> date = json::text(*element, "date");
        const std::optional<double> close = json::number(*element, "close");
        if (date && close)
            points.append(PricePoint(*date, *close, json::number(*element, "volume")));
    }
    co_return sortedByDate(std::move(points));
}

// The list under "data"; missing reads as empty, any other value fails.
const json::Array &dataList(const Answer &answer)
{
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
    return get(api, QStringLiteral("/api/v1/movers"), {}, background);
}

QCoro::Task<Answer> marketIndices(OrvexApi &api, bool background)
{
    return get(api, QStringLiteral("/api/v1/market-indices"), {}, background);
}

QCoro::Task<QList<PricePoint>> marketIndexHistory(
    OrvexApi &api, QString symbol, QString from, QString to)
{
    return orFallback(readIndexHistory(api,
                          QStringLiteral("/api/v1/market/index/%1/history").arg(segment(symbol)),
                          {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}}),
        QList<PricePoint> {});
}

QCoro::Task<Answer> commodities(OrvexApi &api, CommoditiesOptions options)
{
    QueryItems query;
    if (options.includeSeries)
        query.append({QStringLiteral("include"), QStringLiteral("series")});
    return get(api, QStringLiteral("/api/v1/commodities"), std::move(query), options.background);
}

QCoro::Task<Answer> commodityDetail(OrvexApi &api, QString symbol)
{
    return get(api, QStringLiteral("/api/v1/commodities/") + segment(symbol));
}

QCoro::Task<Answer> commoditySeasonality(OrvexApi &api, QString symbol)
{
    return get(api, QStringLiteral("/api/v1/commodities/%1/seasonality").arg(segment(symbol)));
}

QCoro::Task<Answer> commodityCot(OrvexApi &api, QString symbol)
{
    return get(api, QStringLiteral("/api/v1/commodities/%1/cot").arg(segment(symbol)));
}

QCoro::Task<Answer> fundOverview(OrvexApi &api, QString symbol)
{
    return get(api, QStringLiteral("/api/v1/fund/") + segment(symbol));
}

QCoro::Task<Answer> fundHoldings(OrvexApi &api, QString symbol, int offset)
{
    return get(api, QStringLiteral("/api/v1/fund/%1/holdings").arg(segment(symbol)),
        {{QStringLiteral("offset"), QString::number(offset)},
            {QStringLiteral("limit"), QStringLiteral("10")}});
}

QCoro::Task<QList<Guru>> gurus(OrvexApi &api)
{
    QCoro::Task<Answer> loading = get(api, QStringLiteral("/api/v1/gurus"));
    const Answer answer = co_await std::move(loading);
    QList<Guru> list;
    for (const json::Value &element : dataList(answer)) {
        if (!element.is_object())
            throw json::JsonTypeError("data", "a list of objects");
        list.append(Guru::fromJson(element.get_object()));
    }
    co_return list;
}

QCoro::Task<Guru> guruDetail(OrvexApi &api, QString slug)
{
    QCoro::Task<Answer> loading
        = get(api, QStringLiteral("/api/v1/gurus/%1/page").arg(segment(slug)));
    const Answer answer = co_await std::move(loading);
    co_return Guru::fromJson(answer);
}

QCoro::Task<ConsensusPayload> guruConsensus(OrvexApi &api)
{
    QCoro::Task<Answer> loading = get(api, QStringLiteral("/api/v1/gurus/consensus"));
    const Answer answer = co_await std::move(loading);
    co_return ConsensusPayload::fromJson(answer);
}

} // namespace orvex::endpoints
