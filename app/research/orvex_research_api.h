#pragma once

#include "app/research/evidence/orvex_research_evidence_item.h"
#include "app/research/inspect/orvex_research_call_record.h"
#include "app/research/inspect/orvex_research_diagnostics.h"
#include "app/research/orvex_research_artifact.h"
#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_comparison.h"
#include "app/research/orvex_research_event_stream.h"
#include "app/research/orvex_research_export.h"
#include "app/research/orvex_research_history.h"
#include "app/research/orvex_research_lifecycle_wire.h"
#include "app/research/orvex_research_preflight.h"
#include "app/research/orvex_research_preparation_job.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/share/orvex_research_shares.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

// Which saved runs to list: texts are trimmed and sent only when not empty.
struct OrvexResearchRunListQuery {
    std::optional<QString> cursor;
    QString status;
    QString symbol;
    int limit = 20;
};

// The research operations as the controllers see them (the client implements them; tests may
// stand in for it). Every operation checks its identifiers first and throws
// OrvexResearchArgumentError without sending anything; every failure of the service is an
// OrvexResearchApiException (OrvexResearchAccountChangedException when the account changed
// meanwhile), except the backend client's session expiry, required update and
// re-authentication, and network failures, which pass unchanged. Nothing is retried.
class OrvexResearchApi {
public:
    virtual ~OrvexResearchApi() = default;

    virtual QCoro::Task<OrvexResearchRunView> getRun(QString runId) = 0;
    virtual QCoro::Task<OrvexResearchStagePage> listStages(QString runId) = 0;
    virtual QCoro::Task<OrvexResearchArtifact> getArtifact(QString runId, QString artifactId) = 0;
    // Returned at once, unlistened; the checks of `after` (0 or more) and `lastEventId` (absent,
    // blank, or a whole number from 0) throw at once.
    virtual OrvexResearchEventStream streamEvents(
        QString runId, qint64 after, std::optional<QString> lastEventId = std::nullopt)
        = 0;
    virtual QCoro::Task<OrvexResearchRunHistoryPage> listRuns(OrvexResearchRunListQuery query = {})
        = 0;
    virtual QCoro::Task<OrvexResearchLifecycleResult> cancelRun(QString runId) = 0;
    // The caller keeps `idempotencyKey` and sends it again to repeat the same request.
    virtual QCoro::Task<OrvexResearchLifecycleResult> recoverRun(
        QString runId, OrvexResearchRecoverRequest request, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<OrvexResearchMarkdownExport> exportMarkdown(QString runId) = 0;

    // What a run may be made of: presets, models, role limits and the admission policy.
    virtual QCoro::Task<OrvexResearchCatalogPreview> catalog() = 0;
    // Companies that may be researched; the trimmed query is sent even when empty.
    virtual QCoro::Task<OrvexResearchSymbolsResponse> searchSymbols(QString query) = 0;
    // The priced verdict on `config`; a refusal that carries a verdict is answered with it.
    virtual QCoro::Task<OrvexResearchPreflightPreview> preflight(OrvexResearchRunConfig config) = 0;
    // Start a paid run; the request's revision must not be blank.
    virtual QCoro::Task<OrvexResearchCreateResponse> createRun(
        OrvexResearchCreateRequest request, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<OrvexResearchCreateResponse> cloneRun(
        QString runId, OrvexResearchCloneRequest request, QString idempotencyKey)
        = 0;
    // Start gathering the evidence of `config` for the preflight of `preflightRevision`.
    virtual QCoro::Task<OrvexResearchPreparationJob> createPreparation(
        OrvexResearchRunConfig config, QString preflightRevision, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<OrvexResearchPreparationJob> getPreparation(QString preparationId) = 0;
    virtual QCoro::Task<OrvexResearchPreparationJob> cancelPreparation(QString preparationId) = 0;

    // Public read-only links of a run. Layer names are trimmed; blank ones are left out.
    virtual QCoro::Task<QList<OrvexResearchShareRecord>> listShares(QString runId) = 0;
    // What a link with `layers` would show; no query at all without a layer.
    virtual QCoro::Task<OrvexResearchSharePreview> previewShare(QString runId, QStringList layers)
        = 0;
    // Publishes the view previewed as `expectedProjectionHash` (64 lowercase hex digits once
    // trimmed); the server refuses when the view has changed since.
    virtual QCoro::Task<OrvexResearchShareCreated> createShare(
        QString runId, QString expectedProjectionHash, QStringList layers)
        = 0;
    virtual QCoro::Task<OrvexResearchShareRecord> revokeShare(QString runId, QString shareId) = 0;
    // Evidence: one frozen item of a run.
    virtual QCoro::Task<OrvexResearchEvidenceResult> getEvidence(QString runId, QString evidenceId)
        = 0;
    // What a run did, after the fact: its model calls a page at a time (a given limit lies in
    // 1..100) and its diagnostics.
    virtual QCoro::Task<OrvexResearchCallPage> listCalls(
        QString runId, std::optional<QString> cursor, std::optional<int> limit)
        = 0;
    virtual QCoro::Task<OrvexResearchDiagnosticsReport> getDiagnostics(QString runId) = 0;
    // Two different saved runs side by side, with the server's verdict on whether they are
    // like for like.
    virtual QCoro::Task<OrvexResearchComparison> compareRuns(QString leftRunId, QString rightRunId)
        = 0;
};

} // namespace orvex
