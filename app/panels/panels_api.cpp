/*
 * Sends the panels requests to the backend and turns the answers into records, or hands back the
 * raw object where the caller reads it. Plain reads go through readPanels, commands and undo
 * through sendCommand, which adds a timeout and reads the common command response. Each call is a
 * coroutine task, and its parameters are taken by value so that they survive suspension.
 * PanelsAlertsApi covers two alert reads on the same helper.
 */
#include "app/panels/panels_api.h"

#include "app/core/api_path.h"
#include "app/core/http_method.h"

namespace orvex {

using namespace panel_json;

namespace {

// Moves the answer into shared ownership, so that records made from it can point into the tree
// after the calling coroutine has ended.
ObjectRef shared(boost::json::object answer)
{
    return std::make_shared<const Object>(std::move(answer));
}

// Keeps order and duplicates; an empty list becomes an empty array. The texts are converted to
// UTF-8.
boost::json::array jsonTexts(const QStringList &texts)
{
    boost::json::array items;
    for (const QString &text : texts)
        items.emplace_back(text.toStdString());
    return items;
}

// The api is held by reference across the suspension, so it must outlive the returned task.
QCoro::Task<boost::json::object> readPanels(OrvexApi &api, QString path, QueryItems query = {})
{
    QCoro::Task<boost::json::object> reading
        = api.requestJson(HttpMethod::Get, std::move(path), std::nullopt, std::move(query));
    co_return co_await std::move(reading);
}

} // namespace

QCoro::Task<boost::json::object> PanelsApi::get(QString path, QueryItems query)
{
    return readPanels(_api, std::move(path), std::move(query));
}

// The etag is the one from the caller's last read, if any. The result is either "not modified"
// with a null state, telling the caller to keep what it has, or a freshly read state with the
// answer's own etag.
QCoro::Task<PanelStateRead> PanelsApi::panelsState(std::optional<QString> etag)
{
    QCoro::Task<JsonResponse> reading = _api.getJsonIfChanged(etag);
    JsonResponse answer = co_await std::move(reading);
    // A not-modified answer may come without an etag; the caller's is then returned, so that the
    // next conditional read still has one to send.
    if (answer.notModified)
        co_return PanelStateRead {true, nullptr, answer.etag ? answer.etag : etag};
    // A changed answer without a body is read as an empty object: revision 0, no active tab and no
    // tabs.
    PanelStateRef state = PanelState::fromJson(shared(answer.json.value_or(Object {})));
    co_return PanelStateRead {false, std::move(state), std::move(answer.etag)};
}

QCoro::Task<PanelCommandResponse> PanelsApi::sendCommand(
    QString path, boost::json::object body, Millis timeout)
{
    QCoro::Task<boost::json::object> sending = _api.requestJson(
        HttpMethod::Post, std::move(path), boost::json::value(std::move(body)), {}, timeout);
    boost::json::object answer = co_await std::move(sending);
    co_return PanelCommandResponse::fromJson(shared(std::move(answer)));
}

QCoro::Task<PanelCommandResponse> PanelsApi::panelsCommand(PanelCommand command)
{
    boost::json::object body = panelCommandBody(command);
    // Prompt commands wait under their own limit, separate from the one that other commands and
    // undo share.
    const Millis timeout = isPromptCommand(command) ? kPromptTimeout : kOperationsTimeout;
    QCoro::Task<PanelCommandResponse> sending
        = sendCommand(QStringLiteral("/api/v1/panels/commands"), std::move(body), timeout);
    co_return co_await std::move(sending);
}

QCoro::Task<PanelCommandResponse> PanelsApi::panelsUndo(PanelUndo undo)
{
    // The command to undo is named in the path; the body is built from the same undo record.
    QCoro::Task<PanelCommandResponse> sending
        = sendCommand(panelUndoPath(undo.targetCommandId), panelUndoBody(undo), kOperationsTimeout);
    co_return co_await std::move(sending);
}

QCoro::Task<PanelStateRef> PanelsApi::setPanelsActiveTab(QString tabId)
{
    boost::json::object body {{"tab_id", tabId.toStdString()}};
    QCoro::Task<boost::json::object> sending = _api.requestJson(HttpMethod::Patch,
        QStringLiteral("/api/v1/panels/active-tab"), boost::json::value(std::move(body)));
    boost::json::object answer = co_await std::move(sending);
    // The answer is read as a whole workspace state, not just as the new active tab.
    co_return PanelState::fromJson(shared(std::move(answer)));
}

QCoro::Task<QList<PanelPromptTurn>> PanelsApi::panelsConversation(QString tabId)
{
    QueryItems query {{QStringLiteral("tab_id"), tabId}};
    QCoro::Task<boost::json::object> reading
        = get(QStringLiteral("/api/v1/panels/conversation"), std::move(query));
    const boost::json::object answer = co_await std::move(reading);
    QList<PanelPromptTurn> turns;
    // The items are pointers into the answer, which therefore has to stay alive through the loop.
    // A missing or non-array "turns" gives an empty conversation, not a failure.
    for (const Object *turn : _jsonList(at(answer, "turns")))
        turns.append(PanelPromptTurn::fromJson(*turn));
    co_return turns;
}

QCoro::Task<boost::json::object> PanelsApi::panelsTabData(QString tabId, QStringList fields)
{
    QueryItems query;
    // Without fields the parameter is left out altogether instead of being sent empty. The fields
    // "a" and "b" are sent as one value, "a,b".
    if (!fields.isEmpty())
        query.append({QStringLiteral("fields"), fields.join(u',')});
    QCoro::Task<boost::json::object> reading
        = get(apiPath(u"/api/v1/panels/tabs/{}/data", {tabId}), std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<boost::json::object> PanelsApi::panelsWidgetData(
    QString tabId, QString widgetId, std::optional<QString> mode, std::optional<int> limit)
{
    // Only options the caller set are sent. A limit of 0 counts as set and goes out as "0".
    QueryItems query;
    if (mode)
        query.append({QStringLiteral("mode"), *mode});
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    QCoro::Task<boost::json::object> reading = get(
        apiPath(u"/api/v1/panels/tabs/{}/widgets/{}/data", {tabId, widgetId}), std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<boost::json::object> PanelsApi::panelsCapabilities()
{
    return get(QStringLiteral("/api/v1/panels/capabilities"));
}

QCoro::Task<QList<PanelTickerMatch>> PanelsApi::panelsTickerSearch(QString query, int limit)
{
    // Outer spaces are trimmed before sending, but a query that is blank after that is still sent.
    QueryItems items {
        {QStringLiteral("q"), query.trimmed()}, {QStringLiteral("limit"), QString::number(limit)}};
    QCoro::Task<boost::json::object> reading
        = get(QStringLiteral("/api/v1/panels/ticker-search"), std::move(items));
    const boost::json::object answer = co_await std::move(reading);
    QList<PanelTickerMatch> matches;
    // Stocks come before funds, each group in the answer's order. The limit is not applied again
    // to the joined list: 5 stocks and 3 funds give 8 matches.
    for (const std::string_view key : {"stocks", "funds"})
        for (const Object *match : _jsonList(at(answer, key)))
            matches.append(PanelTickerMatch::fromJson(*match));
    co_return matches;
}

QCoro::Task<boost::json::object> PanelsApi::panelsMetrics()
{
    return get(QStringLiteral("/api/v1/panels/metrics"));
}

// Reads the same address as panelsAlertSnapshot, which returns the raw object instead of a record.
QCoro::Task<PanelAlerts> PanelsApi::panelsAlerts()
{
    QCoro::Task<boost::json::object> reading = get(QStringLiteral("/api/v1/panels/alerts"));
    const boost::json::object answer = co_await std::move(reading);
    co_return PanelAlerts::fromJson(answer);
}

QCoro::Task<boost::json::object> PanelsApi::panelsAlertCatalog()
{
    return get(QStringLiteral("/api/v1/panels/alerts/catalog"));
}

// The rule is the whole request body, sent unchanged.
QCoro::Task<boost::json::object> PanelsApi::panelsAlertPreview(boost::json::object rule)
{
    QCoro::Task<boost::json::object> sending = _api.requestJson(HttpMethod::Post,
        QStringLiteral("/api/v1/panels/alerts/preview"), boost::json::value(std::move(rule)));
    co_return co_await std::move(sending);
}

QCoro::Task<> PanelsApi::panelsMarkAlertsRead(QStringList eventIds)
{
    boost::json::object body {{"event_ids", jsonTexts(eventIds)}};
    QCoro::Task<boost::json::object> sending = _api.requestJson(HttpMethod::Post,
        QStringLiteral("/api/v1/panels/alerts/read"), boost::json::value(std::move(body)));
    // The answer's content is dropped, but awaiting it still makes the caller wait for the request
    // and passes on an exception it throws.
    co_await std::move(sending);
}

QCoro::Task<boost::json::object> PanelsAlertsApi::panelsAlertSnapshot()
{
    return readPanels(_api, QStringLiteral("/api/v1/panels/alerts"));
}

QCoro::Task<QList<AlertMetric>> PanelsAlertsApi::panelsAlertMetrics()
{
    QCoro::Task<boost::json::object> reading
        = readPanels(_api, QStringLiteral("/api/v1/panels/alerts/catalog"));
    const boost::json::object catalog = co_await std::move(reading);
    QList<AlertMetric> metrics;
    const Value *list = at(catalog, "metrics");
    // A missing or null "metrics" means an empty catalog. Any other kind has to be caught here,
    // because _jsonList would turn it into an empty list and the bad answer would look like a
    // catalog without metrics. Within a real array, items that are no objects are skipped.
    if (list && !list->is_array())
        throw PanelFormatFailure(QStringLiteral("The alert catalog's metrics are not a list."));
    for (const Object *metric : _jsonList(list))
        metrics.append(AlertMetric::fromJson(*metric));
    co_return metrics;
}

} // namespace orvex
