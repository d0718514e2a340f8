#include "app/core/endpoints/panel_ask_endpoints.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/endpoint_rules.h"

namespace orvex::endpoints {

namespace {

QString askPath(const QString &tabId, const QString &widgetId)
{
    return QStringLiteral("/api/v1/panels/tabs/") + segment(tabId) + QStringLiteral("/widgets/")
        + segment(widgetId) + QStringLiteral("/ask");
}

} // namespace

QCoro::Task<boost::json::object> getPanelAsk(OrvexApi &api, QString tabId, QString widgetId)
{
    QCoro::Task<boost::json::object> asking
        = api.request(QStringLiteral("GET"), askPath(tabId, widgetId));
    co_return co_await std::move(asking);
}

QCoro::Task<> cancelPanelAsk(OrvexApi &api, QString tabId, QString widgetId, QString turnId)
{
    QCoro::Task<boost::json::object> asking = api.request(QStringLiteral("POST"),
        askPath(tabId, widgetId) + QStringLiteral("/turns/") + segment(turnId)
            + QStringLiteral("/cancel"),
        {.body = boost::json::object {}});
    const boost::json::object answer = co_await std::move(asking);
    const auto *status = answer.if_contains("status");
    if (!status || !status->is_string() || status->get_string() != "cancelled")
        throw ApiFailure(QStringLiteral("The server did not confirm research cancellation."));
}

} // namespace orvex::endpoints
