/*
 * Pins the number work behind the indices page with small hand-made quotes, so each expected value
 * can be checked by eye. The helpers at the top build quotes, categories and market states. The
 * tests pass these to the formatting, range, heat, volatility, distance, curve and session
 * functions, or gather them in an IndexBook first. A recurring rule is that a price of zero means
 * the same as no price. Functions with nothing sensible to say return an empty optional, while
 * formatted values fall back to a dash.
 */
#include "app/markets/indices/index_explainer.h"
#include "app/markets/indices/index_metrics.h"
#include "app/markets/indices/indices_view.h"
#include "app/ui/palette.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

using OptionalNumber = std::optional<double>;

// A quote without a name takes its symbol as the name, and a missing price or change stays empty
// instead of becoming zero. Tests that need a 50-day average or a yearly high set it on the
// result.
MarketIndexQuote metricQuote(const QString &symbol, OptionalNumber price,
    OptionalNumber change = std::nullopt, const QString &name = {})
{
    MarketIndexQuote quote;
    quote.symbol = symbol;
    quote.name = name.isEmpty() ? symbol : name;
    quote.price = price;
    quote.changePercent = change;
    return quote;
}

MarketIndexCategory metricCategory(const QString &name, QList<MarketIndexQuote> indices)
{
    return {name, std::move(indices)};
}

MarketStatus statusOf(bool open, const QString &lastClose, QList<MarketVenue> venues = {})
{
    return MarketStatus({.isOpen = open, .lastClose = lastClose, .venues = std::move(venues)});
}

} // namespace

// Lets the data tables below carry an optional number as a column type. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OptionalNumber)

class IndexMetricsTest : public QObject {
    Q_OBJECT
private slots:
    void theFirstQuoteOfASymbolWinsAndCategoriesMatchExactly()
    {
        // ^GSPC stands in both categories under different names, so the name returned by a lookup
        // tells which entry won.
        const IndexBook book(
            {metricCategory(QStringLiteral("U.S. Equity"),
                 {metricQuote(QStringLiteral("^GSPC"), 6000, 1, QStringLiteral("first"))}),
                metricCategory(QStringLiteral("Global Equity"),
                    {metricQuote(QStringLiteral("^GSPC"), 1, 1, QStringLiteral("second")),
                        metricQuote(QStringLiteral("^ZERO"), 0)})});
        QCOMPARE(book[QStringLiteral("^GSPC")]->name, QStringLiteral("first"));
        QVERIFY(book.category(QStringLiteral("u.s. equity")) == nullptr);
        // The duplicate loses only the lookup by symbol. It stays in its own category, which still
        // holds two quotes.
        QCOMPARE(book.category(QStringLiteral("Global Equity"))->indices.size(), 2);
        // A stored price of 0 reads the same as a symbol that is not in the book at all.
        QCOMPARE(book.quotedPrice(QStringLiteral("^ZERO")), std::nullopt);
        QCOMPARE(book.quotedPrice(QStringLiteral("^MISSING")), std::nullopt);
        const MarketIndexQuote zero = metricQuote(QStringLiteral("^ZERO"), 0, 2);
        // The quote does carry a change of 2, but a change without a usable price is dropped.
        QCOMPARE(changeOf(&zero), std::nullopt);
        // The arguments are value, low and high. A zero value gives no position, rather than being
        // clamped to the low end.
        QCOMPARE(indexRangePosition(0, 1, 2), std::nullopt);
        QCOMPARE(volatilityNote(&zero, {}), std::nullopt);
        // With false as first argument the tile keeps the plain surface colour, whatever the
        // change of 2 would have given.
        QCOMPARE(heatTileColor(false, 2), surface());
    }

    void indexValues_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<OptionalNumber>("value");
        QTest::addColumn<QString>("shown");
        // Yields and yen pairs show three decimals, other currency pairs four, and the rest two
        // with thousands separators.
        QTest::newRow("yield") << "^TNX" << OptionalNumber(4.2) << "4.200";
        QTest::newRow("yen pair") << "USDJPY" << OptionalNumber(151.37) << "151.370";
        QTest::newRow("euro pair") << "EURUSD" << OptionalNumber(1.0842) << "1.0842";
        // Pairs are recognised by upper-case letters only, so the same number loses two decimals
        // here: 1.0842 becomes 1.08.
        QTest::newRow("lower-case pair is a price") << "eurusd" << OptionalNumber(1.0842) << "1.08";
        QTest::newRow("index") << "^GSPC" << OptionalNumber(6050.5) << "6,050.50";
        QTest::newRow("zero") << "^GSPC" << OptionalNumber(0) << "\u2014";
        QTest::newRow("missing") << "^TNX" << OptionalNumber() << "\u2014";
    }
    void indexValues()
    {
        QFETCH(QString, symbol);
        QFETCH(OptionalNumber, value);
        QFETCH(QString, shown);
        QCOMPARE(formatIndexValue(symbol, value), shown);
    }

    void rangesHeatAndSigns()
    {
        // Five of the ten points between low and high are covered, hence 0.5. A value of 25 lies
        // beyond the high and is held at 1.0.
        QCOMPARE(indexRangePosition(15, 10, 20), 0.5);
        QCOMPARE(indexRangePosition(25, 10, 20), 1.0);
        // Equal ends leave a range of no width, which would mean a division by zero, so there is
        // no position.
        QCOMPARE(indexRangePosition(15, 20, 20), std::nullopt);
        QCOMPARE(indexRangePosition(15, std::nullopt, 20), std::nullopt);
        // The mix depends on the size of a move, not its direction. It is not proportional up to 3
        // either: 0.625 already reaches 0.22, halfway between the 0.06 of no move and the 0.38 of
        // a 3% fall.
        QCOMPARE(heatTileMix(-3), 0.38);
        QCOMPARE(heatTileMix(0.625), 0.22);
        QCOMPARE(heatTileMix(0), 0.06);
        // An unmoved tile stays plain although its mix is 0.06, not zero.
        QCOMPARE(heatTileColor(true, 0), surface());
        QVERIFY(heatTileColor(true, -3) != surface());
        // The sign is taken after rounding to one decimal. -0.04 rounds to 0.0, so it counts as
        // unmoved and its text carries no minus.
        QCOMPARE(signAtOneDecimal(-0.04), 0);
        QCOMPARE(signedTenth(-0.04), QStringLiteral("0.0%"));
        QCOMPARE(signedTenth(2.44), QStringLiteral("+2.4%"));
        QCOMPARE(signedTenth(-0.7), QStringLiteral("-0.7%"));
        // Not-a-number has no sign to show, but an infinite fall still counts as a fall.
        QCOMPARE(signAtOneDecimal(std::numeric_limits<double>::quiet_NaN()), 0);
        QCOMPARE(signAtOneDecimal(-std::numeric_limits<double>::infinity()), -1);
    }

    void volatilityNotes_data()
    {
        QTest::addColumn<double>("vix");
        QTest::addColumn<OptionalNumber>("average");
        QTest::addColumn<double>("gaugeMove");
        QTest::addColumn<QString>("note");
        // 22.40 / 19.00 is about 1.179, which is reported as 18% above the average.
        QTest::newRow("worked example")
            << 22.40 << OptionalNumber(19.00) << 6.2
            << "VIX at 22.40 is in the elevated band, 18% above its 50-day average. Bond "
               "volatility jumped 6.2%.";
        // 15.0 / 13.8 is about 1.087, or 9% when rounded, too little to mention. The gauge's 4.99
        // likewise stays just under the 5.0 that the next row reports.
        QTest::newRow("15 is normal, 9% above is not said")
            << 15.0 << OptionalNumber(13.8) << 4.99 << "VIX at 15.00 is in the normal band.";
        // Without an average the middle part of the sentence is dropped. A move of exactly 5.0 is
        // mentioned, and a fall changes the verb and loses its minus sign.
        QTest::newRow("40 is crisis, a 5.0 fall is said")
            << 40.0 << OptionalNumber() << -5.0
            << "VIX at 40.00 is in the crisis band. Bond volatility fell 5.0%.";
        // 12 / 20 is 0.6, so 40% below. An unmoved gauge adds no second sentence.
        QTest::newRow("below the average") << 12.0 << OptionalNumber(20) << 0.0
                                           << "VIX at 12.00 is in the calm band, 40% below its "
                                              "50-day average.";
    }
    void volatilityNotes()
    {
        QFETCH(double, vix);
        QFETCH(OptionalNumber, average);
        QFETCH(double, gaugeMove);
        QFETCH(QString, note);
        MarketIndexQuote quote = metricQuote(QStringLiteral("^VIX"), vix);
        quote.avg50 = average;
        const MarketIndexQuote gauge = metricQuote(QStringLiteral("^MOVE"), 98, gaugeMove);
        // Not a gauge: never reported, however far it moved.
        const MarketIndexQuote other = metricQuote(QStringLiteral("^XYZ"), 5, 40);
        // The unrelated quote comes first in the list and moved by 40, so the note is right only
        // if the gauge is picked by symbol, not by place or size of move.
        QCOMPARE(volatilityNote(&quote, {&other, &gauge}), note);
    }

    void distanceNotesAndAxis()
    {
        using Rows = QList<DistanceNoteRow>;
        QCOMPARE(distanceNote({}), std::nullopt);
        // The furthest is named first, so B at -9 comes before A although the rows arrive the
        // other way round.
        QCOMPARE(distanceNote(Rows {{QStringLiteral("A"), -4}, {QStringLiteral("B"), -9}}),
            QStringLiteral("No index is within 3% of its high. B and A are the furthest off."));
        // An index above its high, like A at 2.5, counts as near it, and exactly -3.0 is still
        // within the limit.
        QCOMPARE(distanceNote(Rows {{QStringLiteral("A"), 2.5}, {QStringLiteral("B"), -3.0}}),
            QStringLiteral("A and B sit within 3% of their highs."));
        // Four rows are near the high. Two are named and the rest are counted, so A to D become
        // "A, B and 2 more".
        QCOMPARE(distanceNote(Rows {{QStringLiteral("A"), -1}, {QStringLiteral("B"), -2},
                     {QStringLiteral("C"), -2.5}, {QStringLiteral("D"), -3},
                     {QStringLiteral("E"), -12}}),
            QStringLiteral("A, B and 2 more sit within 3% of their highs. E is the furthest off."));
        QCOMPARE(distanceNote(Rows {{QStringLiteral("A"), -0.5}}),
            QStringLiteral("A is within 3% of its high."));
        // The axis never ends below 20. Beyond that it goes up to the next multiple of ten: 20.3
        // gives 30 and 35.5 gives 40, while an exact 30 stays 30.
        QCOMPARE(distanceAxisMax({}), 20.0);
        QCOMPARE(distanceAxisMax({-20.0}), 20.0);
        QCOMPARE(distanceAxisMax({-35.5, -2}), 40.0);
        QCOMPARE(distanceAxisMax({-30.0}), 30.0);
        QCOMPARE(distanceAxisMax({-20.3}), 30.0);
    }

    void spreadsGridAndCurve()
    {
        // In binary 4.30 - 4.20 comes out slightly under 0.1, so the spread has to be rounded to
        // reach a whole 10.
        QCOMPARE(basisPoints(4.30, 4.20), 10);
        QCOMPARE(basisPoints(4.30, std::nullopt), std::nullopt);
        QCOMPARE(formatBp(std::nullopt), QStringLiteral("\u2014"));
        QCOMPARE(formatBp(0), QStringLiteral("0 bp"));
        QCOMPARE(formatBp(-35), QStringLiteral("-35 bp"));
        QCOMPARE(formatBp(12), QStringLiteral("+12 bp"));
        // The step grows with the span, keeping the grid lines few: 12 is cut into six parts of 2,
        // and 400 into eight parts of 50.
        QCOMPARE(curveGridStep(3.9, 4.6), 0.5);
        QCOMPARE(curveGridStep(0, 12), 2.0);
        QCOMPARE(curveGridStep(0, 400), 50.0);
        QCOMPARE(curveX(0.25), 0.0);
        QCOMPARE(curveX(30), 1.0);
        QVERIFY(isPlausibleYield(25) && !isPlausibleYield(40) && isPlausibleYield(-5));
        // A spread of 10 basis points is still flat and 11 is not, and the same holds on the
        // negative side.
        QCOMPARE(curveShape(10), QStringLiteral("Flat"));
        QCOMPARE(curveShape(11), QStringLiteral("Upward sloping"));
        QCOMPARE(curveShape(-11), QStringLiteral("Inverted"));
        QCOMPARE(curveShape(std::nullopt), std::nullopt);
        // With a step of 0.5 the ends move outward to whole steps: 3.9 goes down to 3.5 and 4.6 up
        // to 5.0.
        const CurveAxis axis = curveAxis({{{0.25, 3.9}, {30, 4.6}}});
        QCOMPARE(axis.yMin, 3.5);
        QCOMPARE(axis.yMax, 5.0);
        QCOMPARE(curveSummary({{0.25, 4.35}, {10, 4.12}}),
            QStringLiteral("US Treasury yields: 3M 4.350, 10Y 4.120"));
    }

    void dollarCaptionAndSessions()
    {
        // The last point has an impossible month and a close of 0. It must not be taken as the
        // low, which is the 100 of April.
        const QList<IndexClosePoint> points {{QStringLiteral("2025-04-11"), 100},
            {QStringLiteral("2025-05-02"), 101}, {QStringLiteral("2025-13-09"), 0}};
        QCOMPARE(dxyCaption(103.2, points), QStringLiteral("6M · up 3.2% from the Apr low"));
        QCOMPARE(dxyCaption(100, points), QStringLiteral("6M · at the 6-month low"));
        // Here the low itself has the bad date. The rise of 3.2% still holds, so only the month is
        // left out.
        QCOMPARE(
            dxyCaption(103.2, {{QStringLiteral("2025-13-09"), 100}, {QStringLiteral("x"), 101}}),
            QStringLiteral("6M · up 3.2% from the low"));
        QCOMPARE(dxyCaption(0, points), std::nullopt);
        // 13 June 2025 is a Friday, and 20:00 UTC is 16:00 in New York on the same day.
        QCOMPARE(usSessionChip(statusOf(false, QStringLiteral("2025-06-13T20:00:00Z"))),
            QStringLiteral("Fri close"));
        QCOMPARE(usSessionChip(statusOf(true, {})), QStringLiteral("Open"));
        // A last close that cannot be read as a time leaves the plain word instead of a weekday.
        QCOMPARE(usSessionChip(statusOf(false, QStringLiteral("soon"))), QStringLiteral("Closed"));
        QCOMPARE(usSessionChip(std::nullopt), std::nullopt);
        const MarketVenue europe({.region = QStringLiteral("europe"), .isOpen = true});
        const MarketVenue asia({.region = QStringLiteral("asia_pacific"), .isOpen = true});
        const MarketVenue closedAsia({.region = QStringLiteral("asia_pacific")});
        QCOMPARE(internationalSessionChip(statusOf(false, {}, {europe, asia})),
            QStringLiteral("Europe & Asia open"));
        QCOMPARE(internationalSessionChip(statusOf(false, {}, {europe, closedAsia})),
            QStringLiteral("Europe open"));
        QCOMPARE(
            internationalSessionChip(statusOf(false, {}, {closedAsia})), QStringLiteral("Closed"));
        // No venues at all means nothing is known, so there is no chip. A list with only closed
        // venues does give "Closed".
        QCOMPARE(internationalSessionChip(statusOf(false, {})), std::nullopt);
    }

    void pageGridAndCardGeometry()
    {
        // 996 is the narrowest width for the twelve-column grid. One pixel less stacks the cards,
        // and the last one moves from row 3 to row 6.
        QCOMPARE(indicesLayout(995).back().row, 6);
        const QList<IndicesCell> grid = indicesLayout(996);
        QCOMPARE(grid.back().row, 3);
        // The cards get 16 pixels less than the width passed in.
        QCOMPARE(grid[0].width, 980);
        // Heat map 8 columns and volatility 4 share the second row, gutter between.
        QCOMPARE(grid[1].width + 8 + grid[2].width, 980);
        // However narrow or wide the strip is, it has at least one column and at most five.
        QCOMPARE(pulseColumns(480), 3);
        QCOMPARE(pulseColumns(159), 1);
        QCOMPARE(pulseColumns(2000), 5);
        // Writes the dividers of five tiles as one string, with r for a right edge, b for a bottom
        // edge and a dash for none.
        const auto dividers = [](int columns) {
            QStringList marks;
            for (int i = 0; i < 5; ++i) {
                const HeroDividers d = heroDividers(i, columns);
                marks.append(QStringLiteral("%1%2").arg(d.right ? "r" : "-", d.bottom ? "b" : "-"));
            }
            return marks.join(u' ');
        };
        // Tiles 0 to 2 fill the first row and 3 and 4 the second. Tile 2 ends its row and has no
        // right edge, and the second row has no bottom edge.
        QCOMPARE(dividers(3), QStringLiteral("rb rb -b r- --"));
        QCOMPARE(dividers(1), QStringLiteral("-b -b -b -b --"));
        // 13 tiles where 10 fit: two rows of 7 and 6.
        QCOMPARE(heatColumns(13, 10 * 97 - 1), 7);
        // Without tiles there is still a positive column count.
        QCOMPARE(heatColumns(0, 300), 3);
        QCOMPARE(fxPairLabel(QStringLiteral("EURUSD")), QStringLiteral("EUR/USD"));
        QCOMPARE(fxPairLabel(QStringLiteral("USDJPY=X")), QStringLiteral("USDJPY=X"));
    }

    void distanceRowsAndTableFilter()
    {
        // 99.96 against a high of 100 is -0.04%, which later shows as 0.0% without a minus.
        MarketIndexQuote near = metricQuote(QStringLiteral("^NEAR"), 99.96);
        near.yearHigh = 100;
        MarketIndexQuote above = metricQuote(QStringLiteral("^ABOVE"), 102.5);
        above.yearHigh = 100;
        const MarketIndexQuote noHigh = metricQuote(QStringLiteral("^NOHIGH"), 50);
        const IndexBook book({metricCategory(QStringLiteral("U.S. Equity"), {near, noHigh}),
            metricCategory(QStringLiteral("Global Equity"), {above}),
            metricCategory(QStringLiteral("Rates"), {metricQuote(QStringLiteral("^TNX"), 4.2)})});
        const QList<DistanceRow> rows = distanceRows(book);
        // Quotes without a yearly high get no row, which leaves two of the four. They are sorted
        // from the highest distance down, so 2.5% above comes first.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].quote->symbol, QStringLiteral("^ABOVE"));
        // The order is the place in the whole book, counted across categories: ^NEAR is 0, ^NOHIGH
        // is 1 and ^ABOVE is 2.
        QCOMPARE(rows[0].order, 2);
        QCOMPARE(signedTenth(rows[1].distance), QStringLiteral("0.0%"));
        QCOMPARE(allIndicesSubtitle(filteredCategories(book, IndicesFilter::all)),
            QStringLiteral("4 series in 3 groups"));
        QCOMPARE(allIndicesSubtitle(filteredCategories(book, IndicesFilter::rates)),
            QStringLiteral("1 series in 1 group"));
        QCOMPARE(allIndicesSubtitle(filteredCategories(book, IndicesFilter::vol)),
            QStringLiteral("0 series in 0 groups"));
        // None of these quotes carries a daily change, and the heat map has no subtitle then.
        QCOMPARE(heatmapSubtitle(book), std::nullopt);
    }

    void explainerMatchesSymbolsExactly()
    {
        const IndexExplainer vix = indexExplainer(metricQuote(QStringLiteral("^VIX"), 17));
        QCOMPARE(vix.title, QStringLiteral("CBOE Volatility Index"));
        QCOMPARE(vix.rows.size(), 5);
        QCOMPARE(vix.rows[1].first, QStringLiteral("15 \u2013 20"));
        QCOMPARE(indexExplainer(metricQuote(QStringLiteral("^TNX"), 4)).rows.size(), 3);
        QCOMPARE(indexExplainer(metricQuote(QStringLiteral("DX-Y.NYB"), 104)).rows.size(), 3);
        // Neither other case nor a missing caret is forgiven: such symbols fall back to the
        // general text, which has no rows.
        for (const QString &symbol : {QStringLiteral("^vix"), QStringLiteral("VIX")})
            QVERIFY(indexExplainer(metricQuote(symbol, 17)).rows.isEmpty());
        const IndexExplainer generic = indexExplainer(
            metricQuote(QStringLiteral("^GSPC"), 6000, 0, QStringLiteral("S&P 500")));
        QCOMPARE(generic.title, QStringLiteral("S&P 500"));
        QCOMPARE(generic.description,
            QStringLiteral(
                "S&P 500 (^GSPC) is a major market index tracking price and performance trends."));
        QVERIFY(generic.rows.isEmpty());
    }
};

// The test class is defined in this source file, so the code moc generates for it is included
// below, once the class is complete.
ORVEX_TEST_MAIN(IndexMetricsTest)
#include "tst_index_metrics.moc"
