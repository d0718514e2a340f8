// Bringing two new runs into a history pane of 400 loaded rows, beside building the pane over
// those 400 rows in the same process: the pane moves and updates its rows in place. Counters
// give both medians and their ratio.
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/history/orvex_research_history_pane.h"
#include "app/research/orvex_research_controller.h"
#include "bench/bench_timing.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/signed_in_api.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSignalBlocker>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace orvex;

namespace {

constexpr int kLoadedRuns = 400;

// Lays out every row as a shown pane would before its next paint.
void settleLayout(QWidget &pane)
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    pane.layout()->activate();
}

void refreshNewestIntoLoadedRows(benchmark::State &state)
{
    sample::SampleBackend backend;
    sample::installRoutes(backend);
    backend.setRecordingRequests(false);
    backend.start();
    ManualClock clock;
    auto api = test::signedInApi(backend, clock);
    sample::SampleResearchRuns &runs = sample::SampleResearchRuns::of(backend);
    const QString user = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
    for (int i = 0; i < kLoadedRuns; ++i)
        runs.startRun(user, QStringLiteral("MRDN"));
    auto runController = OrvexResearchController::fromApi(*api);
    auto history = OrvexResearchHistoryController::fromApi(*api, *runController);
    const auto availability
        = OrvexResearchGenerationAvailability::resolve({true, user, true, true});

    std::vector<double> updates;
    std::vector<double> builds;
    for (auto _ : state) {
        test::await(history->loadInitial());
        while (history->runs().size() < kLoadedRuns)
            test::await(history->loadMore());

        std::unique_ptr<OrvexResearchHistoryPane> pane;
        builds.push_back(millisecondsOf([&] {
            pane = std::make_unique<OrvexResearchHistoryPane>(
                *history, availability, OrvexResearchHistoryPane::Callbacks {});
            pane->resize(260, 900);
            pane->show();
            settleLayout(*pane);
        }));

        runs.startRun(user, QStringLiteral("MRDN"));
        runs.startRun(user, QStringLiteral("MRDN"));
        {
            // The read itself is not the pane's work.
            const QSignalBlocker quiet(history.get());
            if (test::await(history->refreshNewest()) != 2)
                state.SkipWithError("the refresh did not bring two runs");
        }
        updates.push_back(millisecondsOf([&] {
            pane->refresh();
            settleLayout(*pane);
        }));
        state.SetIterationTime(updates.back() / 1000);
    }
    const double updateMs = median(updates);
    const double buildMs = median(builds);
    state.counters["update_ms"] = updateMs;
    state.counters["build_ms"] = buildMs;
    state.counters["ratio"] = buildMs > 0 ? updateMs / buildMs : 0;
}
BENCHMARK(refreshNewestIntoLoadedRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
