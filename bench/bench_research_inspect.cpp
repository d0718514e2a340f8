// A page of 50 model calls appended to the call ledger until the window has repainted: the 20th
// page onto 950 tiles beside the first page onto none. Counters give both medians and their
// ratio.
#include "app/research/inspect/orvex_research_call_ledger_controller.h"
#include "app/research/inspect/orvex_research_call_ledger_view.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace orvex;

namespace {

constexpr int kPageSize = OrvexResearchCallLedgerController::kPageSize;
constexpr int kPages = OrvexResearchCallLedgerController::kPageLimit;

// Calls of every shape a tile shows: fallbacks with reasons, unknown costs, exact token texts.
const std::vector<OrvexResearchCallRecord> &benchCalls()
{
    static const std::vector<OrvexResearchCallRecord> calls = [] {
        std::vector<OrvexResearchCallRecord> made;
        for (int index = 0; index < kPageSize * kPages; ++index) {
            OrvexResearchCallRecord call;
            call.id = QStringLiteral("call-%1").arg(index);
            call.stageId = QStringLiteral("stage-%1").arg(index % 11);
            call.attemptId = QStringLiteral("attempt-%1").arg(index);
            call.callKind
                = index % 10 == 3 ? QStringLiteral("fallback") : QStringLiteral("primary");
            call.requestedModel = QStringLiteral("kestrel/k-pro");
            call.resolvedModel = call.requestedModel;
            call.actualModel
                = index % 10 == 3 ? QStringLiteral("kestrel/k-flash") : call.requestedModel;
            if (index % 10 == 3)
                call.fallbackReason = QStringLiteral("The requested model was over capacity.");
            call.status = QStringLiteral("succeeded");
            call.inputTokens = 1'000 + index;
            call.exactOutputTokens = QStringLiteral("123456789012345678901234567890");
            call.estimatedCostMicroUsd = 1'500 + index;
            call.costUnknown = index % 10 == 6;
            call.actualCostMicroUsd = 1'400 + index;
            call.durationMs = 800 + index;
            made.push_back(std::move(call));
        }
        return made;
    }();
    return calls;
}

// Page n of the calls, at once; the cursor is the page's number.
QCoro::Task<OrvexResearchCallPage> benchCallPage(QString, std::optional<QString> cursor, int)
{
    const int page = cursor ? cursor->toInt() : 0;
    OrvexResearchCallPage answer;
    const auto &calls = benchCalls();
    for (int index = page * kPageSize; index < (page + 1) * kPageSize; ++index)
        answer.calls.append(calls[std::size_t(index)]);
    answer.nextCursor = QString::number(page + 1);
    co_return answer;
}

void paintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

// A shown ledger holding `pages` pages; times the next page until it is painted.
double appendAfter(int pages)
{
    OrvexResearchCallLedgerController ledger(&benchCallPage);
    ledger.setRun(QStringLiteral("6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
    QScrollArea window;
    window.setWidgetResizable(true);
    window.setWidget(new OrvexResearchCallLedgerView(ledger));
    window.resize(900, 900);
    window.show();
    for (int page = 0; page < pages; ++page)
        page == 0 ? ledger.loadFirst() : ledger.loadMore();
    paintPending();
    return millisecondsOf([&] {
        pages == 0 ? ledger.loadFirst() : ledger.loadMore();
        paintPending();
    });
}

void appendingAPageOfCalls(benchmark::State &state)
{
    std::vector<double> firstMs;
    std::vector<double> twentiethMs;
    for (auto _ : state) {
        firstMs.push_back(appendAfter(0));
        twentiethMs.push_back(appendAfter(kPages - 1));
        state.SetIterationTime(twentiethMs.back() / 1000);
    }
    const double first = median(firstMs);
    const double twentieth = median(twentiethMs);
    state.counters["first_page_ms"] = first;
    state.counters["twentieth_page_ms"] = twentieth;
    state.counters["ratio"] = first > 0 ? twentieth / first : 0;
}
BENCHMARK(appendingAPageOfCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
