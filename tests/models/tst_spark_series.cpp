/*
 * Follows a price series from JSON to the line that is drawn: reading prices and times, placing a
 * time within the trading session, finding New York's UTC offset, and computing points and
 * direction. A session fraction becomes the x position of a timed point, and UTC instants need the
 * New York offset to get that fraction. Times are all or nothing: either they match the values one
 * to one or the points are spread evenly. The expected numbers assume a session from 9:30 to
 * 16:00, which is 390 minutes.
 */
#include "app/core/json_read.h"
#include "app/models/new_york_time.h"
#include "app/models/spark_series.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonValue;

using Values = QList<double>;

class SparkSeriesTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("timeCount"); // -1: no times
        QTest::addColumn<std::optional<double>>("previousClose");
        // Null data is an empty series whose time list exists but is empty, hence 0 and not -1.
        QTest::newRow("null data") << R"({"data": null, "previousClose": 101.5})" << Values {} << 0
                                   << std::optional<double>(101.5);
        // The bare 3 and the "n/a" price are skipped without spoiling the times of the other
        // points. A numeric text counts as a price, padding around a timestamp is allowed, and a
        // previous close of "x" is read as absent.
        QTest::newRow("timed points, junk skipped")
            << R"({"data": [3, {"price": "100.5", "timestamp": "2024-03-07T09:30:00Z"},
                            {"price": "n/a", "timestamp": "nonsense"},
                            {"price": 101, "timestamp": " 2024-03-07 09:31 "}],
                   "previousClose": "x"})"
            << Values {100.5, 101} << 2 << std::optional<double>();
        // One point without a time of day discards the times of all points, because a shorter list
        // could no longer be paired with the values by index. The prices stay.
        QTest::newRow("date-only timestamp drops every time")
            << R"({"data": [{"price": 1, "timestamp": "2024-03-07T09:30"},
                            {"price": 2, "timestamp": "2024-03-07"}]})"
            << Values {1, 2} << -1 << std::optional<double>();
        // A missing timestamp costs the times but is no error, unlike one of the wrong type, which
        // throws.
        QTest::newRow("missing timestamp drops every time")
            << R"({"data": [{"price": 1}, {"price": 2, "timestamp": "2024-03-07T10:00"}]})"
            << Values {1, 2} << -1 << std::optional<double>();
        QTest::newRow("impossible date is no time")
            << R"({"data": [{"price": 1, "timestamp": "2024-02-30T10:00"}]})" << Values {1} << -1
            << std::optional<double>();
        // The price decides first. Were the timestamp read before it, the number 5 would throw as
        // in mistypedAnswersFail().
        QTest::newRow("skipped point's bad timestamp is not read")
            << R"({"data": [{"price": null, "timestamp": 5}]})" << Values {} << 0
            << std::optional<double>();
    }

    void parse()
    {
        QFETCH(QString, json);
        QFETCH(int, timeCount);
        const SparkSeries series = SparkSeries::fromJson(jsonValue(json));
        QTEST(series.values, "values");
        QCOMPARE(series.times ? int(series.times->size()) : -1, timeCount);
        QTEST(series.previousClose, "previousClose");
    }

    void mistypedAnswersFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("data not a list") << R"({"data": {"price": 1}})";
        QTest::newRow("timestamp not text") << R"({"data": [{"price": 1, "timestamp": 9}]})";
    }

    void mistypedAnswersFail()
    {
        QFETCH(QString, json);
        // The check fails both when nothing is thrown and when the exception has another type.
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, SparkSeries::fromJson(jsonValue(json)));
    }

    void sparkTimeIsLocalWallTime()
    {
        // The Z is dropped, not converted: 09:30Z stays 09:30 on the clock, whatever zone the
        // machine is in.
        const auto time = parseSparkTime(QStringLiteral("2024-03-07T09:30:00Z"));
        QVERIFY(time);
        QCOMPARE(time->timeSpec(), Qt::LocalTime);
        QCOMPARE(time->time(), QTime(9, 30));
        QVERIFY(!parseSparkTime(std::nullopt));
        QVERIFY(!parseSparkTime(QStringLiteral("07/03/2024 09:30")));
    }

    void sessionPosition_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<double>("fraction");
        const QDate day(2024, 3, 7);
        QTest::newRow("open") << QDateTime(day, QTime(9, 30)) << 0.0;
        QTest::newRow("close") << QDateTime(day, QTime(16, 0)) << 1.0;
        // Minutes since midnight: 12:45:30 is 765.5 and the open is 570, so the fraction is 195.5
        // / 390, about 0.501.
        QTest::newRow("seconds count") << QDateTime(day, QTime(12, 45, 30)) << (765.5 - 570) / 390;
        // Times outside the session are clamped to its ends, so no point falls outside the width.
        QTest::newRow("before the open") << QDateTime(day, QTime(4, 0)) << 0.0;
        QTest::newRow("after the close") << QDateTime(day, QTime(19, 0)) << 1.0;
        // A UTC time is moved to New York first: 14:30 less 5 h is 9:30, the open. In July the
        // offset is 4 h, so 13:30 gives the same.
        QTest::newRow("utc in winter") << QDateTime(day, QTime(14, 30), Qt::UTC) << 0.0;
        QTest::newRow("utc in summer")
            << QDateTime(QDate(2024, 7, 1), QTime(13, 30), Qt::UTC) << 0.0;
    }

    void sessionPosition()
    {
        QFETCH(QDateTime, time);
        QFETCH(double, fraction);
        // QCOMPARE on doubles allows a tiny relative error, but an expected 0.0 still needs an
        // exact zero.
        QCOMPARE(sessionFraction(time), fraction);
    }

    void newYorkOffset_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<int>("hours");
        const auto utc = [](int y, int m, int d, int h) {
            return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
        };
        QTest::newRow("winter") << utc(2024, 1, 15, 12) << -5;
        // Clocks change at 2:00 New York time on 10 March 2024, which is 07:00 UTC, so 06:00 is
        // still winter time.
        QTest::newRow("just before spring forward") << utc(2024, 3, 10, 6) << -5;
        QTest::newRow("spring forward") << utc(2024, 3, 10, 7) << -4;
        // Summer time ends at 2:00 with offset -4, which is 06:00 UTC; the hour before still has
        // -4.
        QTest::newRow("just before fall back") << utc(2024, 11, 3, 5) << -4;
        QTest::newRow("fall back") << utc(2024, 11, 3, 6) << -5;
        QTest::newRow("summer of another year") << utc(2027, 7, 4, 0) << -4;
    }

    void newYorkOffset()
    {
        QFETCH(QDateTime, instant);
        QTEST(newYorkOffsetHours(instant), "hours");
    }

    void points_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<std::optional<QList<QDateTime>>>("times");
        QTest::addColumn<double>("baseline");
        QTest::addColumn<QList<QPointF>>("points");
        // In the first row the range is 10 to 20, so 15 lands halfway down at y = 12, and three
        // values are 50 apart in x.
        const QDate day(2024, 3, 7);
        // Size 100 x 24: y runs from 2 (highest) to 22 (lowest).
        QTest::newRow("spread evenly") << Values {10, 20, 15} << std::optional<QList<QDateTime>>()
                                       << 10.0 << QList<QPointF> {{0, 22}, {50, 2}, {100, 12}};
        // 12:45 is 195 of 390 minutes into the session, so the line stops at x = 50 and is not
        // stretched to the full width.
        QTest::newRow("placed by time")
            << Values {10, 20}
            << std::optional<QList<QDateTime>>(
                   {QDateTime(day, QTime(9, 30)), QDateTime(day, QTime(12, 45))})
            << 10.0 << QList<QPointF> {{0, 22}, {50, 2}};
        // One time for two values cannot be paired, so x falls back to even spacing.
        QTest::newRow("times of another length are not used")
            << Values {10, 20} << std::optional<QList<QDateTime>>({QDateTime(day, QTime(16, 0))})
            << 10.0 << QList<QPointF> {{0, 22}, {100, 2}};
        // The baseline of 10 joins the range, making it 10 to 20 and putting both values at the
        // top.
        QTest::newRow("baseline widens the range")
            << Values {20, 20} << std::optional<QList<QDateTime>>() << 10.0
            << QList<QPointF> {{0, 2}, {100, 2}};
        // The range has no height here, so a plain division by it would fail; the line is expected
        // at the top edge.
        QTest::newRow("flat at the baseline") << Values {5, 5} << std::optional<QList<QDateTime>>()
                                              << 5.0 << QList<QPointF> {{0, 2}, {100, 2}};
        // Even spacing divides by the count less one, which is zero for a single value; the point
        // goes to x = 0.
        QTest::newRow("one value")
            << Values {7} << std::optional<QList<QDateTime>>() << 7.0 << QList<QPointF> {{0, 2}};
        QTest::newRow("no values")
            << Values {} << std::optional<QList<QDateTime>>() << 7.0 << QList<QPointF> {};
    }

    void points()
    {
        QFETCH(Values, values);
        QFETCH(std::optional<QList<QDateTime>>, times);
        QFETCH(double, baseline);
        QTEST(sparklinePoints(values, QSizeF(100, 24), times, baseline), "points");
    }

    void direction_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<std::optional<double>>("previousClose");
        QTest::addColumn<bool>("up");
        QTest::newRow("no values") << Values {} << std::optional<double>() << true;
        // The last value is compared with the previous close, and a tie counts as up.
        QTest::newRow("equal to the close") << Values {9, 10} << std::optional<double>(10) << true;
        QTest::newRow("below the close") << Values {11, 9.5} << std::optional<double>(10) << false;
        // Without a previous close the first value takes its place: 9 is below 10.
        QTest::newRow("against the first") << Values {10, 9} << std::optional<double>() << false;
        // Comparisons with NaN are false, so "last >= reference" gives down, while a negated "less
        // than" would give up.
        QTest::newRow("not a number") << Values {10, qQNaN()} << std::optional<double>() << false;
    }

    void direction()
    {
        QFETCH(Values, values);
        QFETCH(std::optional<double>, previousClose);
        QTEST(sparklineIsUp(values, previousClose), "up");
    }
};

ORVEX_TEST_MAIN(SparkSeriesTest)
#include "tst_spark_series.moc"
