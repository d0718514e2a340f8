/*
 * Prepares what a share-link test needs: a backend holding one advanced run, a client to call
 * directly, and a controller already set to that run. Requests made through either the client or
 * the controller can be read back by route from the backend.
 */
#pragma once

#include "app/research/orvex_research_client.h"
#include "app/research/share/orvex_research_shares_controller.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/research_shares.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/sample_session.h"

#include <memory>

namespace orvex::test {

// A signed-in sample session with a finished run of the ordinary account and a shares
// controller over the research client.
struct ShareFixture {
    static constexpr const char *kSharesRoute = "/api/v1/orvex-research/runs/{id}/shares";
    static constexpr const char *kPreviewRoute = "/api/v1/orvex-research/runs/{id}/share/preview";
    static constexpr const char *kRevokeRoute
        = "/api/v1/orvex-research/runs/{id}/shares/{share}/revoke";

    ShareFixture()
        : session(std::make_unique<SampleSession>(clock)),
          runs(&sample::SampleResearchRuns::of(session->backend)),
          shares(&sample::SampleResearchShares::of(session->backend)),
          research(OrvexResearchClient::fromApi(*session->api)),
          controller(std::make_unique<OrvexResearchSharesController>(research))
    {
        runId = runs->startRun(
            QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId), QStringLiteral("MRDN"));
        // The run is advanced before the controller is told of it, so the controller does not meet
        // it halfway.
        runs->advance(runId, 100);
        controller->setRun(runId);
    }
    ~ShareFixture()
    {
        // The controller goes while the session behind its client is still there.
        controller.reset();
        session.reset();
    }

    // Returns the requests themselves and not just a number, so tests can check the query and body
    // of the latest one.
    std::vector<sample::SampleBackend::SeenRequest> sent(const char *route) const
    {
        return session->backend.requestsTo(QString::fromLatin1(route));
    }
    // Only switches layers on. Layers chosen earlier and not named here stay chosen.
    void choose(std::initializer_list<OrvexResearchShareLayer> layers)
    {
        for (OrvexResearchShareLayer layer : layers)
            controller->toggleLayer(layer, true);
    }

    ManualClock clock;
    std::unique_ptr<SampleSession> session;
    // This pointer and the next are borrowed from the session's backend and end with it.
    sample::SampleResearchRuns *runs;
    sample::SampleResearchShares *shares;
    std::shared_ptr<OrvexResearchApi> research;
    std::unique_ptr<OrvexResearchSharesController> controller;
    QString runId;
};

} // namespace orvex::test
