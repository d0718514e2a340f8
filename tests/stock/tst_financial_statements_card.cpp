/*
 * Drives the financial statements card through loading, period switching, refresh, retry, zoom and
 * scrolling. Clicks on the control strip go to a controller, which requests statements or reuses
 * an answer it holds, and the table then shows the result as cell text, period labels and
 * year-on-year changes. Some tests use the sample company data, others script exact backend
 * answers to reach failures and gaps. Requests are counted on the backend, because reuse of a held
 * answer cannot be seen on the card itself.
 */
#include "app/stock/financials/financial_statements.h"
#include "app/stock/financials/statements_table.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

// Lets the tab type be used as a test data column further down. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(orvex::StatementTab)

using namespace orvex;
using namespace orvex::test;

namespace {

// The placeholder stands for whatever symbol is requested, so one count covers requests for
// different companies.
const QString kStatementsRoute = QStringLiteral("/api/v1/stock/{symbol}/sections/statements");

qsizetype statementRequests(const EndpointFixture &fixture)
{
    return fixture.backend.requestsTo(kStatementsRoute).size();
}

// Searches all descendants, hidden ones included, so a match shows that the text exists and not
// that it is visible.
QStringList textsIn(const QWidget *widget)
{
    QStringList texts;
    for (const StyledText *text : widget->findChildren<StyledText *>())
        texts.append(text->text());
    return texts;
}

// The control strip is rebuilt on every change; the newest one is last.
QAbstractButton *button(const QWidget *card, const char *key)
{
    // The key must name a button that exists, since last() on an empty list is undefined.
    return card->findChildren<QAbstractButton *>(QString::fromLatin1(key)).last();
}

// Wraps the given JSON array as the income statements of an otherwise empty, available answer. The
// balance sheet and cash flow lists stay empty.
QByteArray statementsAnswer(const char *income)
{
    return QByteArray(R"({"status":"available","data":{"income_statements":)") + income
        + QByteArray(R"(,"balance_sheets":[],"cash_flow_statements":[]}})");
}

} // namespace

class FinancialStatementsCardTest : public QObject {
    Q_OBJECT
private slots:
    void holdsOneAnswerPerPeriodType()
    {
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN");
        card.resize(900, 1200);
        card.show();
        FinancialStatementsController &c = card.controller();
        // Tested right after construction, while the first request is still under way.
        QVERIFY(card.findChild<QWidget *>("progress-ring"));
        QTRY_VERIFY(c.answer());
        StatementsTable *table = card.table();
        QCOMPARE(table->rowCount(), 23);
        QCOMPARE(table->columnCount(), 6);
        QVERIFY(table->periodLabel(0).startsWith("FY"));
        // Row 1 is the revenue line of the income tab and column 0 the newest period.
        QVERIFY(table->cellText(1, 0).startsWith("$"));
        QVERIFY(table->yoyText(1).startsWith("+"));
        // Compares the colour function and not a colour, so the check holds under a light or a
        // dark palette.
        QVERIFY(table->yoyColor(1) == &positive);
        QCOMPARE(statementRequests(fixture), 1);

        button(&card, "statements-period-quarterly")->click();
        // The quarterly answer is not held yet, so the annual one must not stay on show under the
        // new period.
        QVERIFY(!c.answer());
        QVERIFY(c.loading());
        QTRY_VERIFY(c.answer());
        QVERIFY(table->periodLabel(0).endsWith("Q4"));
        QCOMPARE(statementRequests(fixture), 2);

        // Seen before: drawn at once, no request.
        button(&card, "statements-period-annual")->click();
        // No waiting here: an answer that is held has to be back as soon as the click returns.
        QVERIFY(c.answer());
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(statementRequests(fixture), 2);

        // Refresh discards the held answer for the current period and asks again, which makes the
        // third request.
        button(&card, "statements-refresh")->click();
        QVERIFY(!c.answer());
        QVERIFY(!button(&card, "statements-refresh")->isEnabled());
        QTRY_VERIFY(c.answer());
        QCOMPARE(statementRequests(fixture), 3);
    }

    void aNewSymbolDropsTheEarlierAnswer()
    {
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN");
        FinancialStatementsController &c = card.controller();
        // Collects the symbol of the answer at each change signal that has one, so a late answer
        // for the first company would leave a trace even if it were soon replaced.
        QStringList shown;
        connect(&c, &FinancialStatementsController::changed, this, [&] {
            if (c.answer())
                shown.append(
                    QString::fromStdString(std::string(c.answer()->raw.at("symbol").as_string())));
        });
        // Tab and zoom are changed before the symbol to show that they belong to the view and
        // survive the switch.
        c.setTab(StatementTab::balance);
        c.zoomIn();
        // Called while the request for the first company is still open, which is what makes its
        // answer stale.
        card.setSymbol("BLUF");
        QTRY_VERIFY(c.answer());
        // Let the earlier request finish too.
        QTRY_COMPARE(statementRequests(fixture), 2);
        // The backend counts a request on arrival; this leaves time for the answer to travel back
        // to the controller.
        QTest::qWait(50);
        QCOMPARE(shown, QStringList {"BLUF"});
        QCOMPARE(c.tab(), StatementTab::balance);
        // One step up from 100% is 110%.
        QCOMPARE(c.zoomText(), QStringLiteral("110%"));
        QCOMPARE(card.table()->rowCount(), 36);
    }

    void aFailureOffersRetryAndIsNotEmptyData()
    {
        EndpointFixture fixture(false);
        // The scripted answers are served in order: the first request gets the 503, the retry gets
        // a single annual statement.
        fixture.script(sample::SampleBackend::Method::Get, kStatementsRoute,
            {"503",
                statementsAnswer(R"([{"fiscal_year":2024,"period":"FY","revenue":-1240000}])")});
        FinancialStatementsCard card({.api = *fixture.api}, "ORCD");
        card.resize(900, 800);
        card.show();
        QTRY_VERIFY(card.findChild<QWidget *>("statements-error"));
        QVERIFY(!card.findChild<QWidget *>("statements-empty"));
        QVERIFY(textsIn(&card).contains("Unable to load ANNUAL (FY) statements"));
        QVERIFY(!card.controller().answer());
        button(&card, "statements-retry")->click();
        QTRY_VERIFY(card.controller().answer());
        QVERIFY(card.table()->isVisibleTo(&card));
        // Amounts are shown in millions, with negatives in parentheses: -1,240,000 is -1.24
        // million and becomes ($1.2).
        QCOMPARE(card.table()->cellText(1, 0), QStringLiteral("($1.2)"));
    }

    void missingQuarterGivesNeutralDashes()
    {
        EndpointFixture fixture(false);
        // The change for 2024 Q3 needs 2023 Q3, which is absent. Comparing with the neighbouring
        // Q2 would wrongly give +25%, from 10 against 8.
        fixture.script(sample::SampleBackend::Method::Get, kStatementsRoute,
            {statementsAnswer(R"([{"fiscal_year":2024,"period":"Q3","revenue":10},
                {"fiscal_year":2024,"period":"Q2","revenue":8}])")});
        FinancialStatementsCard card({.api = *fixture.api}, "ORCD", PeriodType::quarterly);
        QTRY_VERIFY(card.controller().answer());
        const StatementsTable *table = card.table();
        QCOMPARE(table->periodLabel(0), QStringLiteral("2024 Q3"));
        QCOMPARE(table->yoyText(1), QStringLiteral("—"));
        QVERIFY(table->yoyColor(1) == &muted);
        // Row 0 has no year-on-year text at all, not even the dash that marks a missing
        // comparison.
        QCOMPARE(table->yoyText(0), QString());
    }

    void aCompanyWithoutStatementsSaysSo_data()
    {
        QTest::addColumn<StatementTab>("tab");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("income") << StatementTab::income
                                << "No income statement data available for this ticker.";
        QTest::newRow("condensed")
            << StatementTab::condensed << "No condensed data available for this ticker.";
    }
    void aCompanyWithoutStatementsSaysSo()
    {
        QFETCH(StatementTab, tab);
        QFETCH(QString, sentence);
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "JNPR.B");
        card.controller().setTab(tab);
        // An empty set of statements still counts as an answer; it is neither an error nor endless
        // loading.
        QTRY_VERIFY(card.controller().answer());
        QVERIFY(card.findChild<QWidget *>("statements-empty"));
        QVERIFY(textsIn(&card).contains(sentence));
    }

    void zoomSizes_data()
    {
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<qreal>("label");
        QTest::addColumn<qreal>("period");
        QTest::addColumn<qreal>("row");
        QTest::addColumn<qreal>("text");
        QTest::addColumn<qreal>("padding");
        // The first three sizes are plain scaling: 286, 124.8 and 36.4 are 1.3 times 220, 96 and
        // 28.
        QTest::newRow("largest") << 1.3 << 286.0 << 124.8 << 36.4 << 15.0 << 13.0;
        // At 0.6 the same bases would give 132, 57.6 and 16.8, so 160, 70 and 22 are lower bounds
        // that keep the table readable.
        QTest::newRow("smallest, all clamped") << 0.6 << 160.0 << 70.0 << 22.0 << 8.5 << 6.0;
    }
    void zoomSizes()
    {
        QFETCH(qreal, zoom);
        QFETCH(qreal, label);
        QFETCH(qreal, period);
        QFETCH(qreal, row);
        QFETCH(qreal, text);
        QFETCH(qreal, padding);
        const StatementTableMetrics m = StatementTableMetrics::at(zoom);
        // QCOMPARE allows a tiny relative difference between doubles, so rounding in a product
        // such as 1.3 times 96 does no harm.
        QCOMPARE(m.labelWidth, label);
        QCOMPARE(m.periodWidth, period);
        QCOMPARE(m.dataRowHeight, row);
        QCOMPARE(m.valueText, text);
        QCOMPARE(m.cellPadding, padding);
    }

    void zoomButtonsStopAtTheLimits()
    {
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN");
        // Four steps of 10% already reach 60%. The fifth click lands on a disabled button, where
        // click() does nothing. The button is looked up anew each time because the strip is
        // rebuilt.
        for (int i = 0; i < 5; ++i)
            button(&card, "statements-zoom-out")->click();
        QCOMPARE(card.controller().zoomText(), QStringLiteral("60%"));
        QVERIFY(!button(&card, "statements-zoom-out")->isEnabled());
        // Back to 100% first, so that three steps up end exactly on the 130% limit.
        button(&card, "statements-zoom-reset")->click();
        for (int i = 0; i < 3; ++i)
            button(&card, "statements-zoom-in")->click();
        QCOMPARE(card.controller().zoomText(), QStringLiteral("130%"));
        QVERIFY(!button(&card, "statements-zoom-in")->isEnabled());
    }

    void scrollFlagsAllowSlack()
    {
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN", PeriodType::quarterly);
        card.resize(700, 1200);
        card.show();
        QTRY_VERIFY(card.controller().answer());
        StatementsTable *table = card.table();
        // Makes sure there is real overflow; otherwise an offset of 3 or 5 could lie near both
        // ends at once.
        QVERIFY(table->maximumScrollOffset() > 100);
        // An offset of 3 still counts as being at the edge while 5 does not, and the buttons must
        // agree with the table on this.
        table->setScrollOffset(3);
        QVERIFY(!table->canScrollLeft());
        QVERIFY(!button(&card, "statements-scroll-left")->isEnabled());
        table->setScrollOffset(5);
        QVERIFY(table->canScrollLeft());
        QVERIFY(button(&card, "statements-scroll-left")->isEnabled());
        table->setScrollOffset(table->maximumScrollOffset() - 3);
        QVERIFY(!table->canScrollRight());
        QVERIFY(!button(&card, "statements-scroll-right")->isEnabled());
        // A step is two and a half columns, animated.
        table->setScrollOffset(0);
        table->scrollRight();
        // Waits for the animation to settle. With a period width of 96 the target would be 240
        // pixels.
        QTRY_COMPARE(table->scrollOffset(), qRound(2.5 * table->metrics().periodWidth));
    }

    void aNarrowTableScrollsAsAWhole()
    {
        EndpointFixture fixture;
        FinancialStatementsCard card({.api = *fixture.api}, "ALPN");
        card.resize(322, 1200);
        card.show();
        QTRY_VERIFY(card.controller().answer());
        auto *scroller = card.findChild<QScrollArea *>();
        // The table refuses to shrink below 381 pixels, wider than the 322 pixel card, so the
        // surrounding scroll area has to provide the scrolling.
        QTRY_COMPARE(card.table()->width(), 381);
        QVERIFY(scroller->horizontalScrollBar()->maximum() > 0);
    }
};

ORVEX_TEST_MAIN(FinancialStatementsCardTest)
#include "tst_financial_statements_card.moc"
