/*
 * Checks how fund answers in JSON become model values, and how those values become text. Small
 * documents go through the fromJson readers, which forgive a bad single value but throw on a list
 * of the wrong shape. The remaining slots call the date, weight, asset and age functions directly
 * with edge values. Expected results are literals, and no slot depends on another.
 */
#include "app/markets/funds/fund_model.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;

class FundModelTest : public QObject {
    Q_OBJECT
private slots:
    void counts_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<qint64>("overview");
        QTest::addColumn<int>("info"); // -1 for none
        // The two readers differ on unreadable counts: the top-level one falls back to 0, while
        // the one inside fund_info stays unset, written here as -1.
        QTest::newRow("fraction rounds") << "41.6" << qint64(42) << 42;
        QTest::newRow("numeric text") << "\"12\"" << qint64(12) << 12;
        QTest::newRow("word") << "\"many\"" << qint64(0) << -1;
        QTest::newRow("missing") << "null" << qint64(0) << -1;
    }
    void counts()
    {
        QFETCH(QString, count);
        QFETCH(qint64, overview);
        QFETCH(int, info);
        // Both places carry the same %1, so a single arg() call fills them. The text goes in raw,
        // which is why the rows bring their own JSON quotes and the "missing" row is an explicit
        // null.
        const QString body
            = QStringLiteral(R"({"holdings_count":%1,"fund_info":{"holdings_count":%1}})")
                  .arg(count);
        const FundOverview read = FundOverview::fromJson(jsonObject(body));
        QCOMPARE(read.holdingsCount, overview);
        // The int from the table is widened to the optional's own type so that both sides compare
        // as the same type.
        QCOMPARE(read.info->holdingsCount, info < 0 ? std::nullopt : std::optional<qint64>(info));
        QCOMPARE(FundHoldingsPage::fromJson(jsonObject(body)).holdingsCount, overview);
    }

    void overviewReadsLeniently()
    {
        // Each entry breaks one expectation. A fund_info that is an array reads as no info, and
        // holdings or sectors with a blank or absent label are dropped. An unreadable weight only
        // loses the weight, so four holdings leave two: VOO, trimmed and upper-cased, and the one
        // with "heavy".
        const FundOverview read = FundOverview::fromJson(jsonObject(R"({
            "fund_info": ["not", "a", "map"],
            "holdings": [{"asset": " voo ", "weight_percentage": "7.5", "market_value": 12},
                         {"asset": "", "weight_percentage": 3}, {"name": "No asset"},
                         {"asset": "abc", "weight_percentage": "heavy"}],
            "sectors": [{"industry": "", "exposure": 20}, {"industry": "Tech"}],
            "country_weightings": [{"country": "US", "weight_percentage": 61.2}],
            "favorited": "true"})"));
        QCOMPARE(read.stock.symbol(), QString());
        QVERIFY(!read.info);
        QCOMPARE(read.holdings.size(), 2);
        QCOMPARE(read.holdings[0].asset, QStringLiteral("VOO"));
        QCOMPARE(read.holdings[0].weight, 7.5);
        QCOMPARE(read.holdings[1].weight, std::nullopt);
        QCOMPARE(read.sectors.size(), 1);
        QCOMPARE(read.sectors[0].label, QStringLiteral("Tech"));
        QCOMPARE(read.sectors[0].weight, std::nullopt);
        QCOMPARE(read.countries[0].weight, 61.2);
        // The text "true" does not count as the boolean.
        QVERIFY(!read.favorited);
    }

    void malformedListsFailTheAnswer_data()
    {
        QTest::addColumn<QString>("body");
        // One bad element rejects the whole answer, even when the entry before it is fine. This is
        // stricter than fund_info, where a wrong type is simply ignored.
        QTest::newRow("holding not a map") << R"({"holdings":[{"asset":"A"}, 3]})";
        QTest::newRow("holdings a map") << R"({"holdings":{"asset":"A"}})";
        QTest::newRow("sector a string") << R"({"sectors":["Tech"]})";
    }
    void malformedListsFailTheAnswer()
    {
        QFETCH(QString, body);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, FundOverview::fromJson(jsonObject(body)));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("utc"); // empty for none
        QTest::newRow("bare date is UTC midnight") << "\"2024-03-05\""
                                                   << "2024-03-05T00:00:00Z";
        QTest::newRow("offset kept") << "\"2024-03-05T10:00:00+02:00\""
                                     << "2024-03-05T08:00:00Z";
        QTest::newRow("blank") << "\"  \""
                               << "";
        // An unquoted number is not read as a date, even if its digits look like one.
        QTest::newRow("number") << "20240305"
                                << "";
        QTest::newRow("garbage") << "\"soon\""
                                 << "";
    }
    void dates()
    {
        QFETCH(QString, value);
        QFETCH(QString, utc);
        // fundDate takes a pointer, so the parsed value needs a named variable that lives through
        // the call.
        const json::Value parsed = jsonValue(value);
        const std::optional<QDateTime> read = fundDate(&parsed);
        QCOMPARE(read ? read->toUTC().toString(Qt::ISODate) : QString(), utc);
        // The comparison above converts to UTC and would pass even if the original offset were
        // lost. Two hours are 7200 seconds.
        if (read && value.contains(u'+'))
            QCOMPARE(read->offsetFromUtc(), 7200);
    }

    void formatters()
    {
        QCOMPARE(formatWeight(std::nullopt), QStringLiteral("—"));
        QCOMPARE(formatExpenseRatio(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
        // The ratio is already in percent, so it is rounded but not multiplied by 100.
        QCOMPARE(formatExpenseRatio(0.0945), QStringLiteral("0.09%"));
        QCOMPARE(formatWeight(12.5), QStringLiteral("12.50%"));
        QCOMPARE(formatFundDate(QDateTime(QDate(2014, 3, 5), QTime(0, 0), Qt::UTC)),
            QStringLiteral("Mar 5, 2014"));
        QCOMPARE(formatFundDate(std::nullopt), QStringLiteral("—"));
    }

    void weights()
    {
        QCOMPARE(loadedHoldingsWeight({}), 0.0);
        // 60 + 50 is capped at 100, and the holding without a weight adds nothing.
        QCOMPARE(
            loadedHoldingsWeight({{"A", {}, 60, {}}, {"B", {}, 50, {}}, {"C", {}, {}, {}}}), 100.0);
        // A negative weight is subtracted rather than skipped: 30.5 - 0.5 = 30.
        QCOMPARE(loadedHoldingsWeight({{"A", {}, 30.5, {}}, {"B", {}, -0.5, {}}}), 30.0);
    }

    void aum_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("trillions") << 1.234e12 << "$1.23T";
        QTest::newRow("negative billions") << -2.5e9 << "-$2.50B";
        // The short form starts at exactly one million; one dollar less is written out in full
        // with grouping.
        QTest::newRow("a million") << 1e6 << "$1.00M";
        QTest::newRow("below a million") << 999999.0 << "$999,999";
        QTest::newRow("zero") << 0.0 << "$0";
        QTest::newRow("nan") << std::nan("") << "—";
    }
    void aum()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatAum(value), text);
    }

    // Ages are taken on 2025-03-04. A start on 2023-03-04 has just reached two years, while one
    // day later it is still one. Less than a full month reads as new, and a future date gives an
    // empty text.
    void age_data()
    {
        QTest::addColumn<QDate>("inception");
        QTest::addColumn<QString>("age");
        QTest::newRow("eleven months") << QDate(2024, 3, 5) << "11 months";
        QTest::newRow("one year") << QDate(2023, 3, 5) << "1 year";
        QTest::newRow("two years") << QDate(2023, 3, 4) << "2 years";
        QTest::newRow("one month") << QDate(2025, 2, 4) << "1 month";
        QTest::newRow("new") << QDate(2025, 2, 20) << "new this year";
        QTest::newRow("future") << QDate(2025, 3, 5) << "";
    }
    void age()
    {
        QFETCH(QDate, inception);
        QFETCH(QString, age);
        // The reference day is passed in, so the result does not depend on when the test runs.
        QCOMPARE(fundAge(QDateTime(inception, QTime(0, 0), Qt::UTC), QDate(2025, 3, 4)), age);
        QCOMPARE(fundAge(std::nullopt, QDate(2025, 3, 4)), QString());
    }
};

ORVEX_TEST_MAIN(FundModelTest)
#include "tst_fund_model.moc"
