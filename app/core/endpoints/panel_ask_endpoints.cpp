/*
 * Reads a widget's ask resource with a GET and cancels one of its turns with a POST to a path
 * built below the same one.
 */
#include "app/core/endpoints/panel_ask_endpoints.h"

#include "app/core/api_failure.h"
#include "app/core/api_path.h"

namespace orvex::endpoints {

namespace {

QString askPath(const QString &tabId, const QString &widgetId)
{
    return apiPath(u"/api/v1/panels/tabs/{}/widgets/{}/ask", {tabId, widgetId});
}

} // namespace

QCoro::Task<boost::json::object> getPanelAsk(OrvexApi &api, QString tabId, QString widgetId)
{
    QCoro::Task<boost::json::object> asking = api.get(askPath(tabId, widgetId));
    co_return co_await std::move(asking);
}

QCoro::Task<> cancelPanelAsk(OrvexApi &api, QString tabId, QString widgetId, QString turnId)
{
    QCoro::Task<boost::json::object> asking
        = api.post(askPath(tabId, widgetId) + apiPath(u"/turns/{}/cancel", {turnId}),
            {.body = boost::json::object {}});
    const boost::json::object answer = co_await std::move(asking);
    const auto *status = answer.if_contains("status");
    // A missing status, a status that is not a string and any other text all end in the throw. The
    // type test has to come before get_string, which needs a string.
    if (!status || !status->is_string() || status->get_string() != "cancelled")
        throw ApiFailure(QStringLiteral("The server did not confirm research cancellation."));
}

} // namespace orvex::endpoints
