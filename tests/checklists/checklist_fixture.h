#pragma once

#include "app/checklists/checklists_api.h"
#include "sample_backend/ask_streams.h"
#include "sample_backend/checklist_store.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/endpoint_fixture.h"

namespace orvex::test {

// The sample backend with answers streamed at a few milliseconds a token, and a client that
// shares the manual clock with the tests.
struct ChecklistFixture : EndpointFixture {
    ChecklistFixture() { sample::SampleAsk::of(backend).setTokenPaceMs(1); }

    sample::SampleChecklists &store() { return sample::SampleChecklists::of(backend); }
    static QString user() { return QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId); }
    sample::SampleChecklistRun &serverRun(const QString &id) { return *store().run(user(), id); }
    // A fresh pending run of the three-question dividend template.
    ChecklistRunView newRun(const QString &symbol = QStringLiteral("EMBR"))
    {
        return await(ChecklistsApi::createChecklistRun(
            *api, symbol, QStringLiteral("dividend-safety"), std::nullopt));
    }
    // The seeded run in this state (the first one listed).
    QString seededRun(const QString &status)
    {
        for (const sample::SampleChecklistRun &run : store().runs(user()))
            if (run.status == status)
                return run.id;
        return {};
    }
    int requests(const QString &below)
    {
        return backend.requestCount(QStringLiteral("/api/v1/checklists/runs/{run}") + below);
    }
};

} // namespace orvex::test
