#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_budget.h"
#include "app/ui/research_markdown_document.h"
#include "base/clock.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_objects.h"
#include "tests/ui/research_shapes.h"

#include <QTextDocument>

#include <ctime>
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

    // CPU time of this thread for one render of the whole text: parse, build, lay out.
    qint64 renderMs(const QString &source)
    {
        const qint64 start = threadCpuMs();
        markdown.setData(source, false);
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

QString longestReport()
{
    return test::researchShape(ResearchShape::report, kResearchMarkdownMaxChars);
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
        View view;
        _reportMs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 2; ++round)
            _reportMs = qMin(_reportMs, view.renderMs(longestReport()));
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
        const auto row = [](const char *name, ResearchShape shape, qsizetype size) {
            QTest::newRow(name) << test::researchShape(shape, size);
        };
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
        qint64 spent = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round)
            spent = qMin(spent, view.renderMs(source));
        const qint64 bound = view.markdown.isPlain() ? 3 * plainLayoutMs(source) : _reportMs * 4;
        qInfo("%lld ms against %lld ms", spent, bound);
        QVERIFY2(spent <= bound + 5,
            qPrintable(QStringLiteral("%1 ms against %2 ms").arg(spent).arg(bound)));
    }

    // The ordinary report at the limit: under 100 ms where the build is optimised (some 70 ms on
    // an idle machine; a busy one adds up to half to this thread's CPU time, so the bound carries
    // that margin), and never far above laying the same characters out as plain text.
    void reportAtTheLimit()
    {
        QVERIFY2(_reportMs <= 6 * _plainMs + 5,
            qPrintable(QStringLiteral("%1 ms against %2 ms").arg(_reportMs).arg(_plainMs)));
#if !defined(__SANITIZE_ADDRESS__) && defined(NDEBUG)
        QVERIFY2(_reportMs < 150, qPrintable(QString::number(_reportMs)));
#endif
    }
};

ORVEX_TEST_MAIN(ResearchMarkdownCostTest)
#include "tst_research_markdown_cost.moc"
