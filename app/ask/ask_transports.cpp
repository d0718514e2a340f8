/*
 * Turns panel and checklist questions into a path and JSON body and hands them to createAskCall as
 * a lambda that opens the event stream. Each start first picks its own alternative out of the
 * AskRequest, then validates it, so a bad request raises before a call exists. The panel side can
 * also read back a turn the server reports as pending, or cancel one, under the same validation as
 * start. Both transports hold only a reference to the OrvexApi, which must outlive them.
 */
#include "app/ask/ask_transports.h"

#include "app/core/api_path.h"
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "app/core/json_read.h"

namespace orvex {

namespace {

// Compared with the size of the untrimmed message in UTF-16 units: 32,000 pass and 32,001 are
// refused.
constexpr qsizetype kChecklistQuestionLimit = 32000;

[[noreturn]] void refuseRequest(const QString &message)
{
    throw AskProtocolFailure(message);
}

QString panelAskPath(const PanelAskRequest &request)
{
    return apiPath(u"/api/v1/panels/tabs/{}/widgets/{}/ask", {request.tabId, request.widgetId});
}

} // namespace

void validatePanelAskRequest(const PanelAskRequest &request)
{
    validateAskId(request.tabId);
    validateAskId(request.widgetId);
    validateAskId(request.turnId);
    // An absent attempt passes, since it marks a new turn; a present one starts at 1, so 0 is
    // refused.
    if (request.message.trimmed().isEmpty()
        || (request.expectedAttempt && *request.expectedAttempt < 1))
        refuseRequest(
            QStringLiteral("A research request needs a question and valid retry attempt."));
}

void validateChecklistAskRequest(const ChecklistAskRequest &request)
{
    validateAskId(request.runId);
    validateAskId(request.turnId);
    if (request.message.trimmed().isEmpty() || request.message.size() > kChecklistQuestionLimit)
        refuseRequest(QStringLiteral("A checklist request needs a question."));
}

PanelAskTransport::PanelAskTransport(OrvexApi &api, AskKeepAwake keepAwake)
    : _api(api), _keepAwake(std::move(keepAwake))
{
}

AskCall PanelAskTransport::start(const AskRequest &request)
{
    const auto *panel = std::get_if<PanelAskRequest>(&request);
    if (!panel)
        refuseRequest(
            QStringLiteral("A research request needs a question and valid retry attempt."));
    validatePanelAskRequest(*panel);
    QString path = panelAskPath(*panel);
    boost::json::object body;
    // A retry of turn T with attempt 2 posts to a path ending in /turns/T/retry with
    // expected_attempt 2 and no turn_id; a new turn posts to /turns and carries its id in the
    // body.
    if (panel->expectedAttempt) {
        path += apiPath(u"/turns/{}/retry", {panel->turnId});
        body["expected_attempt"] = *panel->expectedAttempt;
    } else {
        path += QStringLiteral("/turns");
        body["turn_id"] = json::toStdString(panel->turnId);
    }
    body["message"] = json::toStdString(panel->message);
    body["use_current_panel"] = panel->useCurrentPanel;
    // The lambda captures this pointer and copies of path and body, not the transport, so the API
    // object must live as long as the lambda can run.
    OrvexApi *api = &_api;
    return createAskCall(
        [api, path, body = boost::json::value(std::move(body))] {
            return postEventStream(*api, path, body);
        },
        request, _keepAwake);
}

// As a coroutine it reports a failed check through the awaited task. The ids come by value because
// they are used again after the suspension.
QCoro::Task<std::optional<PanelAskRequest>> PanelAskTransport::pending(
    QString tabId, QString widgetId, bool useCurrentPanel)
{
    validateAskId(tabId);
    validateAskId(widgetId);
    QCoro::Task<boost::json::object> reading = endpoints::getPanelAsk(_api, tabId, widgetId);
    const boost::json::object state = co_await std::move(reading);
    const boost::json::value *turn = json::find(state, "turn");
    if (!turn)
        co_return std::nullopt;
    const boost::json::value *status
        = turn->is_object() ? turn->get_object().if_contains("status") : nullptr;
    if (!status || !status->is_string())
        refuseRequest(QStringLiteral("The research turn could not be read."));
    if (status->get_string() != "pending")
        co_return std::nullopt;
    const boost::json::value *id = turn->get_object().if_contains("id");
    const boost::json::value *question = turn->get_object().if_contains("question");
    if (!id || !id->is_string() || !question || !question->is_string())
        refuseRequest(QStringLiteral("The pending question could not be read."));
    // Without an expected attempt, passing this request to start takes the new-turn branch with
    // the id the server already gave the turn.
    PanelAskRequest request {std::move(tabId), std::move(widgetId),
        json::toQString(id->get_string()), json::toQString(question->get_string()), useCurrentPanel,
        std::nullopt};
    // Server data gets the same checks as user input, so a blank question raises instead of being
    // returned.
    validatePanelAskRequest(request);
    co_return request;
}

QCoro::Task<> PanelAskTransport::cancel(PanelAskRequest request)
{
    validatePanelAskRequest(request);
    QCoro::Task<> cancelling
        = endpoints::cancelPanelAsk(_api, request.tabId, request.widgetId, request.turnId);
    co_await std::move(cancelling);
}

ChecklistAskTransport::ChecklistAskTransport(OrvexApi &api, AskKeepAwake keepAwake)
    : _api(api), _keepAwake(std::move(keepAwake))
{
}

AskCall ChecklistAskTransport::start(const AskRequest &request)
{
    const auto *checklist = std::get_if<ChecklistAskRequest>(&request);
    if (!checklist)
        refuseRequest(QStringLiteral("A checklist request needs a question."));
    validateChecklistAskRequest(*checklist);
    const QString path = apiPath(u"/api/v1/checklists/runs/{}/turns", {checklist->runId});
    const boost::json::value body = boost::json::object {
        {"turn_id", json::toStdString(checklist->turnId)},
        {"message", json::toStdString(checklist->message)},
    };
    OrvexApi *api = &_api;
    return createAskCall(
        [api, path, body] { return postEventStream(*api, path, body); }, request, _keepAwake);
}

} // namespace orvex
