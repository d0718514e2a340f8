#pragma once

#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/orvex_research_client.h"
#include "base/clock.h"
#include "sample_backend/research_diagnostics.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"

#include <memory>

namespace orvex::test {

// A signed-in sample session with its sample runs (one of each status; the succeeded one made
// 1,100 model calls) and an Inspect controller over the research client.
struct InspectFixture {
    static constexpr const char *kCallsRoute = "/api/v1/orvex-research/runs/{run_id}/calls";

    InspectFixture()
        : session(std::make_unique<SampleSession>(clock)),
          runs(&sample::SampleResearchRuns::of(session->backend)),
          research(OrvexResearchClient::fromApi(*session->api)),
          inspect(OrvexResearchInspectController::fromApi(research))
    {
        runs->ensureSampleRuns(userId());
    }
    ~InspectFixture()
    {
        inspect.reset();
        session.reset();
    }

    static QString userId() { return QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId); }
    // The sample run of `status` ("succeeded", "running", "queued", "canceling", "canceled",
    // "failed", "expired").
    QString runOf(const char *status) const
    {
        for (const sample::SampleResearchRun *run : runs->runsOf(userId())) {
            if (run->status == QLatin1String(status))
                return run->id;
        }
        return {};
    }
    sample::SampleResearchCallFaults &callFaults(const QString &runId)
    {
        return sample::SampleResearchInspect::of(session->backend).faults(runId);
    }
    int callRequests() const
    {
        return session->backend.requestCount(QString::fromLatin1(kCallsRoute));
    }
    OrvexResearchCallLedgerController &ledger() const { return inspect->callLedger(); }

    ManualClock clock;
    std::unique_ptr<SampleSession> session;
    sample::SampleResearchRuns *runs;
    std::shared_ptr<OrvexResearchApi> research;
    std::unique_ptr<OrvexResearchInspectController> inspect;
};

} // namespace orvex::test
