/*
 * Tests the parts of a checklist question card, from link handling to layout. Pure functions map
 * citations and links to cell anchors and prepare the answer's markdown, and the streaming variant
 * must agree with them at every cut. Widget tests then feed cells and cards new models and check
 * folding, clicks and geometry. The layout tests depend on order: sizes are recorded once the
 * window is shown and settled, and then compared after a later setModel.
 */
#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/page/checklist_evidence_cell.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/checklists/page/checklist_question_card.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "tests/support/test_main.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace orvex;

namespace {

// A null address leaves the optional unset, giving a cell that can be reached by its number but
// not by an address.
ChecklistCell cellAt(const char *address)
{
    ChecklistCell cell;
    cell.title = QStringLiteral("t");
    if (address)
        cell.address = QString::fromLatin1(address);
    return cell;
}

// A finished item also has an answer, a cell, a grade and a verdict, so its card needs more height
// than a pending one. The ordinal ends up in the object names of the card's parts, such as
// checklist-blurb-1.
ChecklistItem questionItem(qint64 ordinal, bool done)
{
    ChecklistItem item;
    item.ordinal = ordinal;
    item.runId = QStringLiteral("r1");
    item.question.ordinal = ordinal;
    item.resolvedText = QStringLiteral("Did revenue grow?");
    item.status = done ? QStringLiteral("completed") : QStringLiteral("pending");
    if (done) {
        item.blurb = QStringLiteral("Revenue grew **14%** a year.");
        item.cells = {cellAt("inc-7")};
        item.grade = QStringLiteral("strong");
        item.verdict = QStringLiteral("pass");
    }
    return item;
}

// Counts the times a widget is resized.
class ResizeCounter : public QObject {
public:
    // The filter sees events sent after this point, so create the counter once the first layout is
    // over.
    explicit ResizeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int resizes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++resizes;
        // Lets the event go on to the widget, so that counting does not disturb the layout being
        // measured.
        return false;
    }
};

} // namespace

// A question card's parts: its citations and links, its streamed answer, its evidence cells and
// its layout when rebuilt.
class ChecklistQuestionCardTest : public QObject {
    Q_OBJECT
private slots:
    // The card is question 2 of run r1 with two cells, so its anchors are r1-q2-c1, which also
    // answers to "inc-7", and r1-q2-c2. An empty anchor means that the target does not resolve.
    void citationTargetsResolveInTheirCard_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("number") << "#c2"
                                << "r1-q2-c2";
        // The card has two cells, so number 6 names nothing.
        QTest::newRow("number beyond") << "#c6"
                                       << "";
        // Spaces around an address are ignored.
        QTest::newRow("address") << " inc-7 "
                                 << "r1-q2-c1";
        QTest::newRow("panel anchor") << "/panels#r1-q2-c1"
                                      << "r1-q2-c1";
        QTest::newRow("panel number") << "/panels#c1"
                                      << "r1-q2-c1";
        // %2D is an encoded hyphen, so the fragment must be decoded before it is compared with the
        // anchors.
        QTest::newRow("panel encoded") << "/panels#r1%2Dq2%2Dc2"
                                       << "r1-q2-c2";
        // A well-formed anchor of question 3 is refused, because a citation resolves within its
        // own card.
        QTest::newRow("other card") << "/panels#r1-q3-c1"
                                    << "";
        QTest::newRow("bare number") << "c2"
                                     << "r1-q2-c2";
        QTest::newRow("blank") << "  "
                               << "";
    }
    void citationTargetsResolveInTheirCard()
    {
        QFETCH(QString, target);
        QFETCH(QString, anchor);
        const ChecklistAnchorMap anchors
            = checklistAnchorMap(QStringLiteral("r1"), 2, {cellAt("inc-7"), cellAt(nullptr)});
        QCOMPARE(resolveChecklistCitation(target, anchors).value_or(QString()), anchor);
    }

    void answerLinksRoute_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        using Kind = ChecklistLinkAction::Kind;
        QTest::newRow("cell address") << "inc-7"
                                      << "x" << int(Kind::anchor) << "r1-q2-c1";
        // The link text is tried as a citation too, and it wins over an href that would otherwise
        // open as a web page.
        QTest::newRow("text names a cell") << "https://a.example"
                                           << "#c2" << int(Kind::anchor) << "r1-q2-c2";
        QTest::newRow("stock") << "stock/MSFT"
                               << "MSFT" << int(Kind::stock) << "MSFT";
        QTest::newRow("web") << "https://a.example/x"
                             << "x" << int(Kind::web) << "https://a.example/x";
        // An https address with a user name before the host is not opened.
        QTest::newRow("user info") << "https://u@a.example/"
                                   << "x" << int(Kind::none) << "";
        QTest::newRow("other scheme") << "ftp://a.example/"
                                      << "x" << int(Kind::none) << "";
        // A stock link has exactly two parts, so a further segment makes it no link at all.
        QTest::newRow("three segments") << "stock/MSFT/x"
                                        << "x" << int(Kind::none) << "";
    }
    void answerLinksRoute()
    {
        QFETCH(QString, href);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const ChecklistAnchorMap anchors
            = checklistAnchorMap(QStringLiteral("r1"), 2, {cellAt("inc-7"), cellAt(nullptr)});
        const ChecklistLinkAction action = checklistLinkAction(href, text, anchors);
        // Compared as int because the data column holds the kind as a number.
        QCOMPARE(int(action.kind), kind);
        QCOMPARE(action.value, value);

        // Citations that name no cell are plain text; the others go through the link table.
        const ChecklistBlurb blurb = prepareChecklistBlurb(
            QStringLiteral("[a](#c2) [b](#c6) [c](#c4) ![i](https://x.example/p.png)"), anchors);
        // With two cells, #c2 resolves and becomes entry L0. The link to #c6 stays a link as L1,
        // the one to #c4 is reduced to its text, and the image is left untouched.
        QCOMPARE(blurb.markdown,
            QStringLiteral("[a](source:L0) [b](source:L1) c ![i](https://x.example/p.png)"));
        QCOMPARE(blurb.links.size(), 2);
        // The table keeps the order of the text, so entry 0 is the citation of the second cell and
        // entry 1 an ordinary link.
        QVERIFY(blurb.links[0].citation);
        QVERIFY(!blurb.links[1].citation);
    }

    // Streamed a few characters at a time, links cut anywhere, an answer is prepared as a whole
    // at every step; a new answer starts afresh.
    void aStreamedAnswerIsPreparedAsAWhole()
    {
        const ChecklistAnchorMap anchors
            = checklistAnchorMap(QStringLiteral("r1"), 2, {cellAt("inc-7"), cellAt(nullptr)});
        const QString answer = QStringLiteral(
            "Revenue grew [filing](#c2).\n\n- Margins [held](#c6) per [IR](https://x.example/ir)"
            "\n\nDebt fell [here](#c4) and [there](#c2).");
        ChecklistBlurbStream stream;
        // The cuts fall after 1, 4, 7 and so on characters, so many land inside a link. The
        // one-shot function gives the expected result for the same prefix.
        for (qsizetype end = 1; end <= answer.size(); end += 3) {
            const QString shown = answer.left(end);
            QCOMPARE(stream.prepare(shown, anchors, true), prepareChecklistBlurb(shown, anchors));
        }
        // This text does not continue the previous one, so whatever the stream kept from the
        // earlier answer must be discarded.
        QCOMPARE(stream.prepare(QStringLiteral("[a](#c2)"), anchors, true),
            prepareChecklistBlurb(QStringLiteral("[a](#c2)"), anchors));
        // Passes false for the last argument and the full answer, a length the loop need not have
        // stopped at.
        QCOMPARE(stream.prepare(answer, anchors, false), prepareChecklistBlurb(answer, anchors));
    }

    // The serial numbers a request to show the cell. Repeating serial 4 after the user folded the
    // cell must not open it again, or an ordinary refresh would undo the user's choice; serial 5
    // is a new request and does open it.
    void evidenceCellUnfoldsOncePerSerial()
    {
        ChecklistCell cell = cellAt("inc-7");
        cell.state = QStringLiteral("unavailable");
        cell.title = QStringLiteral("Web sources");
        // One address that cannot be opened as a web page and one that can; their indexes 0 and 1
        // end the object names looked up below.
        cell.citations = {{QStringLiteral("mailto:a@example.com"), {}, {}, {}},
            {QStringLiteral("https://a.example/n"), {}, QStringLiteral("a.example"), {}}};
        QStringList opened;
        ChecklistEvidenceCell widget(cell, QStringLiteral("r1-q2-c3"), std::nullopt, false, false,
            {}, [&opened](QWidget *, const QString &address) { opened.append(address); });
        QVERIFY(!widget.isExpanded());
        widget.setSelection(4, true);
        QVERIFY(widget.isExpanded());
        widget.toggle();
        QVERIFY(!widget.isExpanded());
        widget.setSelection(4, true);
        QVERIFY(!widget.isExpanded());
        widget.setSelection(5, true);
        QVERIFY(widget.isExpanded());
        QVERIFY(widget.findChild<QWidget *>(QStringLiteral("checklist-citation-r1-q2-c3-1")));
        auto *mail
            = widget.findChild<StyledText *>(QStringLiteral("checklist-citation-r1-q2-c3-0"));
        QVERIFY(mail);
        // The mailto citation is shown as plain text in place of a clickable box.
        QCOMPARE(mail->text(), QStringLiteral("Source unavailable"));
        auto *link
            = widget.findChild<ChecklistBox *>(QStringLiteral("checklist-citation-r1-q2-c3-1"));
        QVERIFY(link);
        // Emits the signal directly, so the test does not depend on mouse positions or on the
        // widget being visible.
        Q_EMIT link->clicked();
        QCOMPARE(opened, QStringList({"https://a.example/n"}));
    }

    // A card that completes is rebuilt with its new parts laid out before the event loop turns:
    // the card and the column it sits in take their new heights at once.
    void aRebuiltCardIsLaidOutAtOnce()
    {
        ManualClock clock;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *card = new ChecklistQuestionCard({}, clock);
        auto *below = new QWidget;
        below->setFixedHeight(20);
        column->addWidget(card);
        column->addWidget(below);
        // Takes up the spare height of the tall window, so the card keeps the height it needs and
        // has room to grow.
        column->addStretch();
        ChecklistItem item = questionItem(1, false);
        // Captures the item by reference, so a second call shows whatever has been assigned to it
        // since.
        const auto show = [&] {
            card->setModel(
                {item.runId, item, checklistCardContent(item, std::nullopt), false, true, false},
                std::nullopt);
        };
        show();
        window.resize(600, 1600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int pendingHeight = card->height();

        item = questionItem(1, true);
        show();
        // No event has been processed since setModel, so a layout left for the next turn of the
        // event loop would fail here.
        QCOMPARE(card->height(), card->layout()->totalHeightForWidth(card->width()));
        QVERIFY(card->height() > pendingHeight);
        // QRect::bottom is y + height - 1, so adding 1 gives the card's real lower edge.
        QCOMPARE(below->y(), card->geometry().bottom() + 1 + column->spacing());
        // Maps to the card's own coordinates, because the parts may sit in nested containers with
        // different origins.
        const auto top = [card](const QString &name) {
            return card->findChild<QWidget *>(name)->mapTo(card, QPoint()).y();
        };
        QVERIFY(top(QStringLiteral("checklist-blurb-1"))
            > top(QStringLiteral("checklist-question-status-1")));
        QVERIFY(
            top(QStringLiteral("checklist-retry-1")) > top(QStringLiteral("checklist-blurb-1")));
    }

    // A card whose streamed answer grows or shrinks in the run's scrolled column takes the height
    // it needs at once: the card above it is neither squeezed into the column's old height nor
    // stretched over it, and the column ends as tall as its cards.
    void aCardThatGrowsOrShrinksLeavesTheCardsAboveItAlone()
    {
        ManualClock clock;
        QScrollArea window;
        window.setWidgetResizable(true);
        // A scroll bar that appeared as the content grew would narrow the column and resize the
        // upper card, spoiling the resize count.
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *content = new QWidget;
        auto *column = checklistGrowingColumn(content);
        auto *done = new ChecklistQuestionCard({}, clock);
        auto *live = new ChecklistQuestionCard({}, clock);
        column->addWidget(done);
        column->addWidget(live);
        window.setWidget(content);
        const ChecklistItem doneItem = questionItem(1, true);
        const ChecklistItem liveItem = questionItem(2, false);
        done->setModel({doneItem.runId, doneItem, checklistCardContent(doneItem, std::nullopt),
                           false, true, false},
            std::nullopt);
        live->setModel({liveItem.runId, liveItem, checklistCardContent(liveItem, std::nullopt),
                           false, true, false},
            std::nullopt);
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits until the column has settled, so the geometry recorded next is not that of a
        // passing state.
        QTRY_COMPARE(content->height(), column->totalHeightForWidth(content->width()));
        const QRect doneGeometry = done->geometry();
        const int liveHeight = live->height();
        const ResizeCounter doneResizes(done);

        // The sentence has 45 characters, so 40 copies make 1,800, far more than fits in the
        // pending card.
        const ChecklistLiveItem streamed {2,
            QStringLiteral("Revenue grew on the year while margins held. ").repeated(40), {},
            QStringLiteral("Reading")};
        live->setModel(
            {liveItem.runId, liveItem, checklistCardContent(liveItem, streamed), true, true, false},
            std::nullopt);
        // The clock is manual, so a streaming refresh that waits for its interval comes due only
        // through this step.
        clock.advance(ResearchMarkdown::kStreamingRefresh);
        QTRY_COMPARE(content->height(), column->totalHeightForWidth(content->width()));
        QVERIFY(live->height() > liveHeight);
        QCOMPARE(done->geometry(), doneGeometry);
        // Comparing geometry alone would miss a card that was squeezed and then restored; the
        // count catches that as well.
        QCOMPARE(doneResizes.resizes, 0);
        // The live card ends exactly where the content ends, so the column has neither a gap below
        // it nor a part cut off.
        QCOMPARE(live->geometry().bottom() + 1, content->height());

        // Done with a short answer, the card shrinks: the one above it is not stretched meanwhile.
        const int grownHeight = live->height();
        const ChecklistItem completed = questionItem(2, true);
        live->setModel({completed.runId, completed, checklistCardContent(completed, std::nullopt),
                           false, true, false},
            std::nullopt);
        // The content has to shrink with the card; a column that kept its old height would have
        // spare space to hand to the cards.
        QTRY_COMPARE(content->height(), column->totalHeightForWidth(content->width()));
        QVERIFY(live->height() < grownHeight);
        QCOMPARE(doneResizes.resizes, 0);
        QCOMPARE(live->geometry().bottom() + 1, content->height());
    }
};

ORVEX_TEST_MAIN(ChecklistQuestionCardTest)
#include "tst_checklist_question_card.moc"
