// The client's side-by-side read of two saved runs.
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

namespace orvex {

QCoro::Task<OrvexResearchComparison> OrvexResearchClient::compareRuns(
    QString leftRunId, QString rightRunId)
{
    // Each side is checked under its own parameter name, so the error can tell which ID was bad.
    validateOrvexResearchUuid(leftRunId, QStringLiteral("leftRunId"));
    validateOrvexResearchUuid(rightRunId, QStringLiteral("rightRunId"));
    // Plain text equality is enough, because validation accepts only the lowercase canonical
    // spelling of a UUID.
    if (leftRunId == rightRunId)
        throw OrvexResearchArgumentError(QStringLiteral("Compare requires two distinct run IDs."));
    // Both IDs travel in one comma-separated value, left first; a canonical UUID contains no
    // comma.
    QueryItems query {{QStringLiteral("runs"), leftRunId + u',' + rightRunId}};
    QString path = QStringLiteral("/api/v1/orvex-research/compare");
    co_return OrvexResearchComparison::fromJson(
        co_await requestJson(HttpMethod::Get, path, std::move(query)));
}

} // namespace orvex
