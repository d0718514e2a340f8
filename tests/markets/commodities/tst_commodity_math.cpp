/*
 * Exercises the calculations and wording behind a commodities page as plain function calls,
 * without a window or a backend. The helpers at the top turn short literals into UTC instants,
 * quotes and series points, and the test slots compare results with values worked out by hand.
 * Where a slot has a partner ending in _data, Qt Test runs that partner first and then calls the
 * slot once per row. The slots share no state, so their order does not matter.
 */
#include "app/markets/commodities/commodity_math.h"
#include "app/markets/commodities/lane_labels.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

using Changes = QList<std::optional<double>>;

// A New York wall-clock reading as the UTC instant it is; `offset` is -4 in summer, -5 in winter.
QDateTime newYork(QDate day, int hour, int minute, int offset)
{
    // The reading is first labelled UTC and then moved by the negated offset: 9:30 with -5 becomes
    // 14:30 UTC, with -4 it becomes 13:30 UTC. The caller must pass the offset that fits the date,
    // since nothing here looks it up.
    return QDateTime(day, QTime(hour, minute), Qt::UTC).addSecs(-qint64(offset) * 3600);
}

// The name is a copy of the symbol, so a text expected to contain "ZC" does not tell which of the
// two fields it was built from. Price, low and high stay unset unless a test needs a place in the
// yearly range.
CommodityQuote quoteOf(const QString &symbol, std::optional<double> change,
    const QString &category = {}, std::optional<double> price = {}, std::optional<double> low = {},
    std::optional<double> high = {})
{
    CommodityQuote quote;
    quote.symbol = symbol;
    quote.name = symbol;
    quote.category = category;
    quote.changePercent = change;
    quote.price = price;
    quote.yearLow = low;
    quote.yearHigh = high;
    return quote;
}

QStringList symbolsOf(const QList<CommodityQuote> &quotes)
{
    QStringList symbols;
    for (const CommodityQuote &quote : quotes)
        symbols << quote.symbol;
    return symbols;
}

BenchmarkPoint pointOn(QDate day)
{
    // A constant value is enough because the slicing test looks only at dates and counts.
    return {QDateTime(day, QTime(0, 0), Qt::UTC), 1.0};
}

} // namespace

class CommodityMathTest : public QObject {
    Q_OBJECT
private slots:
    void sessionFollowsTheNewYorkClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("settle");
        // 2024-02-26 is a Monday of winter time, 2024-07-08 one of summer time.
        for (const auto &regimeDay :
            {std::pair {QDate(2024, 2, 26), -5}, std::pair {QDate(2024, 7, 8), -4}}) {
            const QDate monday = regimeDay.first;
            const int offset = regimeDay.second;
            // Both passes add rows under the same names, so the prefix is what keeps a failing row
            // identifiable.
            const QByteArray regime = offset == -5 ? "winter " : "summer ";
            const auto row = [&](const char *name, QDate day, int h, int m, FuturesSessionKind kind,
                                 int settle) {
                QTest::newRow(regime + name) << newYork(day, h, m, offset) << int(kind) << settle;
            };
            // The reference settle moves on when trading reopens at 18:00, not at the 17:00 close:
            // Monday 17:00 still expects Friday (5), Monday 18:00 expects Monday (1). Over the
            // weekend it stays at Thursday (4) until Sunday 18:00, when Friday takes over.
            row("Monday 09:29", monday, 9, 29, FuturesSessionKind::overnight, 5);
            row("Monday 09:30", monday, 9, 30, FuturesSessionKind::day, 5);
            row("Monday 17:00", monday, 17, 0, FuturesSessionKind::closed, 5);
            row("Monday 18:00", monday, 18, 0, FuturesSessionKind::overnight, 1);
            row("Friday 18:00", monday.addDays(4), 18, 0, FuturesSessionKind::closed, 4);
            row("Saturday", monday.addDays(5), 12, 0, FuturesSessionKind::closed, 4);
            row("Sunday 17:59", monday.addDays(6), 17, 59, FuturesSessionKind::closed, 4);
            row("Sunday 18:00", monday.addDays(6), 18, 0, FuturesSessionKind::overnight, 5);
        }
    }
    void sessionFollowsTheNewYorkClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, kind);
        QFETCH(int, settle);
        QCOMPARE(futuresSessionAt(now), (FuturesSession {FuturesSessionKind(kind), settle}));
    }

    void stampIsNewYorkTime()
    {
        QCOMPARE(futuresStamp(newYork(QDate(2024, 3, 7), 16, 5, -5)), "Thu 4:05 PM ET");
        // Nine minutes past midnight has to print as 12:09, not 0:09.
        QCOMPARE(futuresStamp(newYork(QDate(2024, 7, 7), 0, 9, -4)), "Sun 12:09 AM ET");
    }

    void spreadsNeedEveryLegUsable()
    {
        // A zero price is as unusable as a missing one or NaN, and one such leg removes the whole
        // spread.
        QVERIFY(!crackSpread321(0.0, 2.5, 80.0));
        QVERIFY(!crackSpread321(2.4, 2.5, std::nullopt));
        QVERIFY(!brentWtiSpread(std::nan(""), 70.0));
        QCOMPARE(*brentWtiSpread(75.5, 71.0), 4.5);
        // The second argument counts twice and both products are scaled by 42 gallons to the
        // barrel: (210 + 84 - 3 * 70) / 3 = 28.
        QCOMPARE(*crackSpread321(2.0, 2.5, 70.0), (2 * 2.5 * 42 + 2.0 * 42 - 210) / 3);
        // The quotient 4 / 2000 = 0.002 is scaled by 1000.
        QCOMPARE(*copperGoldRatio(4.0, 2000.0), 2.0);
        QCOMPARE(*wheatCornSpread(550.0, 450.0), 1.0);
        // The first argument enters at half its value, 450 * 0.5 = 225, so the result is 2375 -
        // 1875 - 225 = 275.
        QCOMPARE(*cattleCrush(450.0, 250.0, 190.0), 190 * 12.5 - 250 * 7.5 - 225.0);
    }

    void formatters_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The amount rounds to zero, and the minus sign has to go with it.
        QTest::newRow("spread -0.004") << formatDollarSpread(-0.004) << "$0.00";
        QTest::newRow("spread -1.5") << formatDollarSpread(-1.5) << "-$1.50";
        QTest::newRow("spread missing") << formatDollarSpread(std::nullopt) << "\u2014";
        QTest::newRow("gold silver") << formatGoldSilverRatio(84.26) << "84.3\u00D7";
        QTest::newRow("distance up") << formatDistanceFrom200Day(0.0234) << "+2.3%";
        QTest::newRow("distance down") << formatDistanceFrom200Day(-0.05) << "-5.0%";
        // 12.5 rounds up to 13; rounding halves to even would give 12.
        QTest::newRow("range position") << formatRangePosition(0.125) << "13%";
        QTest::newRow("range") << formatCommodityRange(2.5, 2641.8) << "2.500 \u2013 2,641.80";
        QTest::newRow("range inverted") << formatCommodityRange(5.0, 4.0) << "\u2014";
        QTest::newRow("change zero") << formatCommodityChange(0.0, 80.0) << "+0.00";
        QTest::newRow("change grouped") << formatCommodityChange(-1234.5, 40000.0) << "-1,234.50";
        // The second argument, not the change itself, picks the decimals: 0.5 gives four, 4.2
        // gives three and 80 gives two.
        QTest::newRow("change cents") << formatCommodityChange(0.01234, 0.5) << "+0.0123";
        QTest::newRow("change below 10") << formatCommodityChange(0.0123, 4.2) << "+0.012";
        QTest::newRow("relation at") << relationTo200Day(10.0, 10.0) << "At 200-day";
    }
    void formatters()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void moversCountAndOrder()
    {
        // A change counts as up or down from 0.005 on, so 0.004 is flat. The missing value and NaN
        // land in none of the three counts.
        QCOMPARE(moversCounts(Changes {0.004, 0.005, -0.005, std::nullopt, std::nan("")}),
            (MoversCounts {1, 1, 1}));
        QCOMPARE(moversSubtitle(Changes {1.0, -2.0}, "Friday"),
            "1 up, 1 down, 0 flat · vs Friday settle");
        const QList<CommodityQuote> quotes {quoteOf("A", std::nullopt), quoteOf("B", 1.0),
            quoteOf("C", std::nullopt), quoteOf("D", 2.0), quoteOf("E", 1.0)};
        // B and E tie at 1.0 and keep their input order; quotes without a change go last, also in
        // input order.
        QCOMPARE(symbolsOf(sortMovers(quotes)), (QStringList {"D", "B", "E", "A", "C"}));
        // E comes third because ties do not share a rank, and the total is three because A and C
        // have no change.
        QCOMPARE(changeRank("E", quotes), (ChangeRank {3, 3}));
        QVERIFY(!changeRank("A", quotes));
    }

    void medianAndRange()
    {
        QCOMPARE(*medianOf({3.0, std::nullopt, 1.0, 2.0}), 2.0);
        QCOMPARE(*medianOf({4.0, 1.0}), 2.5);
        QVERIFY(!medianOf({std::nullopt}));
        // A price above the yearly high is held at 1.0.
        QCOMPARE(*rangePosition(120.0, 100.0, 110.0), 1.0);
        // A range of zero width has no position, which avoids dividing by zero.
        QVERIFY(!rangePosition(105.0, 110.0, 110.0));
    }

    void sliceSeriesByCalendarMonths()
    {
        QList<BenchmarkPoint> points;
        for (QDate day(2024, 2, 27); day <= QDate(2024, 3, 31); day = day.addDays(1))
            points << pointOn(day);
        // One month before March 31 has no matching day and falls back to February 29, so the
        // points of the 27th and 28th are cut.
        const QList<BenchmarkPoint> month = sliceSeries(points, BenchmarkPeriod::oneMonth);
        QCOMPARE(month.first().date.date(), QDate(2024, 2, 29));
        QCOMPARE(sliceSeries(points, BenchmarkPeriod::oneYear).size(), points.size());
        // A single point is no series. The next check reaches the same result by another way: the
        // 2023 point lies outside six months, which leaves one.
        QVERIFY(sliceSeries({points.last()}, BenchmarkPeriod::oneYear).isEmpty());
        QVERIFY(sliceSeries({pointOn(QDate(2023, 1, 1)), points.last()}, BenchmarkPeriod::sixMonths)
                    .isEmpty());
    }

    void lanesNoteWording()
    {
        QCOMPARE(*lanesNote({quoteOf("GC", 0, "Metals", 1996.0, 1000.0, 2000.0)}),
            "Metals sits near its highs.");
        const QList<CommodityQuote> all {quoteOf("CL", 0, "Energy", 90.0, 50.0, 100.0),
            quoteOf("GC", 0, "Metals", 1500.0, 1000.0, 2000.0),
            quoteOf("ZC", 0, "Agriculture", 412.0, 400.0, 600.0)};
        // The positions are (90 - 50) / 50 = 80%, 50% and 12 / 200 = 6%. The peak figure is
        // measured from the high instead: 188 / 600 gives 31%.
        QCOMPARE(*lanesNote(all),
            "Energy sits near its highs, metals mid-range and agriculture near its lows. "
            "ZC trades at 6% of its range, down 31% from its peak.");
        QVERIFY(!lanesNote({quoteOf("X", 0, "Other", 5.0, 1.0, 9.0)}));
        QCOMPARE(*spreadsNote(-1.234, 25.6),
            "Brent trades $1.23 under WTI. Refiners earn $26 a barrel.");
        QCOMPARE(*spreadsNote(5.0, std::nullopt), "Brent trades $5.00 over WTI, a wide premium.");
    }

    void symbolsAndCandidates()
    {
        QVERIFY(looksLikeCommoditySymbol("  gcusd "));
        QVERIFY(!looksLikeCommoditySymbol("AAPL"));
        QVERIFY(!looksLikeCommoditySymbol("GCUSDX"));
        // The open symbol is left out and duplicates appear once. The order is that of the second
        // list; the first would put PLUSD before HGUSD.
        QCOMPARE(
            compareCandidates("GCUSD", {"GCUSD", "SIUSD", "PLUSD"}, {"SIUSD", "HGUSD", "PLUSD"}),
            (QStringList {"SIUSD", "HGUSD", "PLUSD"}));
        QCOMPARE(compareCandidates("XXUSD", {"XXUSD"}, {"XXUSD"}), QStringList {});
    }

    // The arguments are label centres, label widths and the track width. Placements come back in
    // input order although rows are handed out from left to right: centres 110, 100 and 105 with
    // width 40 start at 90, 80 and 85 and get rows 2, 0 and 1.
    void laneLabelsStackInRows()
    {
        QCOMPARE(placeLaneLabels({}, {}, 200), QList<LaneLabelPlacement> {});
        // Centring 300 on 50 would start at -100, so the left edge is held at 0.
        QCOMPARE(placeLaneLabels({50}, {300}, 200), (QList<LaneLabelPlacement> {{0, 0}}));
        // Spans [0, 40] and [44, 84] are 4 apart; [0, 40] and [43.9, 83.9] are not.
        QCOMPARE(placeLaneLabels({20, 64}, {40, 40}, 200),
            (QList<LaneLabelPlacement> {{0, 0}, {44, 0}}));
        QCOMPARE(placeLaneLabels({20, 63.9}, {40, 40}, 200).at(1).row, 1);
        // Given out of order, the rows follow the left edges.
        QCOMPARE(placeLaneLabels({110, 100, 105}, {40, 40, 40}, 200),
            (QList<LaneLabelPlacement> {{90, 2}, {80, 0}, {85, 1}}));
        // Centred, the label would end at 215, so it is pushed back to 200 - 40 = 160.
        QCOMPARE(placeLaneLabels({195}, {40}, 200).first().left, 160.0);
        // Up to four rows fit above the same top of 60; after that, each started pair of rows adds
        // 14.
        for (const auto &[rows, top] :
            {std::pair {0, 60}, {4, 60}, {5, 74}, {6, 74}, {7, 88}, {8, 88}})
            QCOMPARE(laneTrackTop(rows), double(top));
    }
};

ORVEX_TEST_MAIN(CommodityMathTest)
#include "tst_commodity_math.moc"
