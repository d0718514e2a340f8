/*
 * Declares the class that turns typed research calls into HTTP requests and typed answers. One
 * object implements both the run interface and the assessment interface, so the same client can be
 * handed out as either. Calls that expect a single answer return a QCoro task, and a failure
 * reaches the caller where that task is awaited; streamEvents hands back a stream object directly.
 * The private helpers form the shared sending path over the one transport member.
 */
#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_assessment_api.h"
#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_transport.h"

#include <boost/json.hpp>

#include <memory>

namespace orvex {

// A forward declaration is enough here, since the header names this type only by reference.
class OrvexApi;

// The one door to the research service under "/api/v1/orvex-research": checks arguments,
// builds paths, sends through the transport, turns failures into one typed error and parses
// answers. It keeps no state: no cache, no queue, no retry.
class ORVEX_APP_EXPORT OrvexResearchClient : public OrvexResearchApi,
                                             public OrvexResearchAssessmentApi {
public:
    explicit OrvexResearchClient(std::shared_ptr<OrvexResearchTransport> transport);
    // A client over a new transport of `api`, sharing its session.
    static std::unique_ptr<OrvexResearchClient> fromApi(OrvexApi &api);

    // Arguments come by value because a coroutine keeps its parameters in its own frame; a
    // reference could dangle once the call suspends and the caller's temporary is gone.
    QCoro::Task<OrvexResearchRunView> getRun(QString runId) override;
    QCoro::Task<OrvexResearchStagePage> listStages(QString runId) override;
    QCoro::Task<OrvexResearchArtifact> getArtifact(QString runId, QString artifactId) override;
    OrvexResearchEventStream streamEvents(
        QString runId, qint64 after, std::optional<QString> lastEventId = std::nullopt) override;
    // Default arguments follow the static type used for the call, not the override that runs, so a
    // call through the interface takes the interface's default. Keep both the same.
    QCoro::Task<OrvexResearchRunHistoryPage> listRuns(
        OrvexResearchRunListQuery query = {}) override;
    QCoro::Task<OrvexResearchLifecycleResult> cancelRun(QString runId) override;
    // The key comes from the caller, who must pass the same one again when repeating the same
    // request.
    QCoro::Task<OrvexResearchLifecycleResult> recoverRun(
        QString runId, OrvexResearchRecoverRequest request, QString idempotencyKey) override;
    QCoro::Task<OrvexResearchMarkdownExport> exportMarkdown(QString runId) override;
    QCoro::Task<OrvexResearchCatalogPreview> catalog() override;
    QCoro::Task<OrvexResearchSymbolsResponse> searchSymbols(QString query) override;
    QCoro::Task<OrvexResearchPreflightPreview> preflight(OrvexResearchRunConfig config) override;
    QCoro::Task<OrvexResearchCreateResponse> createRun(
        OrvexResearchCreateRequest request, QString idempotencyKey) override;
    QCoro::Task<OrvexResearchCreateResponse> cloneRun(
        QString runId, OrvexResearchCloneRequest request, QString idempotencyKey) override;
    QCoro::Task<OrvexResearchPreparationJob> createPreparation(
        OrvexResearchRunConfig config, QString preflightRevision, QString idempotencyKey) override;
    QCoro::Task<OrvexResearchPreparationJob> getPreparation(QString preparationId) override;
    QCoro::Task<OrvexResearchPreparationJob> cancelPreparation(QString preparationId) override;

    QCoro::Task<QList<OrvexResearchShareRecord>> listShares(QString runId) override;
    QCoro::Task<OrvexResearchSharePreview> previewShare(QString runId, QStringList layers) override;
    QCoro::Task<OrvexResearchShareCreated> createShare(
        QString runId, QString expectedProjectionHash, QStringList layers) override;
    QCoro::Task<OrvexResearchShareRecord> revokeShare(QString runId, QString shareId) override;
    // Frozen-input assessment.
    QCoro::Task<OrvexResearchAssessmentRecord> getEvidenceAssessment(QString runId) override;
    QCoro::Task<OrvexResearchAssessmentRecord> reassessFrozenEvidence(QString runId) override;
    // An empty cursor asks for the first page; later pages pass the cursor along with the same
    // assessment hash.
    QCoro::Task<OrvexResearchAssessmentCheckPage> getAssessmentChecks(
        QString runId, QString assessmentHash, QString cursor = {}) override;
    // Evidence
    QCoro::Task<OrvexResearchEvidenceResult> getEvidence(
        QString runId, QString evidenceId) override;
    QCoro::Task<OrvexResearchCallPage> listCalls(
        QString runId, std::optional<QString> cursor, std::optional<int> limit) override;
    QCoro::Task<OrvexResearchDiagnosticsReport> getDiagnostics(QString runId) override;
    QCoro::Task<OrvexResearchComparison> compareRuns(
        QString leftRunId, QString rightRunId) override;

    // Asked of the transport at each call, so the client holds no copy that could go stale.
    OrvexResearchViewerAccess viewerAccess() const { return _transport->viewerAccess(); }

private:
    // A request whose 2xx answer must be a JSON object.
    QCoro::Task<boost::json::object> requestJson(HttpMethod method, QString path,
        QueryItems query = {}, std::optional<QString> rawBody = std::nullopt);
    // A POST that the server recognises as a repeat by its key.
    QCoro::Task<boost::json::object> sendIdempotentJson(
        QString path, const boost::json::object &body, QString idempotencyKey);

    // Shared ownership keeps the transport alive for as long as this client or another holder
    // needs it.
    std::shared_ptr<OrvexResearchTransport> _transport;
};

} // namespace orvex
