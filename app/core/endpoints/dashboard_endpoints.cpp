#include "app/core/endpoints/dashboard_endpoints.h"

#include "app/core/json_read.h"

namespace orvex::endpoints {

QCoro::Task<boost::json::object> dashboard(OrvexApi &api)
{
    auto call = api.request(QStringLiteral("GET"), QStringLiteral("/api/v1/dashboard"));
    co_return co_await call;
}

QCoro::Task<boost::json::object> dismissDashboardCard(OrvexApi &api, QString cardId)
{
    RequestOptions options;
    options.body = boost::json::object {{"card_id", json::toStdString(cardId)}};
    auto call = api.request(
        QStringLiteral("POST"), QStringLiteral("/api/v1/dashboard/dismiss"), std::move(options));
    co_return co_await call;
}

} // namespace orvex::endpoints
