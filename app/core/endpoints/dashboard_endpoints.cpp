/*
 * Fetches the dashboard and posts card dismissals, handing back the server's JSON object unparsed;
 * a failed request reaches whoever awaits the task.
 */
#include "app/core/endpoints/dashboard_endpoints.h"

#include "app/core/json_read.h"

namespace orvex::endpoints {

QCoro::Task<boost::json::object> dashboard(OrvexApi &api)
{
    auto call = api.get(QStringLiteral("/api/v1/dashboard"));
    co_return co_await call;
}

QCoro::Task<boost::json::object> dismissDashboardCard(OrvexApi &api, QString cardId)
{
    auto call = api.post(QStringLiteral("/api/v1/dashboard/dismiss"),
        {.body = boost::json::object {{"card_id", json::toStdString(cardId)}}});
    co_return co_await call;
}

} // namespace orvex::endpoints
