// The tables of the financial cards at the widths the stock page gives a card: half of a
// 1600 px window, and the one column of a 940 px window. Every column either fits, is cut with
// its whole text in a tooltip, or lies beyond an edge that shows a scroll cue.
#include "app/stock/financials/financial_history.h"
#include "app/stock/financials/financial_history_table.h"
#include "app/stock/financials/financial_statements.h"
#include "app/stock/financials/statements_table.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/stock/scores/orvexval.h"
#include "app/ui/compact_table.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <functional>

using namespace orvex;
using namespace orvex::test;

namespace {

using MakeCard = std::function<QWidget *(const StockCardContext &)>;

} // namespace

Q_DECLARE_METATYPE(MakeCard)

namespace {

// A cut text shows its whole text when the pointer rests on it.
QString tipOf(QWidget *widget, QPoint at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Every text of a compact table fits its cell or is cut with a tooltip, and a cell beyond the
// table's visible width is reached by a shown scroll bar.
void checkCompactTable(CompactTable *table)
{
    const auto *scroll = table->findChild<QScrollArea *>("compact-table-scroll");
    const bool scrollBarShown = scroll && scroll->horizontalScrollBar()->isVisible();
    for (StyledText *text : table->findChildren<StyledText *>()) {
        if (!text->isVisible())
            continue;
        const QString what = QStringLiteral("\"%1\"").arg(text->text());
        if (text->elided())
            QVERIFY2(tipOf(text, text->rect().center()) == text->text(), qPrintable(what));
        else
            QVERIFY2(
                text->naturalWidth() <= text->width() || text->text().isEmpty(), qPrintable(what));
        const int right = text->mapTo(table, QPoint(text->width(), 0)).x();
        QVERIFY2(right <= table->width() || scrollBarShown, qPrintable(what + " is out of sight"));
    }
}

// A period header label is drawn whole in its box, or its column runs past an edge of the strip
// that shows a scroll cue.
template<typename Table>
void checkHeaderLabel(const Table &table, const QRectF &box, const QString &label,
    const QFont &font, const QRectF &strip)
{
    const qreal needed = QFontMetricsF(font).horizontalAdvance(label);
    for (const QRectF &disc : table.cueDiscs())
        QVERIFY2(!disc.intersects(box), qPrintable(label + " lies under a scroll button"));
    if (needed <= box.width() + 0.5)
        return;
    const bool cutAtLeft = box.left() <= strip.left() + kScrollCueWidth;
    const bool cutAtRight = box.right() >= strip.right() - kScrollCueWidth;
    QVERIFY2((cutAtLeft && table.canScrollLeft()) || (cutAtRight && table.canScrollRight()),
        qPrintable(label + " is cut without a cue"));
}

} // namespace

class CardTablesFitTest : public QObject {
    Q_OBJECT
private slots:
    void compactTablesFitOrScroll_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<MakeCard>("make");
        const MakeCard valuation = [](const StockCardContext &context) -> QWidget * {
            return new OrvexValCard(context, "ALPN");
        };
        const MakeCard dividends = [](const StockCardContext &context) -> QWidget * {
            return new OrvexDividendCard(context, "ALPN", {});
        };
        for (const int width : {690, 724, 480}) {
            QTest::addRow("valuation at %d", width) << width << valuation;
            QTest::addRow("dividends at %d", width) << width << dividends;
        }
    }
    void compactTablesFitOrScroll()
    {
        QFETCH(int, width);
        QFETCH(MakeCard, make);
        EndpointFixture fixture;
        std::unique_ptr<QWidget> card(make({.api = *fixture.api}));
        card->resize(width, 1600);
        card->show();
        QTRY_VERIFY(card->findChildren<CompactTable *>().size() >= 2);
        QTest::qWait(50);
        for (CompactTable *table : card->findChildren<CompactTable *>())
            checkCompactTable(table);
    }

    void historyHeaderFitsOrCues_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("half of 1600") << 690;
        QTest::newRow("one column of 940") << 724;
    }
    void historyHeaderFitsOrCues()
    {
        QFETCH(int, width);
        EndpointFixture fixture;
        FinancialHistoryCard card({.api = *fixture.api}, "ALPN");
        card.resize(width, 900);
        card.show();
        FinancialHistoryTable *table = nullptr;
        QTRY_VERIFY(
            (table = card.findChild<FinancialHistoryTable *>()) && table->rowTexts(0).size() > 2);
        QTest::qWait(50);
        const QStringList header = table->rowTexts(0);
        const QRectF strip(FinancialHistoryTable::kMetricWidth, 0,
            table->width() - FinancialHistoryTable::kMetricWidth - table->growthWidth(), 22);
        const QFont font = textFont({10, 600});
        for (int column = 0; column < header.size(); ++column) {
            if (const auto box = table->headerLabelBox(column))
                checkHeaderLabel(*table, *box, header[column], font, strip);
        }
        // The last metric label is cut: the pointer finds it whole.
        const int lastRow
            = 22 + FinancialHistoryTable::kRows * FinancialHistoryTable::kRowHeight - 10;
        QCOMPARE(
            tipOf(table, QPoint(100, lastRow)), QStringLiteral("RETURN ON CAP EMPLOYED (ROCE)"));
        // The button at the end scrolls towards the older periods.
        QVERIFY(table->canScrollRight());
        const QRectF disc = table->cueDiscs().last();
        QTest::mouseClick(table, Qt::LeftButton, {}, disc.center().toPoint());
        QVERIFY(table->stripOffset() > 0);
        QVERIFY(table->canScrollLeft());
    }

    void statementLabelsStayClearOfTheButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("atEnd");
        for (const int width : {690, 724}) {
            QTest::addRow("%d at the latest periods", width) << width << false;
            QTest::addRow("%d at the oldest periods", width) << width << true;
        }
    }
    void statementLabelsStayClearOfTheButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, atEnd);
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN");
        card.resize(width, 900);
        card.show();
        StatementsTable *table = card.table();
        QTRY_VERIFY(table && table->columnCount() > 0);
        QTest::qWait(50);
        if (atEnd)
            table->setScrollOffset(table->maximumScrollOffset());
        const StatementTableMetrics &m = table->metrics();
        const QRectF strip(m.labelWidth + m.yoyWidth + 1, 0,
            table->width() - m.labelWidth - m.yoyWidth - 1, m.columnHeaderHeight);
        const QFont font = textFont({m.columnHeaderText, 600, 0.6});
        for (int column = 0; column < table->columnCount(); ++column) {
            const QRectF box = table->headerLabelBox(column);
            if (box.right() > strip.left() && box.left() < strip.right())
                checkHeaderLabel(*table, box, table->periodLabel(column), font, strip);
        }
    }
};

ORVEX_TEST_MAIN(CardTablesFitTest)
#include "tst_card_tables_fit.moc"
