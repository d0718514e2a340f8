/*
 * Checks how overview JSON becomes the four score rows of a stock, and how the card that shows
 * them reports clicks. The table-driven test feeds small JSON objects to stockScoreRows and
 * compares one row at a time, covering empty data, numbers sent as text and unknown ratings. The
 * card test clicks real buttons and collects the section ids handed to its callback. The last test
 * takes overviews from the sample backend, so it depends on that data agreeing with itself.
 */
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/models/number_format.h"
#include "app/stock/scores/stock_scores.h"
#include "app/ui/styled_text.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QTest>

using namespace orvex;

namespace {

using Opt = std::optional<double>;

// The summary is the fuller text, with the letter, upside or tag beside the figure, while value
// holds the figure alone. An empty tag stands for a row without one.
struct Expected {
    QString subtitle;
    QString summary;
    QString value;
    QString tag;
};

} // namespace

// Lets QTest carry the struct as a column type. The macro has to stand at global scope, so it
// comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Expected)

class StockScoresTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Opt>("fallbackPrice");
        // Position in the returned list: 0 quality, 1 moat, 2 valuation, 3 dividends.
        QTest::addColumn<int>("row");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("empty quality") << QByteArray("{}") << Opt() << 0
                                       << Expected {"Six-pillar quality grade", "—", "—", {}};
        QTest::newRow("empty moat")
            << QByteArray("{}") << Opt() << 1 << Expected {"No moat rating", "—", "—", {}};
        QTest::newRow("empty valuation")
            << QByteArray("{}") << Opt() << 2 << Expected {"Fair value estimate", "—", "—", {}};
        QTest::newRow("empty dividends")
            << QByteArray("{}") << Opt() << 3 << Expected {"No dividend yield", "—", "—", {}};
        // The letter is trimmed and joins the summary but not the value; 82.46 is rounded to 82.5.
        QTest::newRow("letter and score")
            << QByteArray(R"({"orvex_quality_letter":" A ","orvex_quality_score":82.46})") << Opt()
            << 0 << Expected {"Six-pillar quality grade", "A 82.5", "82.5", {}};
        // A currency other than the dollar follows the figure as its code. The upside is a
        // fraction, so 0.12 reads +12.00%, and it appears in the summary alone.
        QTest::newRow("euro fair value")
            << QByteArray(R"({"orvexval_display_fair_value":123.4,"orvexval_display_currency":"EUR",
                "orvexval_display_upside":0.12})")
            << Opt() << 2
            << Expected {"Fair value estimate", "123.40 EUR +12.00%", "123.40 EUR", {}};
        // The fair value arrives as text and is still read. Without a currency it is shown in
        // dollars, and the signal is set against the fallback price, 98.1 written as $98.10.
        QTest::newRow("signal against the page price") << QByteArray(
            R"({"orvexval_display_fair_value":"123.4","orvexval_display_signal":"undervalued"})")
                                                       << Opt(98.1) << 2
                                                       << Expected {"Undervalued vs. $98.10",
                                                              "$123.40", "$123.40", {}};
        // The signal is still worth showing without a price; a dash takes the place of the amount.
        QTest::newRow("signal without any price")
            << QByteArray(R"({"orvexval_display_signal":"undervalued"})") << Opt() << 2
            << Expected {"Undervalued vs. —", "—", "—", {}};
        // The rating is matched by its exact key: "Wide" with a capital gives no tag, yet the
        // score is still shown.
        QTest::newRow("rating outside its table")
            << QByteArray(R"({"moat_rating":"Wide","moat_score":71})") << Opt() << 1
            << Expected {"Moat trajectory", "71.0", "71.0", {}};
        QTest::newRow("rating and trajectory")
            << QByteArray(
                   R"({"moat_rating":"narrow","moat_trajectory":"widening","moat_score":55.56})")
            << Opt() << 1 << Expected {"Widening trajectory", "55.6 NARROW", "55.6", "NARROW"};
        // The underscore in the tier key becomes a space and the tag is in capitals, so at_risk
        // reads AT RISK; 0.0345 becomes a yield of 3.45%.
        QTest::newRow("dividend tier and yield") << QByteArray(
            R"({"dividend_score":64,"dividend_tier_key":"at_risk","forward_dividend_yield":0.0345})")
                                                 << Opt() << 3
                                                 << Expected {"Yield 3.45%", "64.0 AT RISK", "64.0",
                                                        "AT RISK"};
    }
    void rows()
    {
        QFETCH(QByteArray, data);
        QFETCH(Opt, fallbackPrice);
        QFETCH(int, row);
        QFETCH(Expected, expected);
        const QList<StockScoreRow> rows
            = stockScoreRows(boost::json::parse(data.toStdString()).as_object(), fallbackPrice);
        // Four rows come back even for an empty object. A failed QCOMPARE leaves the function, so
        // this also guards the index on the next line.
        QCOMPARE(rows.size(), 4);
        const StockScoreRow &got = rows[row];
        QCOMPARE(got.subtitle, expected.subtitle);
        QCOMPARE(got.summary, expected.summary);
        QCOMPARE(got.value, expected.value);
        QCOMPARE(got.tag.value_or(QString()), expected.tag);
    }

    void tappingARowSelectsItsSection()
    {
        QStringList selected;
        StockScoresCard card([&](const QString &id) { selected.append(id); });
        card.resize(360, 300);
        card.show();
        // Waits until the window is on screen, so that the rows are laid out before they are
        // clicked.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        for (const char *id : {"quality", "moat", "valuation", "dividends"})
            QTest::mouseClick(card.findChild<QAbstractButton *>(QStringLiteral("score-row-") + id),
                Qt::LeftButton);
        QCOMPARE(selected, (QStringList {"quality", "moat", "valuation", "dividends"}));
        // The card was never given data, so the accessible name ends in the dash for a missing
        // figure.
        QCOMPARE(card.findChild<QAbstractButton *>("score-row-moat")->accessibleName(),
            "Economic Moat —");
    }

    // The sample overview sums up the grades its own sections give, so the summary above the
    // cards is filled; a company without a quality grade leaves that row empty.
    void sampleOverviewSumsUpTheSectionGrades()
    {
        test::EndpointFixture f;
        // The lambda returns a plain value, so the caller keeps its own object and not a reference
        // into the response.
        const auto overviewOf = [&f](const char *symbol) {
            return test::await(endpoints::overview(*f.api, symbol)).at("data").as_object();
        };
        const json::Object orchard = overviewOf("ORCD");
        // No fallback price is passed, so each figure has to come from the overview itself.
        for (const StockScoreRow &row : stockScoreRows(orchard, std::nullopt))
            QVERIFY2(row.value != missingFigure(), qPrintable(row.id));
        // The key must be absent altogether; a null under it would fail this check.
        QVERIFY(!overviewOf("TNDR").contains("orvex_quality_letter"));
    }
};

ORVEX_TEST_MAIN(StockScoresTest)
#include "tst_stock_scores.moc"
