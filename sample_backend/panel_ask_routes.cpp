#include "sample_backend/panel_ask_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <memory>

namespace orvex::sample {

namespace {

boost::json::array sampleTurns()
{
    return {
        {{"id", "turn-1"}, {"status", "completed"}, {"question", "What moved the sector today?"},
            {"answer", "Chip makers led after strong orders from cloud customers."}},
        {{"id", "turn-2"}, {"status", "running"}, {"question", "Which holdings report next?"},
            {"answer", ""}},
    };
}

} // namespace

void installPanelAskRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleAccounts &accounts = SampleAccounts::of(backend);
    // Threads by "tab/widget", created on first sight.
    auto threads = std::make_shared<QHash<QString, boost::json::array>>();
    const auto thread = [threads](const HttpRequest &request) -> boost::json::array & {
        const QString key = request.params.value(QStringLiteral("tab_id")) + u'/'
            + request.params.value(QStringLiteral("widget_id"));
        if (!threads->contains(key))
            threads->insert(key, sampleTurns());
        return (*threads)[key];
    };
    const QString ask = QStringLiteral("/api/v1/panels/tabs/{tab_id}/widgets/{widget_id}/ask");
    backend.route(Method::Get, ask, [&accounts, thread](const HttpRequest &request) {
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        return HttpResponse::json(boost::json::object {
            {"tab_id", request.params.value(QStringLiteral("tab_id")).toStdString()},
            {"widget_id", request.params.value(QStringLiteral("widget_id")).toStdString()},
            {"turns", thread(request)}});
    });
    backend.route(Method::Post, ask + QStringLiteral("/turns/{turn_id}/cancel"),
        [&accounts, thread](const HttpRequest &request) {
            if (auto refusal = accounts.requireSession(request))
                return *refusal;
            const std::string turnId
                = request.params.value(QStringLiteral("turn_id")).toStdString();
            for (boost::json::value &turn : thread(request)) {
                boost::json::object &fields = turn.as_object();
                if (fields.at("id").as_string() != turnId)
                    continue;
                if (fields.at("status") == "running")
                    fields["status"] = "cancelled";
                return HttpResponse::json(
                    boost::json::object {{"turn_id", turnId}, {"status", fields.at("status")}});
            }
            return HttpResponse::error(
                404, QStringLiteral("This turn does not exist."), QStringLiteral("not_found"));
        });
}

} // namespace orvex::sample
