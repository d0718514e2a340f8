#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_budget.h"
#include "app/ui/research_markdown_document.h"
#include "base/clock.h"
#include "tests/ui/research_shapes.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <numeric>

namespace {

using orvex::test::ResearchShape;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr int kWidth = 600;

// The floor of showing this much text at all: the same characters laid out as plain text.
double plainLayoutMs(const QString &text)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QTextDocument document;
        document.setTextWidth(kWidth);
        const double start = threadCpuMs();
        orvex::buildPlainResearchDocument(document, text);
        benchmark::DoNotOptimize(document.size());
        best = std::min(best, threadCpuMs() - start);
    }
    return best;
}

// What one render cost this thread: all of it, until the text is laid out to its end, and the
// longest stretch of it the window waited for.
struct Spent {
    double totalMs = 0;
    double longestTurnMs = 0;

    void add(double turnMs)
    {
        totalMs += turnMs;
        longestTurnMs = std::max(longestTurnMs, turnMs);
    }
};

// Runs the event loop until the view has laid its text out to the end, a slice at a time.
void finishLayout(const orvex::ResearchMarkdown &view, Spent &spent)
{
    while (!view.isLaidOut()) {
        const double start = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        spent.add(threadCpuMs() - start);
    }
}

// Thread CPU time of each render, against laying the same characters out as plain text.
void reportRenders(benchmark::State &state, const QString &source, const QList<Spent> &spent,
    const orvex::ResearchMarkdown &view)
{
    const double mean = std::accumulate(spent.cbegin(), spent.cend(), 0.0,
                            [](double sum, const Spent &one) { return sum + one.totalMs; })
        / double(spent.size());
    const auto worst = [&](double Spent::*field) {
        double most = 0;
        for (const Spent &one : spent)
            most = std::max(most, one.*field);
        return most;
    };
    state.counters["chars"] = double(source.size());
    state.counters["markdown"] = view.isPlain() ? 0 : 1;
    state.counters["cpu_ms"] = mean;
    state.counters["worst_cpu_ms"] = worst(&Spent::totalMs);
    // The longest the window waited, once the work is cut into slices.
    state.counters["worst_turn_ms"] = worst(&Spent::longestTurnMs);
    // Against laying the same characters out as plain text, measured beside it.
    state.counters["x_plain_layout"] = mean / plainLayoutMs(source);
}

// One render of a whole text as a report page does it when the text has arrived: parse, build
// the document and lay it out at the view's width, the end of a long text on later turns of the
// event loop.
void render(benchmark::State &state, ResearchShape shape)
{
    const QString source = orvex::test::researchShape(shape, state.range(0));
    orvex::ManualClock clock;
    orvex::ResearchMarkdown view(
        QString(), [](QString) {}, [](QString) {}, false, {}, clock);
    view.resize(kWidth, 100);
    view.setData(source, false);
    Spent warmUp;
    finishLayout(view, warmUp);
    QList<Spent> spent;
    for (auto _ : state) {
        Spent one;
        const double start = threadCpuMs();
        view.setData(source, false);
        one.add(threadCpuMs() - start);
        finishLayout(view, one);
        spent.append(one);
    }
    reportRenders(state, source, spent, view);
}

// A page that opens with the whole text: built, then laid out while the page's layouts settle
// its width, until it is on screen and laid out to its end.
void show(benchmark::State &state, ResearchShape shape)
{
    const QString source = orvex::test::researchShape(shape, state.range(0));
    orvex::ManualClock clock;
    QList<Spent> spent;
    std::unique_ptr<QScrollArea> page;
    orvex::ResearchMarkdown *view = nullptr;
    for (auto _ : state) {
        page = std::make_unique<QScrollArea>();
        page->setWidgetResizable(true);
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        page->setWidget(body);
        page->resize(kWidth, 800);
        const double start = threadCpuMs();
        view = new orvex::ResearchMarkdown(
            source, [](QString) {}, [](QString) {}, false, {}, clock);
        layout->addWidget(view);
        page->show();
        QCoreApplication::processEvents();
        Spent one;
        one.add(threadCpuMs() - start);
        finishLayout(*view, one);
        spent.append(one);
    }
    reportRenders(state, source, spent, *view);
}

// Sizes up to the largest text parsed as Markdown.
void textSizes(benchmark::internal::Benchmark *benchmark)
{
    for (const qsizetype size :
        {qsizetype(25000), qsizetype(50000), qsizetype(100000), orvex::kResearchMarkdownMaxChars})
        benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

// Sizes up to the largest text parsed as Markdown, and the size at which a text of one-line
// blocks of `unit` characters each reaches the line limit.
template<int unit>
void textSizesAndLineLimit(benchmark::internal::Benchmark *benchmark)
{
    textSizes(benchmark);
    benchmark->Arg(unit * orvex::kResearchMarkdownMaxLines);
}

// Rows of an eight-column table up to the supported length.
void tableRows(benchmark::internal::Benchmark *benchmark)
{
    for (const int rows : {250, 500, 1000, 2000})
        benchmark->Arg(rows);
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

// Rows of a table of the most columns, up to the most cells.
void wideRows(benchmark::internal::Benchmark *benchmark)
{
    for (const int part : {8, 4, 2, 1})
        benchmark->Arg(orvex::test::kWideRowsAtTheLimit / part);
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

BENCHMARK_CAPTURE(render, report, ResearchShape::report)->Apply(textSizes);
BENCHMARK_CAPTURE(render, denseFormatting, ResearchShape::denseFormatting)->Apply(textSizes);
BENCHMARK_CAPTURE(render, longTable, ResearchShape::longTable)->Apply(tableRows);
BENCHMARK_CAPTURE(render, wideTable, ResearchShape::wideTable)->Apply(wideRows);
BENCHMARK_CAPTURE(render, nestedBrackets, ResearchShape::nestedBrackets)->Apply(textSizes);
BENCHMARK_CAPTURE(render, openBrackets, ResearchShape::openBrackets)->Apply(textSizes);
BENCHMARK_CAPTURE(render, linkOpeners, ResearchShape::linkOpeners)->Apply(textSizes);
BENCHMARK_CAPTURE(render, emphasisRuns, ResearchShape::emphasisRuns)->Apply(textSizes);
BENCHMARK_CAPTURE(render, deepQuotes, ResearchShape::deepQuotes)->Apply(textSizes);
BENCHMARK_CAPTURE(render, deepLists, ResearchShape::deepLists)->Apply(textSizes);
BENCHMARK_CAPTURE(render, autocompletedRows, ResearchShape::autocompletedRows)->Apply(textSizes);
BENCHMARK_CAPTURE(render, shortLines, ResearchShape::shortLines)->Apply(textSizes);
BENCHMARK_CAPTURE(render, shortParagraphs, ResearchShape::shortParagraphs)
    ->Apply(textSizesAndLineLimit<3>);
BENCHMARK_CAPTURE(render, shortItems, ResearchShape::shortItems)->Apply(textSizesAndLineLimit<5>);
BENCHMARK_CAPTURE(render, formulas, ResearchShape::formulas)->Apply(textSizes);
BENCHMARK_CAPTURE(render, unbrokenRun, ResearchShape::unbrokenRun)->Apply(textSizes);
BENCHMARK_CAPTURE(show, report, ResearchShape::report)
    ->Arg(orvex::kResearchMarkdownMaxChars)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK_CAPTURE(show, longTable, ResearchShape::longTable)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

} // namespace
