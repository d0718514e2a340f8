#pragma once

#include "app/research/history/orvex_research_history_controller.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"

#include <memory>

namespace orvex::test {

// The run controller's fixture with the saved history seeded on the backend (45 runs of the
// ordinary account) and a history controller over it.
struct HistoryFixture : ResearchControllerFixture {
    static constexpr const char *kListRoute = "/api/v1/orvex-research/runs";

    HistoryFixture()
    {
        runs->seedSavedHistory();
        OrvexApi &api = *session->api;
        history = std::make_unique<OrvexResearchHistoryController>(
            research, *controller, api, [&api] { return orvexResearchAccountFingerprint(api); });
    }
    ~HistoryFixture() { history.reset(); }

    QString ordinaryUser() const
    {
        return QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
    }
    // A new run on top of the account's history.
    QString newRun() { return runs->startRun(ordinaryUser(), QStringLiteral("MRDN")); }
    QStringList ids() const
    {
        QStringList ids;
        for (const OrvexResearchRunSummary &run : history->runs())
            ids.append(run.id);
        return ids;
    }
    std::vector<sample::SampleBackend::SeenRequest> listRequests() const
    {
        return session->backend.requestsTo(QString::fromLatin1(kListRoute));
    }

    std::unique_ptr<OrvexResearchHistoryController> history;
};

} // namespace orvex::test
