// The client's reads of what a run did: its model calls and its diagnostics.
#include "app/core/api_path.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

namespace orvex {

// The checks run before any request is made. As this is a coroutine, an argument error reaches the
// caller at its co_await, not at the call itself.
QCoro::Task<OrvexResearchCallPage> OrvexResearchClient::listCalls(
    QString runId, std::optional<QString> cursor, std::optional<int> limit)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    // Both ends are allowed: 1 and 100 pass, 0 and 101 throw. Without a limit the parameter is
    // left out of the query.
    if (limit && (*limit < 1 || *limit > 100))
        throw OrvexResearchArgumentError(QStringLiteral("Must be between 1 and 100."),
            QStringLiteral("limit"), QString::number(*limit));
    QueryItems query;
    const QString trimmedCursor = cursor.value_or(QString()).trimmed();
    // A missing, empty or blank cursor counts as none, so the query carries no cursor at all.
    if (!trimmedCursor.isEmpty())
        query.append({QStringLiteral("cursor"), trimmedCursor});
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/calls", {runId});
    co_return OrvexResearchCallPage::fromJson(
        co_await requestJson(HttpMethod::Get, path, std::move(query)));
}

QCoro::Task<OrvexResearchDiagnosticsReport> OrvexResearchClient::getDiagnostics(QString runId)
{
    // The id becomes part of the path, so it is validated first.
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/diagnostics", {runId});
    co_return OrvexResearchDiagnosticsReport::fromJson(co_await requestJson(HttpMethod::Get, path));
}

} // namespace orvex
