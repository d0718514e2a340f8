/*
 * Carries out the research operations as HTTP requests over a transport and turns the answers into
 * the typed results. An operation checks its arguments, builds its path, sends under a guard for
 * the current session and hands the decoded object to a `fromJson`. Most go through `requestJson`;
 * those that take an idempotency key go through `sendIdempotentJson`, which also watches for a
 * change of account. The Markdown export, the preflight and the event stream use the transport
 * directly because their answers need other handling. Parameters are taken by value because a
 * coroutine can outlive the caller's arguments.
 */
#include "app/research/orvex_research_client.h"

#include "app/core/api_path.h"
#include "app/core/session_guard.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

namespace orvex {

namespace {

constexpr QStringView kRunPath = u"/api/v1/orvex-research/runs/{}";
constexpr QStringView kPreparationPath = u"/api/v1/orvex-research/preparations/{}";

// `below` is appended after the id has been filled in, exactly as given, so it has to bring its
// own leading slash, as in "/stages".
QString runPath(const QString &runId, QStringView below = {})
{
    return apiPath(kRunPath, {runId}).append(below);
}

// The status is judged before the body, so a refusal becomes an exception made from the whole
// answer. A success status without a JSON object is a failure too, since the callers have nothing
// to parse.
boost::json::object decodeSuccessJson(const OrvexRawHttpResponse &answer)
{
    const int status = answer.statusCode();
    if (status < 200 || status > 299)
        throw OrvexResearchApiException::fromAnswer(answer);
    if (!answer.json())
        throw unexpectedOrvexResearchAnswer(status);
    return *answer.json();
}

// A refusal that still carries the server's verdict on the configuration.
bool carriesPreview(const std::optional<boost::json::object> &body)
{
    // The value of "ready" does not matter, only that the key is there; false is the likely one in
    // a refusal. At least one of the three sections must also be an object, so a body with "ready"
    // alone does not count as a verdict.
    if (!body || !body->contains("ready"))
        return false;
    for (const std::string_view key : {"config", "budget", "coverage"}) {
        if (const auto *value = body->if_contains(key); value && value->is_object())
            return true;
    }
    return false;
}

// Trimming serves the test only. A revision with spaces around it passes and is not altered here.
void requireRevision(const QString &revision)
{
    if (revision.trimmed().isEmpty())
        throw OrvexResearchArgumentError(
            QStringLiteral("Must not be empty."), QStringLiteral("preflightRevision"), revision);
}

void addTrimmed(QueryItems &query, const QString &name, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        query.append({name, trimmed});
}

} // namespace

OrvexResearchClient::OrvexResearchClient(std::shared_ptr<OrvexResearchTransport> transport)
    : _transport(std::move(transport))
{
}

std::unique_ptr<OrvexResearchClient> OrvexResearchClient::fromApi(OrvexApi &api)
{
    return std::make_unique<OrvexResearchClient>(std::make_shared<OrvexApiResearchTransport>(api));
}

QCoro::Task<boost::json::object> OrvexResearchClient::requestJson(
    HttpMethod method, QString path, QueryItems query, std::optional<QString> rawBody)
{
    // Taken before the first suspension, so the guard stands for the session in which the
    // operation was started, not the one that is current when the answer arrives.
    auto guard = _transport->captureSessionGuard();
    const OrvexRawHttpResponse answer = co_await _transport->send(
        method, std::move(path), guard, std::move(query), std::move(rawBody));
    co_return decodeSuccessJson(answer);
}

// Posts `body` under the caller's key and reports a change of account in place of the failure it
// may have caused. The guard is checked before sending and again after a failure.
QCoro::Task<boost::json::object> OrvexResearchClient::sendIdempotentJson(
    QString path, const boost::json::object &body, QString idempotencyKey)
{
    auto guard = _transport->captureSessionGuard();
    const QString rawBody = QString::fromStdString(boost::json::serialize(body));
    // If the session is already out of date, nothing is sent, so no run or job is started for the
    // wrong account.
    if (!guard->current())
        throw OrvexResearchAccountChangedException();
    QMap<QByteArray, QByteArray> headers;
    headers.insert("Idempotency-Key", idempotencyKey.toUtf8());
    std::exception_ptr failure;
    try {
        const OrvexRawHttpResponse answer = co_await _transport->send(
            HttpMethod::Post, std::move(path), guard, {}, rawBody, std::move(headers));
        // Decoding stays inside the try block so that a refusal by the server takes the same path
        // as a failed send.
        co_return decodeSuccessJson(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // Session failures of the backend keep their own type, so they are tested first. Any other
    // failure is replaced when the account has changed: a 409 then surfaces as an account change,
    // while with the same account the original exception is rethrown untouched.
    if (!isBackendSessionFailure(failure) && !guard->current())
        throw OrvexResearchAccountChangedException();
    std::rethrow_exception(failure);
}

QCoro::Task<OrvexResearchRunView> OrvexResearchClient::getRun(QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = runPath(runId);
    co_return OrvexResearchRunView::fromJson(co_await requestJson(HttpMethod::Get, path));
}

QCoro::Task<OrvexResearchStagePage> OrvexResearchClient::listStages(QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = runPath(runId, u"/stages");
    co_return OrvexResearchStagePage::fromJson(co_await requestJson(HttpMethod::Get, path));
}

QCoro::Task<OrvexResearchArtifact> OrvexResearchClient::getArtifact(
    QString runId, QString artifactId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    validateOrvexResearchUuid(artifactId, QStringLiteral("artifactId"));
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/artifacts/{}", {runId, artifactId});
    co_return OrvexResearchArtifact::fromJson(co_await requestJson(HttpMethod::Get, path));
}

// This is an ordinary function, not a coroutine, which is why its checks throw straight into the
// caller. In the other operations a throw is held in the task and appears when the task is
// awaited.
OrvexResearchEventStream OrvexResearchClient::streamEvents(
    QString runId, qint64 after, std::optional<QString> lastEventId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    validateOrvexResearchEventCursor(after);
    std::optional<QString> header = orvexResearchLastEventIdHeader(lastEventId);
    return _transport->openEventStream(
        runPath(runId, u"/events"), after, std::move(header), _transport->captureSessionGuard());
}

QCoro::Task<OrvexResearchRunHistoryPage> OrvexResearchClient::listRuns(
    OrvexResearchRunListQuery query)
{
    QueryItems items;
    // A missing cursor becomes an empty text, which is then dropped, so an absent and a blank
    // cursor send the same request.
    addTrimmed(items, QStringLiteral("cursor"), query.cursor.value_or(QString()));
    addTrimmed(items, QStringLiteral("symbol"), query.symbol);
    addTrimmed(items, QStringLiteral("status"), query.status);
    // The limit is sent every time and is not range-checked here. A symbol of " ABC " with the
    // other fields at their defaults gives symbol=ABC and limit=20.
    items.append({QStringLiteral("limit"), QString::number(query.limit)});
    co_return OrvexResearchRunHistoryPage::fromJson(co_await requestJson(
        HttpMethod::Get, QStringLiteral("/api/v1/orvex-research/runs"), std::move(items)));
}

QCoro::Task<OrvexResearchLifecycleResult> OrvexResearchClient::cancelRun(QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = runPath(runId, u"/cancel");
    // The request has no parameters, but it still posts an empty JSON object as its body.
    co_return OrvexResearchLifecycleResult::fromJson(
        co_await requestJson(HttpMethod::Post, path, {}, QStringLiteral("{}")));
}

QCoro::Task<OrvexResearchLifecycleResult> OrvexResearchClient::recoverRun(
    QString runId, OrvexResearchRecoverRequest request, QString idempotencyKey)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    validateOrvexResearchIdempotencyKey(idempotencyKey);
    // Generations count from 1 here: 0 and negative values are refused before a request is built,
    // and the error carries the offending number.
    if (request.expectedGeneration <= 0)
        throw OrvexResearchArgumentError(QStringLiteral("Must be positive."),
            QStringLiteral("expectedGeneration"), QString::number(request.expectedGeneration));
    QString path = runPath(runId, u"/recover");
    co_return OrvexResearchLifecycleResult::fromJson(
        co_await sendIdempotentJson(path, request.toJson(), std::move(idempotencyKey)));
}

QCoro::Task<OrvexResearchMarkdownExport> OrvexResearchClient::exportMarkdown(QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    // `requestJson` does not fit here, since it sets no headers and rejects an answer that is not
    // a JSON object, which Markdown text is not.
    auto guard = _transport->captureSessionGuard();
    const QueryItems query {{QStringLiteral("format"), QStringLiteral("markdown")}};
    QMap<QByteArray, QByteArray> headers;
    // JSON is accepted beside Markdown, which leaves the server free to describe a refusal in
    // JSON.
    headers.insert("Accept", "text/markdown, application/json");
    QString path = runPath(runId, u"/export");
    const OrvexRawHttpResponse answer = co_await _transport->send(
        HttpMethod::Get, path, guard, query, std::nullopt, std::move(headers));
    if (answer.statusCode() < 200 || answer.statusCode() > 299)
        throw OrvexResearchApiException::fromAnswer(answer);
    // The text is passed on as received, and the file name is taken from the content-disposition
    // header.
    co_return OrvexResearchMarkdownExport {runId, answer.text(),
        orvexResearchDispositionFilename(answer.header(QStringLiteral("content-disposition")))};
}

QCoro::Task<OrvexResearchCatalogPreview> OrvexResearchClient::catalog()
{
    co_return OrvexResearchCatalogPreview::fromJson(
        co_await requestJson(HttpMethod::Get, QStringLiteral("/api/v1/orvex-research/catalog")));
}

QCoro::Task<OrvexResearchSymbolsResponse> OrvexResearchClient::searchSymbols(QString query)
{
    const QueryItems items {{QStringLiteral("q"), query.trimmed()}};
    co_return OrvexResearchSymbolsResponse::fromJson(co_await requestJson(
        HttpMethod::Get, QStringLiteral("/api/v1/orvex-research/symbols"), items));
}

QCoro::Task<OrvexResearchPreflightPreview> OrvexResearchClient::preflight(
    OrvexResearchRunConfig config)
{
    auto guard = _transport->captureSessionGuard();
    const QString rawBody = QString::fromStdString(boost::json::serialize(config.toJson()));
    const OrvexRawHttpResponse answer = co_await _transport->send(
        HttpMethod::Post, QStringLiteral("/api/v1/orvex-research/preflight"), guard, {}, rawBody);
    // The verdict is looked for before the status is judged. A 409 with "ready" false and a
    // "budget" object is returned as a preview; a 409 without such a verdict falls through to the
    // decoder below and throws.
    if (carriesPreview(answer.json()))
        co_return OrvexResearchPreflightPreview::fromJson(*answer.json());
    co_return OrvexResearchPreflightPreview::fromJson(decodeSuccessJson(answer));
}

QCoro::Task<OrvexResearchCreateResponse> OrvexResearchClient::createRun(
    OrvexResearchCreateRequest request, QString idempotencyKey)
{
    // Both checks come before the body is built, so a bad key or a blank revision cannot start a
    // paid run.
    validateOrvexResearchIdempotencyKey(idempotencyKey);
    requireRevision(request.preflightRevision);
    co_return OrvexResearchCreateResponse::fromJson(
        co_await sendIdempotentJson(QStringLiteral("/api/v1/orvex-research/runs"), request.toJson(),
            std::move(idempotencyKey)));
}

QCoro::Task<OrvexResearchCreateResponse> OrvexResearchClient::cloneRun(
    QString runId, OrvexResearchCloneRequest request, QString idempotencyKey)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    validateOrvexResearchIdempotencyKey(idempotencyKey);
    requireRevision(request.preflightRevision);
    QString path = runPath(runId, u"/clone");
    co_return OrvexResearchCreateResponse::fromJson(
        co_await sendIdempotentJson(path, request.toJson(), std::move(idempotencyKey)));
}

QCoro::Task<OrvexResearchPreparationJob> OrvexResearchClient::createPreparation(
    OrvexResearchRunConfig config, QString preflightRevision, QString idempotencyKey)
{
    if (preflightRevision.isEmpty())
        throw OrvexResearchArgumentError(QStringLiteral("Preparation revision required"));
    // A key the server cannot store would leave a retry unable to find its job.
    validateOrvexResearchIdempotencyKey(idempotencyKey);
    // There is no request type for this call, so the body is put together here, with the
    // configuration nested under "config" and the revision beside it.
    const boost::json::object body {
        {"config", config.toJson()}, {"preflight_revision", json::toStdString(preflightRevision)}};
    co_return OrvexResearchPreparationJob::fromJson(co_await sendIdempotentJson(
        QStringLiteral("/api/v1/orvex-research/preparations"), body, std::move(idempotencyKey)));
}

QCoro::Task<OrvexResearchPreparationJob> OrvexResearchClient::getPreparation(QString preparationId)
{
    validateOrvexResearchUuid(preparationId, QStringLiteral("preparationId"));
    QString path = apiPath(kPreparationPath, {preparationId});
    co_return OrvexResearchPreparationJob::fromJson(co_await requestJson(HttpMethod::Get, path));
}

QCoro::Task<OrvexResearchPreparationJob> OrvexResearchClient::cancelPreparation(
    QString preparationId)
{
    validateOrvexResearchUuid(preparationId, QStringLiteral("preparationId"));
    QString path = apiPath(kPreparationPath, {preparationId}).append(u"/cancel");
    co_return OrvexResearchPreparationJob::fromJson(
        co_await requestJson(HttpMethod::Post, path, {}, QStringLiteral("{}")));
}

// Evidence

QCoro::Task<OrvexResearchEvidenceResult> OrvexResearchClient::getEvidence(
    QString runId, QString evidenceId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    validateOrvexResearchUuid(evidenceId, QStringLiteral("evidenceId"));
    // The placeholders are filled in the order of the list. Both ids have the same form, so
    // swapping them would pass the checks above and ask for the wrong item; the artifact path has
    // the same rule.
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/evidence/{}", {runId, evidenceId});
    co_return OrvexResearchEvidenceResult::fromJson(co_await requestJson(HttpMethod::Get, path));
}

} // namespace orvex
