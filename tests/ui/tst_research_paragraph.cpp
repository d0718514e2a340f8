/*
 * Checks where a ResearchParagraph can stand in for another text widget: which markdown it
 * accepts, whether it is as tall as ResearchMarkdown or a selectable QLabel, and what it puts on
 * the clipboard. Text goes in either as parsed blocks or as a plain string with a font, and the
 * two forms are copied with different endings. The copy tests place the widget above a second text
 * in a shown SelectionCopyScope, act through the scope or through mouse events, and read the
 * clipboard. The clock is handed over by reference, so tests that need one declare it before the
 * widgets.
 */
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_paragraph.h"
#include "app/ui/text_style.h"
#include "tests/support/test_main.h"

#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using namespace orvex;

namespace {

// `text` has to be one that parses, since the result is unwrapped without a check.
QList<MarkdownBlock> blocksOf(const QString &text)
{
    return parseResearchMarkdown(text).value();
}

// The clipboard keeps its text between tests, so an expected text proves a new copy only if it
// differs from the one before.
QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// `texts` one under another in a shown selection scope.
std::unique_ptr<SelectionCopyScope> shownInScope(const QList<QWidget *> &texts, Clock &clock)
{
    // The layout makes each text a child of `column`, so callers pass widgets made with `new` and
    // do not delete them.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (QWidget *text : texts)
        layout->addWidget(text);
    auto scope = std::make_unique<SelectionCopyScope>(column, clock);
    scope->resize(400, 200);
    scope->show();
    return scope;
}

} // namespace

class ResearchParagraphTest : public QObject {
    Q_OBJECT

private slots:
    void showsOnlyOnePlainParagraph_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain") << "Recorded revenue." << true;
        QTest::newRow("figures in bold") << "Revenue of **$1.2B** and *more*." << true;
        QTest::newRow("code") << "Run `x` now." << true;
        QTest::newRow("link") << "See [s](source:ev-1)." << false;
        QTest::newRow("stock") << "Buy [[stock:ALPN]] now." << false;
        // The two spaces before the newline make the break a hard one; without them both lines
        // would be one plain paragraph.
        QTest::newRow("hard break") << "One  \nTwo" << false;
        QTest::newRow("two paragraphs") << "One.\n\nTwo." << false;
        QTest::newRow("list") << "- item" << false;
        QTest::newRow("heading") << "# Title" << false;
    }

    void showsOnlyOnePlainParagraph()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(ResearchParagraph::canShow(blocksOf(text)), shown);
    }

    // As tall as the text view at every width, asked wide before narrow: a line that fits wide
    // wraps narrow.
    void measuresAsTheTextView()
    {
        ManualClock clock;
        const QString text
            = QStringLiteral("Revenue grew **faster** than the sector for three years.");
        ResearchParagraph paragraph(blocksOf(text));
        ResearchMarkdown view(
            text, [](QString) {}, nullptr, false, {}, clock);
        // Coming back to 300 and 700 after 60 shows that no height kept from a narrower width is
        // used again.
        for (const int width : {700, 300, 120, 60, 300, 700})
            QCOMPARE(paragraph.heightForWidth(width), view.heightForWidth(width));
        // Guards the loop above: if the text never wrapped, every comparison would only match one
        // line with one line.
        QVERIFY(paragraph.heightForWidth(60) > paragraph.heightForWidth(700));
    }

    // A plain text stands in for a selectable label: as tall at every width, and copied, as a
    // label is, followed by one line break.
    void plainTextMeasuresAndCopiesAsASelectableLabel()
    {
        ManualClock clock;
        const QString text = QStringLiteral("Value not available: depends on the growth path.");
        const QFont font = textFont({14, 700});
        QLabel label(text);
        // Without word wrap the label would not get taller at 200 and 90, and there would be
        // nothing to compare.
        label.setWordWrap(true);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.setFont(font);
        // Has no parent while it is measured; the layout in shownInScope takes it over below.
        auto *paragraph = new ResearchParagraph(text, font, &ink);
        for (const int width : {700, 200, 90, 700})
            QCOMPARE(paragraph->heightForWidth(width), label.heightForWidth(width));

        auto *next = new QLabel(QStringLiteral("Next."));
        next->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const auto scope = shownInScope({paragraph, next}, clock);
        QVERIFY(QTest::qWaitForWindowExposed(scope.get()));
        scope->selectAll();
        scope->copy();
        QCOMPARE(clipboard(), text + QStringLiteral("\nNext."));
    }

    void selectsAndCopiesInItsRegion()
    {
        ManualClock clock;
        auto *paragraph = new ResearchParagraph(blocksOf(QStringLiteral("Plain **words** here.")));
        auto *next = new ResearchMarkdown(
            QStringLiteral("Next."), [](QString) {}, nullptr, false, {}, clock);
        const auto scope = shownInScope({paragraph, next}, clock);
        QVERIFY(QTest::qWaitForWindowExposed(scope.get()));

        scope->selectAll();
        scope->copy();
        // Text built from markdown blocks is followed by a blank line, where the plain text of the
        // test before is followed by a single line break.
        QCOMPARE(clipboard(), QStringLiteral("Plain words here.\n\nNext."));

        // A drag over the line selects it and copies it on release; the rest lets go.
        const int line = 5; // within the text's one line
        QTest::mousePress(paragraph, Qt::LeftButton, {}, QPoint(0, line));
        // In a move event the button is NoButton and the held left button goes into the set of
        // pressed buttons, which is what tells a drag from a hover.
        QMouseEvent drag(QEvent::MouseMove, QPointF(paragraph->width() - 1, line),
            paragraph->mapToGlobal(QPointF(paragraph->width() - 1, line)), Qt::NoButton,
            Qt::LeftButton, {});
        QCoreApplication::sendEvent(paragraph, &drag);
        QTest::mouseRelease(paragraph, Qt::LeftButton, {}, QPoint(paragraph->width() - 1, line));
        QCoreApplication::processEvents();
        // The clipboard held both texts until now, so finding the first alone shows that the
        // release made a copy of its own.
        QCOMPARE(clipboard(), QStringLiteral("Plain words here."));
        // The document is checked too, as an empty one would have no selection in any case.
        QVERIFY(!next->document()->isEmpty()
            && selectedTextOf(next->findChild<QTextEdit *>()).isEmpty());

        // A double click takes the word under it.
        QTest::mouseDClick(paragraph, Qt::LeftButton, {}, QPoint(2, line));
        QCOMPARE(paragraph->selectedText(), QStringLiteral("Plain"));
        paragraph->clearSelection();
        QCOMPARE(paragraph->selectedText(), QString());
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it.
ORVEX_TEST_MAIN(ResearchParagraphTest)
#include "tst_research_paragraph.moc"
