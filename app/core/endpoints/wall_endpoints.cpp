/*
 * Each call is one GET whose JSON object goes back to the caller unparsed; a thrown failure passes
 * through, and the day request adds the date text and the decimal offset.
 */
#include "app/core/endpoints/wall_endpoints.h"

namespace orvex::endpoints {

QCoro::Task<boost::json::object> orvexWall(OrvexApi &api)
{
    auto call = api.get(QStringLiteral("/api/v1/orvexwall/wall"), {.background = true});
    co_return co_await call;
}

QCoro::Task<boost::json::object> orvexWallEarningsDay(OrvexApi &api, QString date, qint64 offset)
{
    auto call = api.get(QStringLiteral("/api/v1/orvexwall/earnings/day"),
        {.query
            = {{QStringLiteral("date"), date}, {QStringLiteral("offset"), QString::number(offset)}},
            .background = true});
    co_return co_await call;
}

} // namespace orvex::endpoints
