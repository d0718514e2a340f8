/*
 * Tests the tile that shows one model call at three levels: the layout function alone, a single
 * tile, and two tiles stacked in a ledger view. Two helpers build the call records, and a scripted
 * page fetch feeds them to a real ledger controller, so no backend is needed. The rows that the
 * layout yields serve both as the expected reading order and as the coordinates for the mouse
 * events, which is why a tile is sized and shown before it is clicked.
 */
#include "app/research/inspect/orvex_research_call_ledger_controller.h"
#include "app/research/inspect/orvex_research_call_ledger_view.h"
#include "app/research/inspect/orvex_research_call_tile.h"
#include "app/ui/kit_button.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QTest>

using namespace orvex;
using orvex::test::await;
using Row = OrvexResearchCallTileRow;

// Lets a call record travel through a test data column. The macro specialises a Qt template, so it
// has to stand outside any namespace and use the qualified type name.
Q_DECLARE_METATYPE(orvex::OrvexResearchCallRecord)

namespace {

// The plain record: spend, duration and the actual model are left unset, which gives the "Unknown"
// texts expected below. The requested and resolved models are equal.
OrvexResearchCallRecord tileCall(const QString &id)
{
    OrvexResearchCallRecord call;
    call.id = id;
    call.stageId = QStringLiteral("stage-1");
    call.attemptId = QStringLiteral("attempt-1");
    call.callKind = QStringLiteral("primary");
    call.requestedModel = QStringLiteral("kestrel/k-pro");
    call.resolvedModel = call.requestedModel;
    call.status = QStringLiteral("succeeded");
    // Thirty digits do not fit a 64-bit integer, which ends near 1.8e19, and a double would round
    // them. Any detour through a number would therefore change the text that the tests compare.
    call.exactOutputTokens = QStringLiteral("123456789012345678901234567890");
    return call;
}

// Adds what makes the tile grow: an actual model that differs from the requested one, which also
// takes over the title, a fallback reason with its note, and the quarantine flag that brings in
// the line about spending records.
OrvexResearchCallRecord fallbackCall(const QString &id)
{
    OrvexResearchCallRecord call = tileCall(id);
    call.callKind = QStringLiteral("fallback");
    call.actualModel = QStringLiteral("kestrel/k-flash");
    call.fallbackReason = QStringLiteral("The requested model was over capacity.");
    call.accountingQuarantined = true;
    return call;
}

QStringList rowTexts(const OrvexResearchCallTileLayout &layout)
{
    QStringList texts;
    // A fact row is named by its label and other rows by their own text, so the comparison covers
    // which rows exist and in what order, not the values beside the labels.
    for (const Row &row : layout.rows)
        texts << (row.kind == Row::Kind::fact ? row.label : row.text);
    return texts;
}

// Pages of two calls each, the second one rerouted; the cursor is the page's number.
QCoro::Task<OrvexResearchCallPage> twoCallPage(QString, std::optional<QString> cursor, int)
{
    // The first request has no cursor and counts as page 0, giving call-0a and call-0b with "1" as
    // the next cursor. There is a next cursor on every page, so the ledger built on this has no
    // last page.
    const int page = cursor ? cursor->toInt() : 0;
    OrvexResearchCallPage answer;
    answer.calls = {tileCall(QStringLiteral("call-%1a").arg(page)),
        fallbackCall(QStringLiteral("call-%1b").arg(page))};
    answer.nextCursor = QString::number(page + 1);
    co_return answer;
}

} // namespace

// A call tile lays out and paints its own texts: where each row goes, that its identifiers open
// and push the next tile down, what it tells assistive technology, and copying a value.
class ResearchCallTileTest : public QObject {
    Q_OBJECT
private slots:
    void rowsStackInReadingOrder_data()
    {
        QTest::addColumn<OrvexResearchCallRecord>("call");
        QTest::addColumn<bool>("identifiers");
        QTest::addColumn<QStringList>("texts");
        const QStringList models {QStringLiteral("Requested model"),
            QStringLiteral("Resolved model"), QStringLiteral("Actual model")};
        const QStringList usage {QStringLiteral("Input tokens"), QStringLiteral("Output tokens"),
            QStringLiteral("Reasoning tokens"), QStringLiteral("Cached input tokens"),
            QStringLiteral("Estimated before the call"), QStringLiteral("Actual after the call")};
        const QString summary = QStringLiteral("succeeded · Actual spend: Unknown");
        // The "Actual model" row is present even though the record has no actual model; the title
        // then shows the model that was asked for. Closed identifiers still leave their heading as
        // the last row.
        QTest::newRow("plain, closed")
            << tileCall(QStringLiteral("c")) << false
            << QStringList {QStringLiteral("Primary call · kestrel/k-pro"), summary} + models
                + usage
                + QStringList {QStringLiteral("Duration"), QStringLiteral("Technical identifiers")};
        // The fallback rows belong between the models and the usage, and the review line between
        // the usage and the duration. Opening the identifiers appends three rows after their
        // heading.
        QTest::newRow("rerouted and under review, open")
            << fallbackCall(QStringLiteral("c")) << true
            << QStringList {QStringLiteral("Fallback call · kestrel/k-flash"), summary} + models
                + QStringList {QStringLiteral("Fallback reason"),
                    QStringLiteral("This call did not run on the model first requested.")}
                + usage
                + QStringList {QStringLiteral("Spending records for this call need review; values "
                                              "shown are only those independently known."),
                    QStringLiteral("Duration"), QStringLiteral("Technical identifiers"),
                    QStringLiteral("Call"), QStringLiteral("Stage"), QStringLiteral("Attempt")};
    }
    void rowsStackInReadingOrder()
    {
        QFETCH(OrvexResearchCallRecord, call);
        QFETCH(bool, identifiers);
        QFETCH(QStringList, texts);
        const OrvexResearchCallTileLayout layout
            = layOutOrvexResearchCallTile(call, identifiers, 24);
        QCOMPARE(rowTexts(layout), texts);
        // Each row must start at or below the end of the one before it; gaps are allowed, overlaps
        // and empty rows are not. The total height must then be exactly the last row's end plus
        // the end margin.
        qreal bottom = 0;
        for (const Row &row : layout.rows) {
            QVERIFY2(row.top >= bottom && row.height > 0, qPrintable(row.text));
            bottom = row.top + row.height;
        }
        QCOMPARE(layout.height, bottom + OrvexResearchCallTileLayout::kEndMargin);
    }

    // Opening a tile's identifiers makes it taller in the ledger: the next tile moves down and
    // no row of either overlaps the other.
    void identifiersOpenAndPushTheNextTileDown()
    {
        // Declared before the scroll area so that it outlives the view: setWidget() hands the view
        // to the scroll area, which destroys it at the end of the test while the view still refers
        // to this controller.
        OrvexResearchCallLedgerController ledger(&twoCallPage);
        ledger.setRun(QStringLiteral("6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        QScrollArea window;
        window.setWidgetResizable(true);
        auto *view = new OrvexResearchCallLedgerView(ledger);
        window.setWidget(view);
        window.resize(700, 900);
        window.show();
        await(ledger.loadFirst());
        OrvexResearchCallTile *first = view->tileOf(QStringLiteral("call-0a"));
        OrvexResearchCallTile *second = view->tileOf(QStringLiteral("call-0b"));
        QVERIFY(first && second);
        QTRY_VERIFY(second->y() > first->y() + first->height());
        const int closedHeight = first->height();
        // QRect::bottom() is y + height - 1, so this is one more than the visible gap: a tile at
        // 10 with height 100 has its bottom at 109. The same formula is used after opening, so the
        // extra one cancels out.
        const int gap = second->y() - first->geometry().bottom();

        auto *toggle
            = first->findChild<KitButton *>(QStringLiteral("orvex-research-call-ids-call-0a"));
        QVERIFY(toggle);
        toggle->click();
        QVERIFY(first->identifiersShown());
        // The tile resizes in a later layout pass, so the height is polled until it matches the
        // new size hint. Comparing it with the closed height before that could read the old size.
        QTRY_COMPARE(first->height(), first->sizeHint().height());
        QVERIFY(first->height() > closedHeight);
        QTRY_COMPARE(second->y() - first->geometry().bottom(), gap);
        // For a fact row, text holds the value and label the name, so the last row is the
        // attempt's id. Its end must still lie inside the tile, or it would be cut off.
        QCOMPARE(first->rows().last().text, QStringLiteral("attempt-1"));
        QVERIFY(first->rows().last().top + first->rows().last().height <= first->height());
        toggle->click();
        QTRY_COMPARE(first->height(), closedHeight);
    }

    // Without child texts the tile itself is what the keyboard reaches and what a screen reader
    // reads: its title as the name, every other text as the description.
    void tellsAssistiveTechnologyWhatItShows()
    {
        OrvexResearchCallTile tile(fallbackCall(QStringLiteral("call-7")));
        QCOMPARE(tile.accessibleName(), QStringLiteral("Fallback call · kestrel/k-flash"));
        const QString details = tile.accessibleDescription();
        // Facts are read out as "label: value", and a missing value is spoken as Unknown rather
        // than skipped.
        for (const char *line :
            {"succeeded · Actual spend: Unknown", "Actual model: kestrel/k-flash",
                "This call did not run on the model first requested.",
                "Output tokens: 123456789012345678901234567890", "Duration: Unknown"})
            QVERIFY2(details.contains(QString::fromUtf8(line)), line);
        // Closed identifiers must be absent from the description too; they join it once shown, as
        // checked at the end.
        QVERIFY(!details.contains(QStringLiteral("Stage")));
        QVERIFY(tile.focusPolicy() & Qt::TabFocus);
        tile.setIdentifiersShown(true);
        QVERIFY(tile.accessibleDescription().contains(QStringLiteral("Stage: stage-1")));
    }

    // A value is selected by dragging or double-clicking it and copied with the copy key; the
    // labels beside values are not selectable.
    void selectsAndCopiesAValue()
    {
        OrvexResearchCallTile tile(tileCall(QStringLiteral("call-3")));
        tile.resize(700, tile.sizeHint().height());
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // Looks the row up by its label, so the test does not depend on its index. -1 means that
        // no such row was found.
        int tokens = -1;
        for (int i = 0; i < tile.rows().size(); ++i)
            tokens = tile.rows()[i].label == u"Output tokens" ? i : tokens;
        QVERIFY(tokens >= 0);
        const Row &row = tile.rows()[tokens];
        const int middle = int(row.top + row.height / 2);
        const int valueLeft = int(OrvexResearchCallTileLayout::kValueLeft);

        // The point lies 20 pixels into the digits. They contain no break, so the double click
        // takes in the entire number.
        QTest::mouseDClick(&tile, Qt::LeftButton, {}, QPoint(valueLeft + 20, middle));
        QCOMPARE(tile.selectedText(), QStringLiteral("123456789012345678901234567890"));
        // Cleared first so that text left from an earlier copy cannot satisfy the check; the tile
        // then needs the focus to receive the copy key.
        QGuiApplication::clipboard()->clear();
        tile.setFocus();
        QTest::keySequence(&tile, QKeySequence::Copy);
        QCOMPARE(
            QGuiApplication::clipboard()->text(), QStringLiteral("123456789012345678901234567890"));

        // Dragging from before the first character to past the last selects the value whole.
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(valueLeft - 2, middle));
        // A new press first drops the selection made by the double click and starts an empty one.
        QCOMPARE(tile.selectedText(), QString());
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(valueLeft + 1, middle));
        // The event is built by hand so that it carries the left button as held, which marks it as
        // a drag. It ends at x = 700 - 14 = 686, to the right of the digits, and sendEvent()
        // delivers it before the selection is read.
        QMouseEvent drag(QEvent::MouseMove, QPointF(tile.width() - 14, middle),
            tile.mapToGlobal(QPointF(tile.width() - 14, middle)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&tile, &drag);
        QCOMPARE(tile.selectedText(), QStringLiteral("123456789012345678901234567890"));

        // A press on a label starts no selection and drops the one there was.
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(20, middle));
        QCOMPARE(tile.selectedText(), QString());
    }
};

ORVEX_TEST_MAIN(ResearchCallTileTest)
#include "tst_research_call_tile.moc"
