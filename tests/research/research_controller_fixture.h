/*
 * Runs a research controller against a sample backend and records where its event streams resume.
 * The controller's calls pass through a recording wrapper to the client, which is built on the
 * session's API; only opening a stream leaves a trace on the way. The fixture starts and counts
 * work directly on the backend, while its observation, connection and cursor helpers read the
 * controller, so a test can hold one side against the other. Session and controller are both given
 * the fixture's manual clock. The session must exist before the other parts are built, because
 * they are reached through it.
 */
#pragma once

#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_controller.h"
#include "sample_backend/research_runs.h"
#include "tests/support/sample_session.h"

#include <QList>
#include <QPair>

#include <memory>

namespace orvex::test {

// The research client, remembering where each event stream was asked to resume.
class ResumeRecordingResearch : public OrvexResearchApi {
public:
    // Takes sole ownership of the client. The overrides call it without a null check, so a client
    // has to be given.
    explicit ResumeRecordingResearch(std::unique_ptr<OrvexResearchClient> client)
        : _client(std::move(client))
    {
    }

    // (after, Last-Event-ID) of every stream opened, oldest first.
    QList<QPair<qint64, std::optional<QString>>> resumes;

    // Like the other forwarders, this hands back the client's own task without awaiting it, so
    // results and errors reach the caller unchanged. Arguments arrive by value and are moved on,
    // since nothing here needs them afterwards.
    QCoro::Task<OrvexResearchRunView> getRun(QString runId) override
    {
        return _client->getRun(std::move(runId));
    }
    QCoro::Task<OrvexResearchStagePage> listStages(QString runId) override
    {
        return _client->listStages(std::move(runId));
    }
    QCoro::Task<OrvexResearchArtifact> getArtifact(QString runId, QString artifactId) override
    {
        return _client->getArtifact(std::move(runId), std::move(artifactId));
    }
    OrvexResearchEventStream streamEvents(
        QString runId, qint64 after, std::optional<QString> lastEventId) override
    {
        // The entry is made before lastEventId is moved into the client call, because the text of
        // a moved-from id can no longer be relied on. It notes the request to open, whether or not
        // the stream ever delivers an event: after = 7 with no id adds (7, nullopt).
        resumes.append({after, lastEventId});
        return _client->streamEvents(std::move(runId), after, std::move(lastEventId));
    }
    QCoro::Task<OrvexResearchRunHistoryPage> listRuns(OrvexResearchRunListQuery query) override
    {
        return _client->listRuns(std::move(query));
    }
    QCoro::Task<OrvexResearchLifecycleResult> cancelRun(QString runId) override
    {
        return _client->cancelRun(std::move(runId));
    }
    QCoro::Task<OrvexResearchLifecycleResult> recoverRun(
        QString runId, OrvexResearchRecoverRequest request, QString idempotencyKey) override
    {
        return _client->recoverRun(std::move(runId), std::move(request), std::move(idempotencyKey));
    }
    QCoro::Task<OrvexResearchMarkdownExport> exportMarkdown(QString runId) override
    {
        return _client->exportMarkdown(std::move(runId));
    }
    QCoro::Task<OrvexResearchCatalogPreview> catalog() override { return _client->catalog(); }
    QCoro::Task<OrvexResearchSymbolsResponse> searchSymbols(QString query) override
    {
        return _client->searchSymbols(std::move(query));
    }
    QCoro::Task<OrvexResearchPreflightPreview> preflight(OrvexResearchRunConfig config) override
    {
        return _client->preflight(std::move(config));
    }
    QCoro::Task<OrvexResearchCreateResponse> createRun(
        OrvexResearchCreateRequest request, QString idempotencyKey) override
    {
        return _client->createRun(std::move(request), std::move(idempotencyKey));
    }
    QCoro::Task<OrvexResearchCreateResponse> cloneRun(
        QString runId, OrvexResearchCloneRequest request, QString idempotencyKey) override
    {
        return _client->cloneRun(std::move(runId), std::move(request), std::move(idempotencyKey));
    }
    QCoro::Task<OrvexResearchPreparationJob> createPreparation(
        OrvexResearchRunConfig config, QString preflightRevision, QString idempotencyKey) override
    {
        return _client->createPreparation(
            std::move(config), std::move(preflightRevision), std::move(idempotencyKey));
    }
    QCoro::Task<OrvexResearchPreparationJob> getPreparation(QString preparationId) override
    {
        return _client->getPreparation(std::move(preparationId));
    }
    QCoro::Task<OrvexResearchPreparationJob> cancelPreparation(QString preparationId) override
    {
        return _client->cancelPreparation(std::move(preparationId));
    }
    QCoro::Task<QList<OrvexResearchShareRecord>> listShares(QString runId) override
    {
        return _client->listShares(std::move(runId));
    }
    QCoro::Task<OrvexResearchSharePreview> previewShare(QString runId, QStringList layers) override
    {
        return _client->previewShare(std::move(runId), std::move(layers));
    }
    QCoro::Task<OrvexResearchShareCreated> createShare(
        QString runId, QString expectedProjectionHash, QStringList layers) override
    {
        return _client->createShare(
            std::move(runId), std::move(expectedProjectionHash), std::move(layers));
    }
    QCoro::Task<OrvexResearchShareRecord> revokeShare(QString runId, QString shareId) override
    {
        return _client->revokeShare(std::move(runId), std::move(shareId));
    }
    QCoro::Task<OrvexResearchEvidenceResult> getEvidence(QString runId, QString evidenceId) override
    {
        return _client->getEvidence(std::move(runId), std::move(evidenceId));
    }
    QCoro::Task<OrvexResearchCallPage> listCalls(
        QString runId, std::optional<QString> cursor, std::optional<int> limit) override
    {
        // An optional int costs nothing to copy, so limit is the one argument passed without a
        // move.
        return _client->listCalls(std::move(runId), std::move(cursor), limit);
    }
    QCoro::Task<OrvexResearchDiagnosticsReport> getDiagnostics(QString runId) override
    {
        return _client->getDiagnostics(std::move(runId));
    }
    QCoro::Task<OrvexResearchComparison> compareRuns(QString leftRunId, QString rightRunId) override
    {
        return _client->compareRuns(std::move(leftRunId), std::move(rightRunId));
    }

private:
    std::unique_ptr<OrvexResearchClient> _client;
};

// A signed-in sample session with paced-off research runs and a controller over it; time moves
// only when a test advances `clock`.
struct ResearchControllerFixture {
    // {id} is literal text. requests() passes it on unfilled, so it asks about the route pattern
    // and not about the path of a single run.
    static constexpr const char *kRunRoute = "/api/v1/orvex-research/runs/{id}";
    static constexpr const char *kEventsRoute = "/api/v1/orvex-research/runs/{id}/events";

    // Members are initialised in the order they are declared, not the order written here. That
    // puts session ahead of runs and research, which both dereference it.
    ResearchControllerFixture()
        : session(std::make_unique<SampleSession>(clock)),
          runs(&sample::SampleResearchRuns::of(session->backend)),
          research(std::make_shared<ResumeRecordingResearch>(
              OrvexResearchClient::fromApi(*session->api)))
    {
        OrvexApi &api = *session->api;
        // The callback captures the API object itself, not the local name for it, so it still
        // works after the constructor returns, but only while session is alive.
        controller = std::make_unique<OrvexResearchController>(
            research, api, [&api] { return orvexResearchAccountFingerprint(api); }, clock);
    }
    ~ResearchControllerFixture()
    {
        // The controller has to go before the session, since it and its fingerprint callback refer
        // to the API that the session holds.
        controller.reset();
        session.reset();
    }

    // Starts a run for the ordinary account and returns its id. With the default of 0 the run is
    // left as the backend created it; startRun(3) also advances it by 3 steps before returning.
    QString startRun(int steps = 0)
    {
        const QString run = runs->startRun(
            QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId), QStringLiteral("MRDN"));
        if (steps > 0)
            runs->advance(run, steps);
        return run;
    }
    int requests(const char *route) const
    {
        return session->backend.requestCount(QString::fromLatin1(route));
    }
    // Call this only once the controller has an observation, as the pointer is dereferenced
    // unchecked. connection() and cursor() can be called before that.
    const OrvexResearchObservationState &observation() const { return *controller->observation(); }
    OrvexResearchConnectionMode connection() const
    {
        // Having no observation also reads as idle, so idle alone does not prove that a run is
        // being observed.
        return controller->observation() ? controller->observation()->connection()
                                         : OrvexResearchConnectionMode::idle;
    }
    qint64 cursor() const
    {
        // -1 means that there is no observation to take a cursor from.
        return controller->observation() ? controller->observation()->cursor() : -1;
    }

    // Declared first so that it is built before the session and controller that use it, and
    // destroyed after them.
    ManualClock clock;
    std::unique_ptr<SampleSession> session;
    // Borrowed from the session's backend, so it must not be used once session is reset.
    sample::SampleResearchRuns *runs;
    // Shared with the controller; the fixture keeps its own handle so that tests can read
    // `resumes`.
    std::shared_ptr<ResumeRecordingResearch> research;
    std::unique_ptr<OrvexResearchController> controller;
};

} // namespace orvex::test
