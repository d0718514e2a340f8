/*
 * Checks the arithmetic behind the stock chart: axis bounds and labels, date ticks, pixel
 * positions, hover lookup, aligned comparison series, date ranges and headline texts. These tests
 * call plain functions with fixed sizes and dates, so each expected value can be worked out by
 * hand. The last tests paint into an in-memory image and read single pixels back. They find the
 * pixels through the same `ChartFrame` and `priceAxisBounds` that the painted chart is meant to
 * follow, so a change there moves both the picture and the place where it is probed.
 */
#include "app/stock/chart/chart_geometry.h"
#include "app/stock/chart/chart_ranges.h"
#include "app/stock/chart/price_painter.h"
#include "app/stock/chart/stock_chart_view.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>

using namespace orvex;
using namespace orvex::chart;

namespace {

// Makes one point per calendar day, weekends included, with volumes 1000, 2000 and so on.
// Indicators are keyed by date, so tests that set them must use days from 2 January 2025 onwards
// to meet these points.
QList<PricePoint> series(const QList<double> &prices, QDate first = QDate(2025, 1, 2))
{
    QList<PricePoint> points;
    for (qsizetype i = 0; i < prices.size(); ++i)
        points.append(
            PricePoint(first.addDays(i).toString(Qt::ISODate), prices[i], 1000.0 * (i + 1)));
    return points;
}

// Joins the labels of a whole axis into one string, so a single comparison covers count, order and
// format.
QString labels(const QList<double> &values, QString (*label)(double))
{
    QStringList texts;
    for (double value : values)
        texts.append(label(value));
    return texts.join(QLatin1Char(' '));
}

// Writes each tick as label@index, where the index is the tick's position in the list of dates.
QString ticksText(const QList<XAxisTick> &ticks)
{
    QStringList texts;
    for (const XAxisTick &tick : ticks)
        texts.append(QStringLiteral("%1@%2").arg(tick.label).arg(tick.index));
    return texts.join(QStringLiteral(" | "));
}

} // namespace

class StockChartGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void priceAxis_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("grid");
        // The span of 10 gets 12% of room on each side: 10 - 1.2 = 8.8 and 20 + 1.2 = 21.2. Five
        // lines split it into steps of 3.1.
        QTest::newRow("10 to 20") << 10.0 << 20.0 << 8.8 << 21.2 << "8.80 11.90 15.00 18.10 21.20";
        // Labels lose their decimals from 1000 upwards, so one axis can show both 880.00 and 1190.
        QTest::newRow("1000 to 2000")
            << 1000.0 << 2000.0 << 880.0 << 2120.0 << "880.00 1190 1500 1810 2120";
        // A flat series has no span to take a share of, so 5% of the price is used: 100 ± 5.
        QTest::newRow("flat at 100")
            << 100.0 << 100.0 << 95.0 << 105.0 << "95.00 97.50 100.00 102.50 105.00";
        // 5% of 0.5 would be tiny, so the room is 1 instead: the top is 1.5, and the bottom, -0.5,
        // is raised to 0. The steps are 0.375, and 1.125 shows as 1.13.
        QTest::newRow("flat at 0.5 keeps the floor at 0")
            << 0.5 << 0.5 << 0.0 << 1.5 << "0.00 0.38 0.75 1.13 1.50";
    }
    void priceAxis()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, grid);
        const AxisBounds axis = chartPriceAxisBounds(low, high);
        // QCOMPARE allows a small tolerance for doubles, so 10 - 1.2 needn't equal 8.8 to the last
        // bit.
        QCOMPARE(axis.min, min);
        QCOMPARE(axis.max, max);
        QCOMPARE(labels(gridValues(axis), priceGridLabel), grid);
        QCOMPARE(priceGridLabel(1000), QStringLiteral("1000"));
    }

    void averagesWidenTheAxisButEmaDoesNot()
    {
        PriceChartData data;
        data.prices = series({10, 20});
        data.indicators.sma200.set(QStringLiteral("2025-01-02"), 5);
        data.indicators.ema12.set(QStringLiteral("2025-01-02"), 1);
        data.overlays.showEma = true;
        // The EMA value of 1 is far below the prices, but the minimum is still 10 - 1.2.
        QCOMPARE(priceAxisBounds(data).min, 8.8);
        data.overlays.showSma200 = true;
        // Once switched on, the average of 5 becomes the low end: the span is 20 - 5 = 15, and 12%
        // of it goes below 5.
        QCOMPARE(priceAxisBounds(data).min, 5 - 15 * 0.12);
        data.isIntraday = true;
        // Intraday charts leave the daily averages out, so the axis is back to the prices alone.
        QCOMPARE(priceAxisBounds(data).min, 8.8);
    }

    void percentAxis_data()
    {
        QTest::addColumn<QList<double>>("prices");
        QTest::addColumn<QString>("grid");
        // The changes run from 0 to 20%, with 15% of that span added on each side: -3 to 23 in
        // steps of 6.5.
        QTest::newRow("rising 100 to 120")
            << QList<double> {100, 110, 120} << "-3.0% +3.5% +10.0% +16.5% +23.0%";
        // With no change at all the axis is 5 points either way, and zero carries a plus.
        QTest::newRow("flat") << QList<double> {100, 100} << "-5.0% -2.5% +0.0% +2.5% +5.0%";
    }
    void percentAxis()
    {
        QFETCH(QList<double>, prices);
        QFETCH(QString, grid);
        const AxisBounds axis = chartPercentAxisBounds(percentFromFirst(series(prices)), {});
        QCOMPARE(labels(gridValues(axis), percentGridLabel), grid);
    }

    void ticks_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<bool>("intraday");
        QTest::addColumn<QString>("ticks");
        QTest::newRow("none") << QStringList {} << false << "";
        // A single date isn't formatted at all.
        QTest::newRow("one keeps the raw text")
            << QStringList {"2025-01-02"} << false << "2025-01-02@0";
        QTest::newRow("two edges with year")
            << QStringList {"2025-01-02", "2025-01-03"} << false << "Jan 2, 2025@0 | Jan 3, 2025@1";
        QStringList seven;
        for (int i = 0; i < 7; ++i)
            seven.append(QDate(2025, 3, 10 + i).toString(Qt::ISODate));
        // Up to seven points each get a tick. The year stands only on the two edges.
        QTest::newRow("seven, one per point") << seven << false
                                              << "Mar 10, 2025@0 | Mar 11@1 | Mar 12@2 | Mar 13@3 "
                                                 "| Mar 14@4 | Mar 15@5 | Mar 16, 2025@6";
        QStringList eight = seven;
        eight.append(QStringLiteral("2025-03-17"));
        // Four ticks are spread over indexes 0 to 7 in steps of 7/3 and rounded: 0, 2.33, 4.67 and
        // 7 become 0, 2, 5 and 7.
        QTest::newRow("eight give four")
            << eight << false << "Mar 10, 2025@0 | Mar 12@2 | Mar 15@5 | Mar 17, 2025@7";
        const QDate start(2023, 1, 1);
        // This case and the next sit on either side of the limit: from 600 days between first and
        // last date, the inner labels show the year in place of the day.
        QTest::newRow("599 days read month and day")
            << QStringList {start.toString(Qt::ISODate), "2023-03-14", "2023-06-01",
                   start.addDays(599).toString(Qt::ISODate)}
            << false << "Jan 1, 2023@0 | Mar 14@1 | Jun 1@2 | Aug 22, 2024@3";
        QTest::newRow("600 days read month and year")
            << QStringList {start.toString(Qt::ISODate), "2024-03-14", "2024-06-01",
                   start.addDays(600).toString(Qt::ISODate)}
            << false << "Jan 1, 2023@0 | Mar 2024@1 | Jun 2024@2 | Aug 23, 2024@3";
        QTest::newRow("intraday clock")
            << QStringList {"2025-01-02 00:05:00", "2025-01-02 12:30:00", "2025-01-02 13:00:00"}
            << true << "12:05 AM@0 | 12:30 PM@1 | 1:00 PM@2";
        // Each label falls back on its own, so the readable date beside it is still formatted.
        QTest::newRow("unreadable stays raw")
            << QStringList {"soon", "2025-01-03"} << false << "soon@0 | Jan 3, 2025@1";
    }
    void ticks()
    {
        QFETCH(QStringList, dates);
        QFETCH(bool, intraday);
        QFETCH(QString, ticks);
        QCOMPARE(ticksText(chartXAxisTicks(dates, intraday)), ticks);
    }

    void frameMapsTheEnds()
    {
        const ChartFrame frame {1240, 310};
        QCOMPARE(frame.bottom(), 242.0);
        QCOMPARE(frame.volumeBaseline(), 282.0);
        QCOMPARE(frame.timeLabelTop(), 292.0);
        // Two points sit on the two ends of the plot: 10 from the left edge, and 1240 - 64 = 1176.
        QCOMPARE(frame.x(0, 2), 10.0);
        QCOMPARE(frame.x(1, 2), 1176.0);
        // Pixel rows count downwards, so the axis minimum has the larger y.
        QCOMPARE(frame.y(10, {10, 20}), 242.0);
        QCOMPARE(frame.y(20, {10, 20}), 14.0);
    }

    void volumeBars_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::newRow("10 clamp high") << 10 << 5.0;
        // Each bar takes 65% of its slot: 700 / 100 × 0.65 = 4.55. With 10 points that would be
        // 45.5, cut to 5; with 1000 it would be 0.455, raised to 0.8.
        QTest::newRow("100") << 100 << 4.55;
        QTest::newRow("1000 clamp low") << 1000 << 0.8;
    }
    void volumeBars()
    {
        QFETCH(int, count);
        QFETCH(double, width);
        QVERIFY(qFuzzyCompare(volumeBarWidth(700, count), width));
    }

    void hoverUsesTheWiderDivisor()
    {
        // width − 70 (not the painted width − 74): x = 940 on a 1000 wide chart is the middle.
        QCOMPARE(hoverIndexAt(940, 1000, 3), 2);
        // (475 - 10) / 930 × 2 = 1, the middle of three points.
        QCOMPARE(hoverIndexAt(475, 1000, 3), 1);
        // Positions outside the plot go to the nearest end, so with points present the index is
        // always usable.
        QCOMPARE(hoverIndexAt(-50, 1000, 3), 0);
        QCOMPARE(hoverIndexAt(5000, 1000, 3), 2);
    }

    void alignSeriesFindsItsBase()
    {
        const QList<PricePoint> main = series({100, 110, 120});
        // No point on the main series' first day: the first later point is the base; the
        // missing day breaks the line.
        const QList<PricePoint> benchmark {
            PricePoint("2025-01-03", 50), PricePoint("2025-01-05", 55)};
        const auto aligned = alignSeries(main, benchmark);
        QCOMPARE(aligned.size(), 3);
        QVERIFY(!aligned[0]);
        QCOMPARE(*aligned[1], 0.0);
        // The benchmark has no point for 4 January. The value of the next day isn't pulled back to
        // fill the gap.
        QVERIFY(!aligned[2]);
        QVERIFY(alignSeries(main, {}).isEmpty());
        // A base price of 0 can't be divided by, so the whole series is dropped.
        QVERIFY(alignSeries(main, {PricePoint("2025-01-02", 0)}).isEmpty());
        // Intraday timestamps share the day key with a plain date.
        QCOMPARE(
            *alignSeries(series({1, 2}),
                {PricePoint("2025-01-02 09:30:00", 4), PricePoint("2025-01-03 09:30:00", 5)})[1],
            25.0);
    }

    void dateRanges_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        // One month before 31 March is 31 February. With 28 days in that month, the 3 extra days
        // run over to 3 March instead of stopping at the month's end.
        QTest::newRow("1M from 31 March rolls over") << "1M" << QDate(2025, 3, 31) << "2025-03-03";
        QTest::newRow("1M in a leap year") << "1M" << QDate(2024, 3, 31) << "2024-03-02";
        QTest::newRow("3M into last year") << "3M" << QDate(2025, 2, 15) << "2024-11-15";
        // Goes three calendar days back, so that a Monday, as here, still reaches Friday.
        QTest::newRow("1D") << "1D" << QDate(2025, 3, 31) << "2025-03-28";
        QTest::newRow("5D") << "5D" << QDate(2025, 3, 31) << "2025-03-21";
        QTest::newRow("YTD") << "YTD" << QDate(2025, 3, 31) << "2025-01-01";
        QTest::newRow("MAX") << "MAX" << QDate(2025, 3, 31) << "1900-01-01";
        // An unknown range counts as one year, and 29 February 2023 doesn't exist, so the start
        // rolls over to 1 March.
        QTest::newRow("unknown is 1Y") << "7W" << QDate(2024, 2, 29) << "2023-03-01";
    }
    void dateRanges()
    {
        QFETCH(QString, range);
        QFETCH(QDate, today);
        QFETCH(QString, start);
        const DateRange dates = computeDateRange(range, today);
        QCOMPARE(dates.startDate, start);
        QCOMPARE(dates.endDate, today.toString(Qt::ISODate));
    }

    void availability()
    {
        const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
        const QDateTime threeYears = now.addYears(-3);
        // With no known first date nothing is ruled out.
        QVERIFY(isRangeAvailable("5Y", std::nullopt, now));
        QVERIFY(isRangeAvailable("2Y", threeYears, now));
        QVERIFY(!isRangeAvailable("5Y", threeYears, now));
        QVERIFY(!isRangeAvailable("10Y", threeYears, now));
        QVERIFY(isRangeAvailable("MAX", threeYears, now));
        // One month opens up at 20 days of history, not at a full month: 19 days are too few and
        // exactly 20 are enough.
        QVERIFY(!isRangeAvailable("1M", now.addDays(-19), now));
        QVERIFY(isRangeAvailable("1M", now.addDays(-20), now));
        // 5 × 365, with leap days left out. 2Y has no day count, which callers must expect.
        QCOMPARE(rangeDayCount("5Y"), 1825);
        QCOMPARE(rangeDayCount("2Y"), std::nullopt);
    }

    void headlineAndHover()
    {
        QCOMPARE(headlineText(headlineChange("1Y", series({100, 112.3}), std::nullopt)),
            QStringLiteral("1Y: +12.30%"));
        // Only 1D measures from the previous close.
        QCOMPARE(headlineText(headlineChange("1D", series({100, 110}), 120.0)),
            QStringLiteral("1D: -8.33%"));
        // The previous close of 120 is passed in but ignored: (110 - 100) / 100 = 10%.
        QCOMPARE(headlineText(headlineChange("2D", series({100, 110}), 120.0)),
            QStringLiteral("2D: +10.00%"));
        // One point has nothing to be measured against, so the change is empty rather than zero.
        QCOMPARE(headlineChange("5Y", series({100}), std::nullopt).change, std::nullopt);
        TechnicalIndicatorsData indicators;
        indicators.sma20.set("2025-01-02", 101.5);
        indicators.ema12.set("2025-01-02", 99);
        indicators.bollinger.set("2025-01-02", BollingerPoint {"2025-01-02", 90, 110});
        const PricePoint point("2025-01-02", 100, 1500);
        QCOMPARE(hoverText(point, indicators, {true, false, true, false, false, true}),
            QStringLiteral("2025-01-02     $100.00     Volume 1.50K     SMA20: $101.50     BOLL: "
                           "[90.00 - 110.00]"));
        // Only the second flag differs from the call above. With it on, the indicator parts
        // disappear, though their own flags are still set.
        QCOMPARE(hoverText(point, indicators, {true, true, true, false, false, true}),
            QStringLiteral("2025-01-02     $100.00     Volume 1.50K"));
    }

    // The line is drawn in pieces; it must still cover every turn and stop flat at both ends.
    void lineCoversItsTurnsAndStopsAtItsEnds_data()
    {
        QTest::addColumn<QList<double>>("prices");
        // The doubled prices keep the line level at both ends, so the pixels beside them can be
        // probed at the end price's own height.
        QTest::newRow("sharp turns") << QList<double> {20, 20, 40, 1, 40, 20, 20};
        QTest::newRow("steep climb") << QList<double> {20, 20, 21, 60, 61, 61};
        QTest::newRow("gentle wave") << QList<double> {20, 20, 22, 21, 23, 22, 22};
    }

    void lineCoversItsTurnsAndStopsAtItsEnds()
    {
        QFETCH(QList<double>, prices);
        PriceChartData data;
        data.prices = series(prices);
        // Volume bars would colour pixels too and blur what the probes tell.
        data.overlays.showVolume = false;
        data.lineColor = QColor(0, 128, 0);
        QImage image(400, 310, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            paintPriceChart(painter, image.size(), data);
        }
        const ChartFrame frame {400, 310};
        const AxisBounds axis = priceAxisBounds(data);
        const int n = int(prices.size());
        // On white the red channel is 255, and the line colour has none. A value under 100
        // therefore means the line covers more than about 60% of the pixel, which leaves room for
        // smoothed edges.
        const auto red = [&](double x, double y) { return image.pixelColor(int(x), int(y)).red(); };
        for (int i = 0; i < n; ++i) {
            // The line stops flat at the last point: look one pixel inside it there.
            const double x = frame.x(i, n) - (i == n - 1 ? 1 : 0);
            QVERIFY2(red(x, frame.y(prices[i], axis)) < 100, qPrintable(QString::number(i)));
        }
        // One pixel outside each end must still be background; a line cap reaching past the end
        // points would darken it.
        QVERIFY(red(ChartFrame::left - 1, frame.y(prices.first(), axis)) > 200);
        QVERIFY(red(frame.right(), frame.y(prices.last(), axis)) > 200);
    }

    void paintsBothModesWithoutTrouble()
    {
        PriceChartData data;
        data.prices = series({10, 12, 11, 13, 14});
        data.lineColor = Qt::green;
        data.hoverIndex = 4;
        data.overlays.showBollinger = true;
        data.indicators.bollinger.set("2025-01-03", {"2025-01-03", 9, 15});
        data.indicators.bollinger.set("2025-01-04", {"2025-01-04", 9, 15});
        QImage image(600, 310, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintPriceChart(painter, image.size(), data);
        }
        // 600 - 64 = 536 is the right end of the plot and 14 the last price, so this is the
        // hovered point, where the plain line colour is expected.
        QCOMPARE(image.pixelColor(
                     10 + (536 - 10), int(ChartFrame {600, 310}.y(14, priceAxisBounds(data)))),
            QColor(Qt::green));
        data.isCompareMode = true;
        // The comparison has two points against five prices, so the painter meets days without a
        // value.
        data.compare = {{QStringLiteral("ALPN"), series({5, 6})}};
        // Far past the last index. Nothing is compared after this: the test passes if painting
        // copes with it and returns.
        data.hoverIndex = 99;
        QPainter painter(&image);
        paintPriceChart(painter, image.size(), data);
    }
};

ORVEX_TEST_MAIN(StockChartGeometryTest)
#include "tst_stock_chart_geometry.moc"
