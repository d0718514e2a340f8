#include "app/core/endpoints/wall_endpoints.h"

namespace orvex::endpoints {

QCoro::Task<boost::json::object> orvexWall(OrvexApi &api)
{
    RequestOptions options;
    options.background = true;
    auto call = api.request(
        QStringLiteral("GET"), QStringLiteral("/api/v1/orvexwall/wall"), std::move(options));
    co_return co_await call;
}

QCoro::Task<boost::json::object> orvexWallEarningsDay(OrvexApi &api, QString date, qint64 offset)
{
    RequestOptions options;
    options.query
        = {{QStringLiteral("date"), date}, {QStringLiteral("offset"), QString::number(offset)}};
    options.background = true;
    auto call = api.request(QStringLiteral("GET"), QStringLiteral("/api/v1/orvexwall/earnings/day"),
        std::move(options));
    co_return co_await call;
}

} // namespace orvex::endpoints
