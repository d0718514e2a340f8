/*
 * Implements the client's assessment calls: read the current record, ask for a new one, and page
 * through its checks. Each call validates its arguments, builds its path from the same template,
 * sends through requestJson and parses the object that comes back. Because these are coroutines, a
 * rejected argument also surfaces when the task is awaited, and no request has been sent by then.
 */
#include "app/core/api_path.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

namespace orvex {

namespace {

constexpr QStringView kAssessmentPath = u"/api/v1/orvex-research/runs/{}/evidence-assessment";

// The one limit the client asks for; the controller refuses larger pages.
const QString kChecksPerPage = QStringLiteral("50");

} // namespace

QCoro::Task<OrvexResearchAssessmentRecord> OrvexResearchClient::getEvidenceAssessment(QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = apiPath(kAssessmentPath, {runId});
    co_return OrvexResearchAssessmentRecord::fromJson(co_await requestJson(HttpMethod::Get, path));
}

QCoro::Task<OrvexResearchAssessmentRecord> OrvexResearchClient::reassessFrozenEvidence(
    QString runId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = apiPath(kAssessmentPath, {runId});
    // The empty braces in third place are the query; the body is an explicit empty JSON object,
    // not a missing body.
    co_return OrvexResearchAssessmentRecord::fromJson(
        co_await requestJson(HttpMethod::Post, path, {}, QStringLiteral("{}")));
}

QCoro::Task<OrvexResearchAssessmentCheckPage> OrvexResearchClient::getAssessmentChecks(
    QString runId, QString assessmentHash, QString cursor)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    if (!isOrvexResearchAssessmentHash(assessmentHash))
        throw OrvexResearchArgumentError(QStringLiteral("Invalid assessment page bounds"));
    QString path = apiPath(kAssessmentPath, {runId}).append(u"/checks");
    // The hash goes with every page request, tying the page to one particular assessment of the
    // run.
    QueryItems query {{QStringLiteral("assessment_hash"), assessmentHash},
        {QStringLiteral("limit"), kChecksPerPage}};
    // An empty cursor is left out of the query altogether instead of being sent as a blank value.
    if (!cursor.isEmpty())
        query.append({QStringLiteral("cursor"), cursor});
    co_return OrvexResearchAssessmentCheckPage::fromJson(
        co_await requestJson(HttpMethod::Get, path, std::move(query)));
}

} // namespace orvex
