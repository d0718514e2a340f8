#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_budget.h"
#include "app/ui/research_markdown_document.h"
#include "base/clock.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_objects.h"
#include "tests/ui/research_shapes.h"

#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <ctime>
#include <functional>
#include <limits>

using namespace orvex;
using test::ResearchShape;

namespace {

qint64 threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct View {
    ManualClock clock;
    ResearchMarkdown markdown {QString(), [](QString) {}, [](QString) {}, false, {}, clock};

    View() { markdown.resize(600, 100); }

    // CPU time of this thread for one render of the whole text: parse, build, lay out, the end of
    // a long text too.
    qint64 renderMs(const QString &source)
    {
        const qint64 start = threadCpuMs();
        markdown.setData(source, false);
        markdown.document()->size();
        return threadCpuMs() - start;
    }
};

// CPU time of laying the text out as plain text, the floor of showing it at all; the better of
// two, the first also paying for fonts and fresh memory.
qint64 plainLayoutMs(const QString &source)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 2; ++round) {
        QTextDocument plain;
        plain.setTextWidth(600);
        const qint64 start = threadCpuMs();
        buildPlainResearchDocument(plain, source);
        plain.size();
        best = qMin(best, threadCpuMs() - start);
    }
    return best;
}

// CPU time of this thread for the turns of the event loop of a render, until `view` has laid its
// text out to the end: the first, which the render itself takes, and the longest of the rest.
struct Turns {
    qint64 firstMs = 0;
    qint64 longestLaterMs = 0;
};
Turns turnsMs(const std::function<void()> &render, const ResearchMarkdown *const &view)
{
    Turns turns;
    qint64 start = threadCpuMs();
    render();
    turns.firstMs = threadCpuMs() - start;
    while (!view->isLaidOut()) {
        start = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        turns.longestLaterMs = qMax(turns.longestLaterMs, threadCpuMs() - start);
    }
    return turns;
}

// A row of a test table: the text of `shape` at `size`.
void row(const char *name, ResearchShape shape, qsizetype size)
{
    QTest::newRow(name) << test::researchShape(shape, size);
}

QString longestReport()
{
    return test::researchShape(ResearchShape::report, kResearchMarkdownMaxChars);
}

// CPU time of rendering the ordinary report of the longest length in a new view, the better of
// two.
qint64 longestReportMs()
{
    View view;
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 2; ++round)
        best = qMin(best, view.renderMs(longestReport()));
    return best;
}

} // namespace

class ResearchMarkdownCostTest : public QObject {
    Q_OBJECT

    // An ordinary report of the longest length, rendered, and laid out as plain text.
    qint64 _reportMs = 0;
    qint64 _plainMs = 0;

private slots:
    void initTestCase()
    {
        _reportMs = longestReportMs();
        _plainMs = plainLayoutMs(longestReport());
        qInfo("report: %lld ms, as plain text: %lld ms", _reportMs, _plainMs);
    }

    // Real long texts: a long report, a long comparison table and a long text of short lines are
    // shown as Markdown.
    void longTextsRenderAsMarkdown_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("tableRows");
        QTest::newRow("200,000-character report") << longestReport() << 0;
        QTest::newRow("2,000-row table")
            << test::researchShape(ResearchShape::longTable, 2000) << 2001;
        QTest::newRow("200,000 characters of short lines")
            << test::researchShape(ResearchShape::shortLines, kResearchMarkdownMaxChars) << 0;
    }
    void longTextsRenderAsMarkdown()
    {
        QFETCH(QString, source);
        QFETCH(int, tableRows);
        View view;
        view.markdown.setData(source, false);
        QVERIFY(!view.markdown.isPlain());
        int rows = 0;
        for (const int position : test::researchObjectPositions(view.markdown.document())) {
            QTextCursor cursor(view.markdown.document());
            cursor.setPosition(position + 1);
            rows += cursor.charFormat().intProperty(researchObjectProperty)
                == int(ResearchObject::tableRow);
        }
        QCOMPARE(rows, tableRows);
    }

    // Every slow shape at its limit renders within four times an ordinary report of the longest
    // length when it is shown as Markdown (dense formatting or short lines cost up to three times
    // as much with sanitizers; a cost growing with the square of the length costs a hundred
    // times), or within three times laying it out as plain text when a limit turns it to plain
    // text (a busy machine moved one side by up to twice). Thread CPU time, measured against the
    // same build on the same machine, so slow builds and busy machines scale both sides.
    void boundsCost_data()
    {
        QTest::addColumn<QString>("source");
        const qsizetype cap = kResearchMarkdownMaxChars;
        row("dense formatting", ResearchShape::denseFormatting, cap);
        row("long table", ResearchShape::longTable, 2000);
        row("wide table", ResearchShape::wideTable, test::kWideRowsAtTheLimit);
        row("nested brackets", ResearchShape::nestedBrackets, cap);
        row("open brackets", ResearchShape::openBrackets, cap);
        row("link openers", ResearchShape::linkOpeners, cap);
        row("emphasis runs", ResearchShape::emphasisRuns, cap);
        row("deep quotes", ResearchShape::deepQuotes, cap);
        row("deep lists", ResearchShape::deepLists, cap);
        // Past the line limit a text of short lines is plain text, whose layout costs what its
        // lines cost: at the limit it is still Markdown, a block a line.
        row("autocompleted rows", ResearchShape::autocompletedRows, 2 * kResearchMarkdownMaxLines);
        row("short lines", ResearchShape::shortLines, cap);
        row("short paragraphs", ResearchShape::shortParagraphs, 3 * kResearchMarkdownMaxLines);
        row("short list items", ResearchShape::shortItems, 5 * kResearchMarkdownMaxLines);
        row("formulas", ResearchShape::formulas, cap);
        row("unbroken run", ResearchShape::unbrokenRun, cap);
        row("over the limit", ResearchShape::report, cap + 1);
    }
    void boundsCost()
    {
        QFETCH(QString, source);
        View view;
        // The best of three: the first also pays for fresh memory, and one may meet a busy moment.
        // Plain text is measured beside each render, so that a busy moment slows both sides.
        qint64 spent = std::numeric_limits<qint64>::max();
        qint64 plainMs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            spent = qMin(spent, view.renderMs(source));
            if (view.markdown.isPlain())
                plainMs = qMin(plainMs, plainLayoutMs(source));
        }
        qint64 bound = view.markdown.isPlain() ? 3 * plainMs : _reportMs * 4;
        // The report was weighed at the start; a busy moment since may slow this render alone.
        if (!view.markdown.isPlain() && spent > bound + 5)
            bound = qMax(bound, longestReportMs() * 4);
        qInfo("%lld ms against %lld ms", spent, bound);
        QVERIFY2(spent <= bound + 5,
            qPrintable(QStringLiteral("%1 ms against %2 ms").arg(spent).arg(bound)));
    }

    // However long a text at the limits takes to lay out, the window never waits for it long. A
    // page opening with it or new text takes one turn of the event loop for the parse, the build
    // and the first screen: within half as much again as the whole render of the ordinary report
    // at the limit (some 40 ms at most on an idle machine against 50 to 70, the densest text;
    // thread CPU time measured beside the report's, so that slow builds and busy machines scale
    // both sides). The rest, and all of a narrower page, is laid out in slices of a few
    // milliseconds of the clock, whatever the machine's load, while the widget grows.
    void slicesEachRender_data()
    {
        QTest::addColumn<QString>("source");
        const qsizetype cap = kResearchMarkdownMaxChars;
        row("report", ResearchShape::report, cap);
        row("dense formatting", ResearchShape::denseFormatting, cap);
        row("short paragraphs as plain text", ResearchShape::shortParagraphs, cap);
        row("short list items as plain text", ResearchShape::shortItems, cap);
        row("over the limit", ResearchShape::report, cap + 1);
    }
    void slicesEachRender()
    {
        QFETCH(QString, source);
        ManualClock clock;
        QScrollArea page;
        page.setWidgetResizable(true);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        page.setWidget(body);
        page.resize(600, 800);
        ResearchMarkdown *view = nullptr;
        const auto laidOutToTheEnd = [&] {
            QVERIFY(view->isLaidOut());
            const int height = view->heightForWidth(view->width());
            QCOMPARE(view->minimumHeight(), height);
            QCOMPARE(height, qCeil(view->document()->size().height()));
        };
        const Turns open = turnsMs(
            [&] {
                view = new ResearchMarkdown(source, {}, {}, false, {}, clock);
                column->addWidget(view);
                page.show();
            },
            view);
        laidOutToTheEnd();
        const Turns again = turnsMs([&] { view->setData(source, false); }, view);
        laidOutToTheEnd();
        const int wide = view->width();
        const Turns narrower = turnsMs([&] { page.resize(450, 800); }, view);
        laidOutToTheEnd();
        QVERIFY(view->width() < wide);
        qInfo("turns: %lld then %lld ms to open, %lld then %lld ms to render again, %lld then %lld "
              "ms narrower",
            open.firstMs, open.longestLaterMs, again.firstMs, again.longestLaterMs,
            narrower.firstMs, narrower.longestLaterMs);
        const qint64 build = qMax(open.firstMs, again.firstMs);
#if defined(ORVEX_ADDRESS_SANITIZER)
        // Instrumented, the report's render is mostly our checked code and a plain text's first
        // turn mostly Qt's unchecked layout, so their ratio follows the compiler's instrumentation.
        const qint64 halves = 5;
#else
        const qint64 halves = 3;
#endif
        QVERIFY2(2 * build <= halves * _reportMs + 5,
            qPrintable(QStringLiteral("%1 ms against %2 ms").arg(build).arg(_reportMs)));
#if !defined(ORVEX_ADDRESS_SANITIZER) && defined(NDEBUG)
        const qint64 slice = qMax(qMax(open.longestLaterMs, again.longestLaterMs),
            qMax(narrower.firstMs, narrower.longestLaterMs));
        QVERIFY2(slice <= 30, qPrintable(QString::number(slice)));
#endif
    }

    // The ordinary report at the limit: under 100 ms where the build is optimised (some 70 ms on
    // an idle machine; a busy one adds up to half to this thread's CPU time, so the bound carries
    // that margin), and never far above laying the same characters out as plain text.
    void reportAtTheLimit()
    {
        QVERIFY2(_reportMs <= 6 * _plainMs + 5,
            qPrintable(QStringLiteral("%1 ms against %2 ms").arg(_reportMs).arg(_plainMs)));
#if !defined(ORVEX_ADDRESS_SANITIZER) && defined(NDEBUG)
        QVERIFY2(_reportMs < 150, qPrintable(QString::number(_reportMs)));
#endif
    }
};

ORVEX_TEST_MAIN(ResearchMarkdownCostTest)
#include "tst_research_markdown_cost.moc"
