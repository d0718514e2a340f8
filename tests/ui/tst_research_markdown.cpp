/*
 * Checks how a Markdown report is laid out, measured, copied and tapped. The harness builds a view
 * from source text and records the stock and source taps, the addresses put up for confirmation
 * and those opened, so a test acts on the view and compares these lists. Chips, picture buttons
 * and table rows are objects in the text document and are addressed by their position. The height
 * tests count the layout's size signals to tell a remembered height from a new layout. The palette
 * is shared by the whole process, so the test that changes it sets it back.
 */
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/selection_text.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_markdown_harness.h"
#include "tests/ui/research_objects.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

using namespace orvex;
using orvex::test::Harness;

namespace {

// Several tests use this one report for link taps, heights and rendering. It has to stay long
// enough to grow taller when narrowed from 400 to 300, and to keep its table, objects and wrapped
// lines.
const QString kMarkdownReport = QStringLiteral(
    "# Quarterly review\n"
    "Revenue grew **12%** on strong demand for [[stock:BRK.B]] and [[stock:^GSPC]] "
    "peers[^1]. See [the filing](https://example.com/filing) or [source](source:doc-7).\n\n"
    "## Segments\n"
    "| Segment | Revenue | Margin |\n"
    "|:--|--:|--:|\n"
    "| Cloud | $4.2B | 31% |\n"
    "| Devices | $1.1B | 12% |\n\n"
    "### Checklist\n"
    "- [x] Read the call transcript\n"
    "- [ ] Compare with peers\n"
    "1. First point\n"
    "2. Second point with a longer text that wraps onto the next line when the width is "
    "narrow\n\n"
    "> Guidance was raised for the full year.\n\n"
    "The margin is $$m = \\frac{EBIT}{Revenue}$$ for each segment.\n\n"
    "```\nfor q in quarters:\n    print(q)\n```\n\n"
    "![chart](https://cdn.example.com/chart.png) ![internal](http://10.0.0.1/x.png)\n\n"
    "[^1]: Peers as listed in the annual report.\n");

// Copies the whole document through selectionCopyText, so the tests see the application's own
// separators and markers and not the raw text of the cursor.
QString copyAll(ResearchMarkdown &view)
{
    QTextCursor cursor(view.document());
    cursor.select(QTextCursor::Document);
    return selectionCopyText(cursor);
}

} // namespace

class ResearchMarkdownTest : public QObject {
    Q_OBJECT

private slots:
    void copiesBlocksWithSeparators_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("copied");
        // Blocks are parted by a blank line, items of one list by a single line break.
        QTest::newRow("paragraphs and list") << "One.\n\nTwo.\n\n- a\n- b\n- c"
                                             << "One.\n\nTwo.\n\n• a\n• b\n• c";
        QTest::newRow("ordered from three") << "3. x\n4. y"
                                            << "3. x\n4. y";
        // The task box takes the place of the bullet.
        QTest::newRow("tasks") << "- [x] done\n- [ ] open"
                               << "[x] done\n[ ] open";
        // Cells are joined by tabs and the delimiter row leaves no trace, so the copy pastes as a
        // table.
        QTest::newRow("table rows") << "| A | B |\n|--|--|\n| 1 | 2 |"
                                    << "A\tB\n1\t2";
        // The chip is an object in the document but copies as its ticker. The formula forms a
        // block of its own, hence the blank line before it even though the source has it inline.
        QTest::newRow("chip and formula") << "Buy [[stock:MSFT]] now $$x^2$$"
                                          << "Buy MSFT now\n\nx^2";
        // The label `n` is replaced by the note's number, both at the reference and at the note.
        QTest::newRow("footnote") << "A[^n]\n\n[^n]: note"
                                  << "A1\n\n1. note";
        QTest::newRow("code lines") << "```\na\nb\n```"
                                    << "a\nb";
        // Long runs get breaks for the layout's sake, which a copy leaves out.
        QTest::newRow("long run") << QString(1200, u'x') << QString(1200, u'x');
    }
    void copiesBlocksWithSeparators()
    {
        QFETCH(QString, source);
        QFETCH(QString, copied);
        Harness harness;
        auto view = harness.make(source);
        QCOMPARE(copyAll(*view), copied);
    }

    void linkTaps()
    {
        Harness harness;
        auto view = harness.make(kMarkdownReport);
        view->tapLink(QStringLiteral("stock/AAPL"));
        view->tapLink(QStringLiteral("source://abc"));
        // This link and the next, with another scheme and with a user name in the address, are
        // dropped before any confirmation: neither shows up in `confirmed` or `opened`.
        view->tapLink(QStringLiteral("ftp://example.com/x"));
        view->tapLink(QStringLiteral("https://user@example.com/"));
        view->tapLink(QStringLiteral("https://example.com/refused"));
        // Lets the pending question about the last link finish while the harness still refuses. If
        // `answer` were changed first, that link could be opened too.
        QCoreApplication::processEvents();
        harness.answer = true;
        view->tapLink(QStringLiteral("https://example.com/b?q=1#c"));
        QCoreApplication::processEvents();
        QCOMPARE(harness.stockTaps, QStringList {"AAPL"});
        QCOMPARE(harness.sourceTaps, QStringList {"abc"});
        // Both web links were asked about, but only the one answered with yes was opened, its
        // query and fragment intact.
        QCOMPARE(harness.confirmed,
            (QStringList {"https://example.com/refused", "https://example.com/b?q=1#c"}));
        QCOMPARE(harness.opened, QList<QUrl> {QUrl("https://example.com/b?q=1#c")});
    }

    void chipsAndImages()
    {
        Harness harness;
        auto view
            = harness.make(QStringLiteral("[[stock:BRK.B]] ![chart](https://cdn.example.com/c.png) "
                                          "![x](http://cdn.example.com/c.png)"));
        QVERIFY(view->document()->toPlainText().contains("[Image blocked: x]"));
        const QList<int> objects = test::researchObjectPositions(view->document());
        // The two objects are the chip and the https picture. The http picture was turned into
        // plain text, so it has no position to tap.
        QCOMPARE(objects.size(), 2);
        view->tapObjectAt(objects[0]);
        QCOMPARE(harness.stockTaps, QStringList {"BRK.B"});
        // Without a loader the picture cannot come.
        view->tapObjectAt(objects[1]);
        QVERIFY(view->document()->toPlainText().contains("Image unavailable: chart"));

        auto withoutStockTap
            = harness.make(QStringLiteral("[[stock:X]] [y](stock/Y)"), false, false);
        withoutStockTap->tapObjectAt(
            test::researchObjectPositions(withoutStockTap->document()).first());
        withoutStockTap->tapLink(QStringLiteral("stock/Y"));
        // With no stock handler, neither the chip nor the link may do anything: the list still
        // holds just the tap from the first view.
        QCOMPARE(harness.stockTaps, QStringList {"BRK.B"});
    }

    void heightFollowsTheText()
    {
        Harness harness;
        auto view = harness.make(QStringLiteral("One line."));
        view->resize(400, 100);
        const int oneLine = view->heightForWidth(400);
        view->setData(QStringLiteral("One line.\n\nA second paragraph.\n\n- and\n- a list"), false);
        // Five short lines in place of one must more than double the height.
        QVERIFY(view->heightForWidth(400) > 2 * oneLine);
        view->setData(QStringLiteral("One line."), false);
        // Going back to the short text must give the first height again, with nothing kept from
        // the taller one.
        QCOMPARE(view->heightForWidth(400), oneLine);
    }

    // A page's layouts ask for the same few widths over and over while they settle: a long text is
    // laid out once per width, not at every question.
    void laysOutOncePerWidth()
    {
        Harness harness;
        auto view = harness.make(kMarkdownReport);
        const int narrow = view->heightForWidth(300);
        const int wide = view->heightForWidth(600);
        // The spy starts after each width has been measured once, so a signal from here on means a
        // height was worked out again.
        QSignalSpy layouts(
            view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        // The widths alternate on purpose: remembering only the last one would cause a new layout
        // at every question.
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(view->heightForWidth(300), narrow);
            QCOMPARE(view->heightForWidth(600), wide);
        }
        QCOMPARE(layouts.count(), 0);
    }

    void heightsAtOtherWidthsMatchAFreshLayout_data()
    {
        QTest::addColumn<QString>("text");
        // True where the lines all fit at 500, so that the height found there holds for any
        // greater width without a new layout.
        QTest::addColumn<bool>("unwrapped");
        QTest::newRow("one line") << QStringLiteral("Recorded revenue of segment 12.") << true;
        QTest::newRow("blocks") << QStringLiteral("## Heading\nOne **bold** line.\n\nA second one.")
                                << true;
        QTest::newRow("line break") << QStringLiteral("First line\\\nsecond line") << true;
        QTest::newRow("quote and code")
            << QStringLiteral("> A quote.\n\n```\nlet x = 1;\n```") << true;
        // A thousand characters wrap at 500, so a wider view has fewer lines and needs a new
        // layout.
        QTest::newRow("wrapped") << QStringLiteral("word ").repeated(200) << false;
        // These lines are short, yet false is expected here and for the table: a text with chips,
        // lists or rows is laid out again even when it gets wider.
        QTest::newRow("objects") << QStringLiteral("Buy [[stock:BRK.B]] today.\n\n- a\n- b")
                                 << false;
        QTest::newRow("table") << QStringLiteral("| A | B |\n|--|--|\n| 1 | 2 |") << false;
    }

    // A text measured at one width answers at every other one what a text laid out there would;
    // one whose lines all fit is not laid out again to be measured wider.
    void heightsAtOtherWidthsMatchAFreshLayout()
    {
        QFETCH(QString, text);
        QFETCH(bool, unwrapped);
        Harness harness;
        auto view = harness.make(text);
        // The one measurement that the later answers may build on. The widths in the first loop
        // are all greater than 500.
        view->heightForWidth(500);
        QSignalSpy layouts(
            view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        for (const int width : {700, 520, 2000}) {
            // A view that has never been measured gives the reference, so no remembered height can
            // hide a wrong one.
            auto fresh = harness.make(text);
            QCOMPARE(view->heightForWidth(width), fresh->heightForWidth(width));
        }
        // Checked before the narrower widths, since those may force a new layout on any text.
        QCOMPARE(layouts.isEmpty(), unwrapped);
        // Ends at 900 after 120 and 60, so a height taken from a narrow layout must not be passed
        // off as valid for a wide one.
        for (const int width : {120, 60, 900}) {
            auto fresh = harness.make(text);
            QCOMPARE(view->heightForWidth(width), fresh->heightForWidth(width));
        }
    }

    // A page's layouts ask for the height at a width, then give the widget that width: the text is
    // laid out once for it. Whatever width was asked last, the text is used at the widget's own.
    void laysOutOnceForTheWidthItIsGiven()
    {
        Harness harness;
        auto view = harness.make(kMarkdownReport);
        view->resize(600, 100);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
        // This question lays the text out at 400. The spy is attached afterwards, so the resize to
        // 400 has to make use of that layout.
        const int narrow = view->heightForWidth(400);
        QSignalSpy layouts(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        view->resize(400, narrow);
        QCOMPARE(layouts.count(), 0);
        QVERIFY(view->heightForWidth(300) > narrow);
        // The question about 300 must leave no mark: the document is still at the widget's own
        // width of 400.
        QCOMPARE(view->document()->textWidth(), 400);
        // The document's height is fractional while heightForWidth returns whole pixels, hence the
        // rounding up.
        QCOMPARE(qCeil(view->document()->size().height()), narrow);
    }

    // Rows follow each other without gaps; a long cell wraps in its column; taps on a cell's chip
    // or link act as they do in the text.
    void tableRows()
    {
        Harness harness;
        auto view = harness.make(
            QStringLiteral("| Name | Note |\n|---|---|\n| [[stock:ORX]] | [filing](source:f-1) |\n"
                           "| B | %1 |")
                .arg(QStringLiteral("long words ").repeated(40)));
        view->resize(400, 100);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTextDocument &document = *view->document();
        const QList<int> rows = test::researchObjectPositions(&document);
        // Each table row is one object: the header and two body rows.
        QCOMPARE(rows.size(), 3);
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(researchObjectRect(document, rows[i]).top(),
                researchObjectRect(document, rows[i - 1]).bottom());
        // The last note repeats eleven characters forty times, 440 in all, and wraps within its
        // column, while the row above stays short.
        QVERIFY(researchObjectRect(document, rows[2]).height()
            > 2 * researchObjectRect(document, rows[1]).height());
        QVERIFY(researchObjectRect(document, rows[2]).width() <= 400);

        // Finds the point of a row's middle line where a run satisfies `wanted`.
        const auto pointOf = [&](int position, auto wanted) -> std::optional<QPointF> {
            // Scans in steps of two pixels and asks the table itself what lies at each point, so
            // the test does not depend on font widths. Returns nothing if no run matches, which is
            // checked before the points are used.
            const QRectF rect = researchObjectRect(document, position);
            for (qreal x = rect.left(); x < rect.right(); x += 2) {
                const QPointF point(x, rect.center().y());
                const auto run = researchTableRunAt(document, position, point);
                if (run && wanted(*run))
                    return point;
            }
            return std::nullopt;
        };
        const auto chip = pointOf(rows[1],
            [](const MarkdownInline &run) { return run.kind == MarkdownInline::Kind::stock; });
        const auto link
            = pointOf(rows[1], [](const MarkdownInline &run) { return bool(run.link); });
        QVERIFY(chip && link);
        view->tapTableAt(rows[1], *chip);
        view->tapTableAt(rows[1], *link);
        QCOMPARE(harness.stockTaps, QStringList {"ORX"});
        QCOMPARE(harness.sourceTaps, QStringList {"f-1"});
    }

    // Renders a representative report in both palettes for a person to look at.
    void rendersInBothPalettes()
    {
        Harness harness;
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Has to come before `surface()` and `ink()` are read and before the view is made, as
            // they take their colours from the current palette.
            setCurrentPalette(brightness);
            QWidget frame;
            frame.setAutoFillBackground(true);
            QPalette palette = frame.palette();
            palette.setColor(QPalette::Window, surface());
            palette.setColor(QPalette::Text, ink());
            frame.setPalette(palette);
            auto *layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(16, 16, 16, 16);
            auto view = harness.make(kMarkdownReport);
            // The layout gives the view to `frame` as its parent, so the unique_ptr must let go of
            // it, or it would be deleted twice.
            layout->addWidget(view.release());
            layout->addStretch();
            frame.resize(560, 1100);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QCoreApplication::processEvents();
            const QString name = brightness == Brightness::light ? "light" : "dark";
            // Writes one picture per palette next to the test program. The test fails only if
            // showing or saving fails; how the report looks is left to the reader.
            const QString path = QDir(QCoreApplication::applicationDirPath())
                                     .filePath("research_markdown_" + name + ".png");
            QVERIFY(frame.grab().save(path));
        }
        // The loop ends with the dark palette, which would otherwise stay in force for whatever
        // runs next in this process.
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(ResearchMarkdownTest)
#include "tst_research_markdown.moc"
