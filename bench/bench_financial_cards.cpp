// The financial cards of the stock page drawn from answers already in the response cache, each
// beside a baseline made and painted at the same size in the same process; counters give both
// medians and their ratio.
#include "app/stock/financials/financial_history.h"
#include "app/stock/financials/financial_ratios.h"
#include "app/stock/financials/financial_statements.h"
#include "app/stock/financials/statements_table.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/analyst_consensus.h"
#include "app/stock/scores/economic_moat.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/stock/scores/orvexquality.h"
#include "app/stock/scores/orvexval.h"
#include "app/ui/section_card.h"
#include "bench/bench_timing.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace orvex;

namespace {

const QSize kWindow(1240, 860);
const QString kSymbol = QStringLiteral("ALPN");

// One financial card: how it is made for a company, and when its answers are in.
struct FinancialCard {
    const char *name;
    std::function<QWidget *(OrvexApi &, const QString &)> make;
    std::function<bool(QWidget *)> ready;
};

// A card whose controller says when its load is over.
template<typename Card>
FinancialCard cardOf(const char *name, std::function<Card *(OrvexApi &, const QString &)> make)
{
    return {name, std::move(make),
        [](QWidget *card) { return !static_cast<Card *>(card)->controller().loading(); }};
}

// Every financial card of one company, in page order.
const std::vector<FinancialCard> &financialCards()
{
    static const std::vector<FinancialCard> cards {
        cardOf<OrvexQualityCard>("quality",
            [](OrvexApi &api, const QString &symbol) {
                return new OrvexQualityCard({.api = api}, symbol);
            }),
        cardOf<FinancialStatementsCard>("statements",
            [](OrvexApi &api, const QString &symbol) {
                return new FinancialStatementsCard({.api = api}, symbol);
            }),
        cardOf<EconomicMoatCard>("moat",
            [](OrvexApi &api, const QString &symbol) {
                return new EconomicMoatCard({.api = api}, symbol);
            }),
        cardOf<OrvexValCard>("valuation",
            [](OrvexApi &api, const QString &symbol) {
                return new OrvexValCard({.api = api}, symbol);
            }),
        cardOf<OrvexDividendCard>("dividends",
            [](OrvexApi &api, const QString &symbol) {
                return new OrvexDividendCard({.api = api}, symbol, {});
            }),
        cardOf<FinancialHistoryCard>("financial history",
            [](OrvexApi &api, const QString &symbol) {
                return new FinancialHistoryCard({.api = api}, symbol);
            }),
        cardOf<AnalystConsensusCard>("consensus",
            [](OrvexApi &api, const QString &symbol) {
                return new AnalystConsensusCard({.api = api}, symbol, {});
            }),
        cardOf<FinancialRatiosCard>("ratios",
            [](OrvexApi &api, const QString &symbol) {
                return new FinancialRatiosCard({.api = api}, symbol);
            }),
    };
    return cards;
}

struct SampleSession {
    sample::SampleBackend backend;
    ManualClock clock;
    std::unique_ptr<OrvexApi> api;

    SampleSession()
    {
        sample::installRoutes(backend);
        backend.setRecordingRequests(false);
        backend.start();
        api = test::signedInApi(backend, clock);
    }
};

void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer deadline;
    deadline.start();
    while (!done() && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void paint(QWidget &widget, QImage &target, const QRegion &dirty = {})
{
    widget.render(&target, QPoint(), dirty);
}

// Builds the financial cards (all, or only the one at `only` when it is not negative) in one column
// of `page` at window size, waits for their answers and paints.
void buildAndPaint(QWidget &page, OrvexApi &api, QImage &target, int only = -1)
{
    auto *column = new QVBoxLayout(&page);
    std::vector<std::pair<QWidget *, const FinancialCard *>> built;
    const std::vector<FinancialCard> &cards = financialCards();
    for (std::size_t index = 0; index < cards.size(); ++index) {
        if (only >= 0 && std::size_t(only) != index)
            continue;
        QWidget *widget = cards[index].make(api, kSymbol);
        column->addWidget(widget);
        built.emplace_back(widget, &cards[index]);
    }
    page.resize(kWindow);
    waitUntil([&] {
        return std::all_of(built.cbegin(), built.cend(),
            [](const auto &entry) { return entry.second->ready(entry.first); });
    });
    paint(page, target);
}

// All cards, or with an argument the one card at that index, against an empty card frame.
void buildAndPaintCards(benchmark::State &state)
{
    const int only = int(state.range(0));
    if (only >= 0)
        state.SetLabel(financialCards()[std::size_t(only)].name);
    SampleSession session;
    QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
    // The first round fills the response cache; the measured ones read from it.
    buildAndPaint(*std::make_unique<QWidget>(), *session.api, target, only);
    // Tearing a page down is timed apart: it happens when the user leaves, not when a page opens.
    std::vector<double> times;
    std::vector<double> baselines;
    std::vector<double> teardowns;
    for (auto _ : state) {
        auto empty = std::make_unique<QWidget>();
        baselines.push_back(millisecondsOf([&] {
            auto *column = new QVBoxLayout(empty.get());
            column->addWidget(new SectionCard(QStringLiteral("Empty"), new QWidget));
            empty->resize(kWindow);
            paint(*empty, target);
        }));
        auto page = std::make_unique<QWidget>();
        times.push_back(millisecondsOf([&] { buildAndPaint(*page, *session.api, target, only); }));
        state.SetIterationTime(times.back() / 1000);
        teardowns.push_back(millisecondsOf([&] { page.reset(); }));
    }
    state.counters["median_ms"] = median(times);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(baselines) > 0 ? median(times) / median(baselines) : 0;
    state.counters["teardown_ms"] = median(teardowns);
}
BENCHMARK(buildAndPaintCards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Arg(-1)
    ->Apply([](benchmark::internal::Benchmark *bench) {
        for (std::size_t index = 0; index < financialCards().size(); ++index)
            bench->Arg(int64_t(index));
    });

// One frame of the statements table moving by one period column: scroll, then paint the card where
// it changed (the table, as a window repaints it) or, with `whole`, all of it.
void statementsScroll(benchmark::State &state, bool whole)
{
    SampleSession session;
    FinancialStatementsCard card({.api = *session.api}, kSymbol, PeriodType::quarterly);
    card.resize(kWindow);
    waitUntil([&] { return !card.controller().loading(); });
    StatementsTable *table = card.table();
    const int step = qRound(table->metrics().periodWidth);
    QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
    QWidget bare;
    bare.resize(kWindow);
    paint(card, target);
    const QRegion dirty
        = whole ? QRegion() : QRegion(QRect(table->mapTo(&card, QPoint()), table->size()));
    std::vector<double> times;
    std::vector<double> baselines;
    int offset = 0;
    for (auto _ : state) {
        baselines.push_back(millisecondsOf([&] { paint(bare, target); }));
        offset = offset + step > table->maximumScrollOffset() ? 0 : offset + step;
        times.push_back(millisecondsOf([&] {
            table->setScrollOffset(offset);
            paint(card, target, dirty);
        }));
        state.SetIterationTime(times.back() / 1000);
    }
    state.counters["median_ms"] = median(times);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(baselines) > 0 ? median(times) / median(baselines) : 0;
}
void statementsScrollByOneColumn(benchmark::State &state)
{
    statementsScroll(state, false);
}
BENCHMARK(statementsScrollByOneColumn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void statementsScrollRepaintingTheWholeCard(benchmark::State &state)
{
    statementsScroll(state, true);
}
BENCHMARK(statementsScrollRepaintingTheWholeCard)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace
