/*
 * Turns checklist calls into HTTP requests to the backend and parses the JSON answers into typed
 * values. Path helpers build the address, a thin send step performs the request, and the public
 * coroutines read either the whole answer or one named array from it. Creating, rerunning and the
 * per-item actions share a step that parses the returned run, while deletes take their own route
 * because their answer may hold no JSON. The coroutines take text by value, so it survives
 * suspension, but hold the OrvexApi by reference, so it must outlive a pending task.
 */
#include "app/checklists/checklists_api.h"

#include "app/checklists/checklist_json.h"
#include "app/core/api_path.h"
#include "app/core/guarded_request.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"

namespace orvex {

namespace {

using boost::json::object;

// The suffix is appended after the id has been put in, so it must be ready for a path and bring
// its own slash: run r1 with /next gives /api/v1/checklists/runs/r1/next.
QString runPath(const QString &runId, QStringView below = {})
{
    return apiPath(u"/api/v1/checklists/runs/{}", {runId}).append(below);
}

// Items are addressed by ordinal within their run: run r1, ordinal 3 and /retry give
// /api/v1/checklists/runs/r1/items/3/retry.
QString itemPath(const QString &runId, qint64 ordinal, QStringView below = {})
{
    return apiPath(u"/api/v1/checklists/runs/{}/items/{}", {runId, ordinal}).append(below);
}

QString listPath(const QString &listId)
{
    return apiPath(u"/api/v1/checklists/lists/{}", {listId});
}

// A missing body is passed on as std::nullopt, which is not the same as the empty object that the
// action calls send.
QCoro::Task<object> send(OrvexApi &api, HttpMethod method, QString path,
    std::optional<boost::json::value> body = std::nullopt, QueryItems query = {})
{
    co_return co_await api.requestJson(method, std::move(path), std::move(body), std::move(query));
}

// The default body is an empty JSON object, so actions without arguments still send JSON.
QCoro::Task<ChecklistRunView> runAnswer(OrvexApi &api, HttpMethod method, QString path,
    std::optional<boost::json::value> body = boost::json::value(object {}))
{
    const object answer = co_await send(api, method, std::move(path), std::move(body));
    co_return ChecklistRunView::fromJson(answer);
}

// A delete succeeds whatever its answer holds, an empty body included.
QCoro::Task<> sendDelete(OrvexApi &api, QString path)
{
    // Uses the raw response because requestJson hands back a JSON object, which an empty delete
    // answer cannot supply.
    const OrvexRawHttpResponse answer
        = co_await sendGuardedRequest(api, HttpMethod::Delete, std::move(path));
    const int status = answer.statusCode();
    if (status >= 200 && status < 300)
        co_return;
    // A body that cannot be read as JSON is replaced by an empty object, so a plain-text 503 still
    // yields "Request failed (503)." and no code.
    const boost::json::object body = answer.json().value_or(object {});
    const QString message = checklist_json::readOptionalText(checklist_json::field(body, "error"))
                                .value_or(QStringLiteral("Request failed (%1).").arg(status));
    throw ApiFailure(
        message, status, checklist_json::readOptionalText(checklist_json::field(body, "code")));
}

// Folds blank ids into absent ones and trims the rest: "  " becomes none and " t1 " becomes "t1".
std::optional<QString> given(const std::optional<QString> &id)
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}

} // namespace

ChecklistSourceError::ChecklistSourceError()
    : std::invalid_argument("Provide either templateId or listId, not both or neither.")
{
}

namespace ChecklistsApi {

QCoro::Task<QList<ChecklistTemplate>> getChecklistTemplates(OrvexApi &api)
{
    const object answer
        = co_await send(api, HttpMethod::Get, apiPath(u"/api/v1/checklists/templates"));
    co_return ChecklistTemplate::listFrom(checklist_json::field(answer, "templates"));
}

QCoro::Task<QList<ChecklistList>> getChecklistLists(OrvexApi &api)
{
    const object answer = co_await send(api, HttpMethod::Get, apiPath(u"/api/v1/checklists/lists"));
    co_return ChecklistList::listFrom(checklist_json::field(answer, "lists"));
}

QCoro::Task<ChecklistList> getChecklistList(OrvexApi &api, QString listId)
{
    const object answer = co_await send(api, HttpMethod::Get, listPath(listId));
    co_return ChecklistList::fromJson(answer);
}

QCoro::Task<ChecklistList> createChecklistList(OrvexApi &api, QString title)
{
    object body {{"title", json::toStdString(title.trimmed())}};
    const object answer = co_await send(
        api, HttpMethod::Post, apiPath(u"/api/v1/checklists/lists"), std::move(body));
    co_return ChecklistList::fromJson(answer);
}

QCoro::Task<ChecklistList> updateChecklistList(
    OrvexApi &api, QString listId, QString title, QList<ChecklistQuestion> questions)
{
    // Ordinals are normalized before serializing, so the questions go out with the document's
    // numbering and not with whatever the edited list carried.
    const ChecklistDocument document
        = ChecklistDocument {{}, std::move(questions), {}}.withNormalizedOrdinals();
    boost::json::array items;
    for (const ChecklistQuestion &question : document.questions)
        items.emplace_back(question.toJson());
    object body;
    body["title"] = json::toStdString(title.trimmed());
    // The request carries the complete question list, so a question left out of the argument is
    // missing from it too. An empty list sends an empty array.
    body["document_json"] = object {{"questions", std::move(items)}};
    const object answer = co_await send(api, HttpMethod::Put, listPath(listId), std::move(body));
    co_return ChecklistList::fromJson(answer);
}

QCoro::Task<> deleteChecklistList(OrvexApi &api, QString listId)
{
    co_await sendDelete(api, listPath(listId));
}

QCoro::Task<QList<ChecklistRunSummary>> getChecklistRuns(
    OrvexApi &api, std::optional<QString> symbol)
{
    QueryItems query;
    if (symbol && !symbol->trimmed().isEmpty())
        query.append({QStringLiteral("symbol"), symbol->trimmed()});
    const object answer = co_await send(
        api, HttpMethod::Get, apiPath(u"/api/v1/checklists/runs"), std::nullopt, std::move(query));
    co_return ChecklistRunSummary::listFrom(checklist_json::field(answer, "runs"));
}

QCoro::Task<ChecklistRunView> createChecklistRun(
    OrvexApi &api, QString symbol, std::optional<QString> templateId, std::optional<QString> listId)
{
    const std::optional<QString> fromTemplate = given(templateId);
    const std::optional<QString> fromList = given(listId);
    // Equal truth values mean both ids or neither. Template t1 with a blank list id passes, since
    // the blank one was folded to none above. As this is a coroutine, the exception reaches the
    // caller on awaiting the task, not at the call itself.
    if (bool(fromTemplate) == bool(fromList))
        throw ChecklistSourceError();
    object body {{"symbol", json::toStdString(symbol.trimmed())}};
    if (fromTemplate)
        body["template_id"] = json::toStdString(*fromTemplate);
    else
        body["list_id"] = json::toStdString(*fromList);
    co_return co_await runAnswer(api, HttpMethod::Post, apiPath(u"/api/v1/checklists/runs"),
        boost::json::value(std::move(body)));
}

QCoro::Task<ChecklistRunView> getChecklistRun(OrvexApi &api, QString runId)
{
    QueryItems query {{QStringLiteral("snapshots"), QStringLiteral("false")}};
    const object answer
        = co_await send(api, HttpMethod::Get, runPath(runId), std::nullopt, std::move(query));
    co_return ChecklistRunView::fromJson(answer);
}

QCoro::Task<> deleteChecklistRun(OrvexApi &api, QString runId)
{
    co_await sendDelete(api, runPath(runId));
}

QCoro::Task<ChecklistNext> nextChecklistItem(OrvexApi &api, QString runId)
{
    // The answer is a ChecklistNext and not a plain run, so this call does not go through
    // runAnswer.
    const object answer = co_await send(
        api, HttpMethod::Post, runPath(runId, u"/next"), boost::json::value(object {}));
    co_return ChecklistNext::fromJson(answer);
}

QCoro::Task<ChecklistRunView> retryChecklistItem(OrvexApi &api, QString runId, qint64 ordinal)
{
    co_return co_await runAnswer(api, HttpMethod::Post, itemPath(runId, ordinal, u"/retry"));
}

QCoro::Task<ChecklistRunView> verifyChecklistItem(OrvexApi &api, QString runId, qint64 ordinal)
{
    co_return co_await runAnswer(api, HttpMethod::Post, itemPath(runId, ordinal, u"/verify"));
}

QCoro::Task<ChecklistRunView> overrideChecklistItem(
    OrvexApi &api, QString runId, qint64 ordinal, QString verdict)
{
    // The verdict goes out as given, neither trimmed nor checked here, so the caller must pass a
    // valid key.
    boost::json::value body = object {{"verdict", json::toStdString(verdict)}};
    co_return co_await runAnswer(api, HttpMethod::Patch, itemPath(runId, ordinal), std::move(body));
}

QCoro::Task<ChecklistRunView> rerunChecklist(OrvexApi &api, QString runId)
{
    co_return co_await runAnswer(api, HttpMethod::Post, runPath(runId, u"/rerun"));
}

} // namespace ChecklistsApi

} // namespace orvex
