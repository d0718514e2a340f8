// The transcript research pane's hot paths, each beside its baseline: the progress graph with
// 8 sources of 40 chunks and 3 rounds at 1240 px against the same marks in a plain grid; a
// task update of 20 tasks against the graph's first build; a 3,000-word reply streamed in 300
// deltas and shown as it arrives against one render of the final text, both in a window.
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/ui/box_painting.h"
#include "app/ui/filled_box.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using orvex::json::Array;
using orvex::json::Object;

constexpr int kSources = 8;
constexpr int kChunks = 40;
constexpr int kRounds = 3;

std::string sourceId(int s)
{
    return "src-" + std::to_string(s);
}

// Eight calls of 2026 Q3 back, 40 chunks each, three rounds of one batch per source, a report.
orvex::ResearchGraphInputs bigRun(int changed = 0, int revision = 1)
{
    Array sources;
    Array tasks;
    int ordinal = 0;
    for (int s = 0; s < kSources; ++s) {
        const int q = 2026 * 4 + 2 - s;
        sources.push_back(Object {{"id", sourceId(s)}, {"kind", "transcript"},
            {"title", "Call " + std::to_string(s)}, {"year", q / 4}, {"quarter", q % 4 + 1}});
        for (int c = 0; c < kChunks; ++c) {
            const bool flipped = ordinal < changed;
            tasks.push_back(Object {{"id", "c-" + std::to_string(s) + "-" + std::to_string(c)},
                {"phase", "extraction"}, {"source_id", sourceId(s)}, {"chunk_index", c},
                {"state",
                    flipped          ? "completed"
                        : c % 3 == 0 ? "running"
                                     : "queued"},
                {"ordinal", ordinal++}});
        }
    }
    for (int r = 1; r <= kRounds; ++r) {
        for (int s = 0; s < kSources; ++s) {
            Array dependencies;
            if (r == 1) {
                for (int c = 0; c < kChunks; ++c)
                    dependencies.push_back(
                        boost::json::value("c-" + std::to_string(s) + "-" + std::to_string(c)));
            } else {
                dependencies.push_back(
                    boost::json::value("r" + std::to_string(r - 1) + "-" + std::to_string(s)));
            }
            tasks.push_back(Object {{"id", "r" + std::to_string(r) + "-" + std::to_string(s)},
                {"phase", "compaction"}, {"source_id", sourceId(s)}, {"round", r},
                {"batch_index", 0}, {"state", "queued"}, {"dependencies", dependencies},
                {"ordinal", ordinal++}});
        }
    }
    tasks.push_back(Object {
        {"id", "report"}, {"phase", "synthesis"}, {"state", "queued"}, {"ordinal", ordinal}});
    QSet<QString> completedNow;
    for (int i = 0; i < changed; ++i)
        completedNow.insert(QStringLiteral("c-0-%1").arg(i));
    return {Object {{"phase", "extraction"}, {"started_at", "2026-10-01T10:00:00Z"},
                {"counts", Object {{"total", ordinal + 1}}}, {"tasks", tasks}},
        sources, 2026, 3, revision, completedNow};
}

// A square of the graph's look, painted on its own.
class PlainMark : public QWidget {
public:
    PlainMark() { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = orvex::accent();
        fill.setAlphaF(0.08f);
        orvex::paintBox(painter, QRectF(rect()), fill, orvex::accent(), 3);
        painter.setFont(orvex::materialIconFont(13));
        painter.drawText(rect(), Qt::AlignCenter, orvex::materialGlyph(0xEEAF));
    }
};

void paint(QWidget &widget, QImage &canvas)
{
    canvas.fill(Qt::white);
    widget.render(&canvas);
}

void BM_PlainMarkGrid(benchmark::State &state)
{
    QImage canvas(1240, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget grid;
        auto *layout = new QGridLayout(&grid);
        layout->setSpacing(5);
        for (int i = 0; i < kSources * (kChunks + kRounds) + 1; ++i)
            layout->addWidget(new PlainMark, i / 40, i % 40);
        grid.resize(1240, 1400);
        layout->activate();
        paint(grid, canvas);
    }
}
BENCHMARK(BM_PlainMarkGrid)->Unit(benchmark::kMillisecond);

void BM_GraphFirstBuild(benchmark::State &state)
{
    orvex::ManualClock clock;
    const orvex::ResearchGraphInputs inputs = bigRun();
    QImage canvas(1240, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        orvex::ResearchProgressGraph graph(clock);
        graph.resize(1240, 1400);
        graph.setInputs(inputs);
        graph.layout()->activate();
        paint(graph, canvas);
    }
}
BENCHMARK(BM_GraphFirstBuild)->Unit(benchmark::kMillisecond);

void BM_GraphTaskUpdate(benchmark::State &state)
{
    orvex::ManualClock clock;
    orvex::ResearchProgressGraph graph(clock);
    graph.resize(1240, 1400);
    graph.setInputs(bigRun());
    graph.layout()->activate();
    QImage canvas(1240, 1400, QImage::Format_ARGB32_Premultiplied);
    int revision = 1;
    for (auto _ : state) {
        ++revision;
        graph.setInputs(bigRun(revision % 2 == 0 ? 20 : 0, revision));
        paint(graph, canvas);
    }
}
BENCHMARK(BM_GraphTaskUpdate)->Unit(benchmark::kMillisecond);

// What a discussion list shows of a reply that keeps to its end: a window 600 pixels high onto
// it, which lays out and paints, as a window does, only what changed, and follows the end.
struct ReplyWindow {
    ReplyWindow()
    {
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(440, 600);
        area.show();
        frame();
    }
    // A new reply in the window, shown at once.
    orvex::ResearchMarkdown &show(const QString &text, bool streaming, orvex::Clock &clock)
    {
        auto *markdown = new orvex::ResearchMarkdown(
            text, [](const QString &) {}, [](const QString &) {}, streaming, {}, clock);
        // Inside the list's content, as in the discussion.
        auto *content = orvex::scrolledListContent(&orvex::paper);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(markdown);
        area.setWidget(content);
        frame();
        return *markdown;
    }
    // The window's next frame.
    void frame()
    {
        QCoreApplication::processEvents();
        QScrollBar *bar = area.verticalScrollBar();
        if (bar->value() != bar->maximum()) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
    }

    QScrollArea area;
};

QString replyText()
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += (i % 120 == 0 ? QStringLiteral("\n\nParagraph ") : QStringLiteral("word "));
    return text;
}

void BM_ReplyFinalRender(benchmark::State &state)
{
    orvex::ManualClock clock;
    const QString text = replyText();
    ReplyWindow window;
    for (auto _ : state)
        window.show(text, false, clock);
}
BENCHMARK(BM_ReplyFinalRender)->Unit(benchmark::kMillisecond);

void BM_ReplyStreamedPerFrame(benchmark::State &state)
{
    orvex::ManualClock clock;
    const QString text = replyText();
    const qsizetype step = text.size() / 300 + 1;
    ReplyWindow window;
    for (auto _ : state) {
        orvex::ResearchMarkdown &markdown = window.show(QString(), true, clock);
        for (qsizetype at = 0; at < text.size(); at += step) {
            markdown.setData(text.left(at + step), true);
            // One frame passes between deltas.
            clock.advance(std::chrono::milliseconds(16));
            window.frame();
        }
        markdown.setData(text, false);
        window.frame();
    }
}
BENCHMARK(BM_ReplyStreamedPerFrame)->Unit(benchmark::kMillisecond);

} // namespace
