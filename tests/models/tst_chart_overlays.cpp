/*
 * Checks how chart overlay switches and technical-indicator series are read from JSON literals:
 * defaults, normalisation and the inputs that must throw. Qt Test runs a slot with the _data
 * suffix before its partner, which then fetches each row by column name. Literals go through
 * jsonObject into fromJson, and entriesOf flattens average series to "date=value" text for
 * comparison. The tests share no state, so their order does not matter.
 */
#include "app/core/json_read.h"
#include "app/models/chart_overlays.h"
#include "app/models/technical_indicators.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::entriesOf;
using orvex::test::jsonObject;

class ChartOverlaysTest : public QObject {
    Q_OBJECT
private slots:
    void prefs_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("volume");
        QTest::addColumn<bool>("bollinger");
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("empty") << "{}" << true << false << QStringList();
        QTest::newRow("nulls are missing")
            << R"({"chart_show_volume": null, "compare_symbols": null})" << true << false
            << QStringList();
        QTest::newRow("switches") << R"({"chart_show_volume": false, "chart_show_bollinger": true})"
                                  << false << true << QStringList();
        // The "" and null entries vanish, while numbers become text, with 2024.0 keeping its
        // decimal part. The repeated "qqq" stays twice, so the list is not deduplicated.
        QTest::newRow("symbols trimmed, upper-cased, empties dropped")
            << R"({"compare_symbols": [" spy ", "", "qqq", 5, 2024.0, null, "qqq"]})" << true
            << false << QStringList {"SPY", "QQQ", "5", "2024.0", "QQQ"};
    }

    void prefs()
    {
        QFETCH(QString, json);
        const ChartOverlayPrefs prefs = ChartOverlayPrefs::fromJson(jsonObject(json));
        QTEST(prefs.showVolume, "volume");
        QTEST(prefs.showBollinger, "bollinger");
        QTEST(prefs.compareSymbols, "symbols");
        // No row names these three switches, so they must hold their false defaults; a row that
        // sets one would fail here.
        QVERIFY(!prefs.showSp500 && !prefs.showEma && !prefs.showSma200);
    }

    void prefsWrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        // Text is not converted to a bool, not even "false"; it throws, as does the number 1 in
        // the next row.
        QTest::newRow("switch as text") << R"({"chart_show_volume": "false"})";
        QTest::newRow("switch as number") << R"({"chart_show_sma_50": 1})";
        QTest::newRow("symbols not a list") << R"({"compare_symbols": "SPY"})";
    }

    void prefsWrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, ChartOverlayPrefs::fromJson(jsonObject(json)));
    }

    void copyWithReplacesOnlyGivenFields()
    {
        const ChartOverlayPrefs start = ChartOverlayPrefs::fromJson(
            jsonObject(R"({"chart_show_sp500": true, "compare_symbols": ["SPY"]})"));
        const ChartOverlayPrefs ema = start.copyWith({.showEma = true});
        QVERIFY(ema.showEma && ema.showSp500 && ema.showVolume && !ema.showWma);
        QCOMPARE(ema.compareSymbols, QStringList {"SPY"});
        // A list given as empty must clear ["SPY"], while a list left out keeps it, so copyWith
        // has to tell "not set" from "set to empty".
        QVERIFY(start.copyWith({.compareSymbols = QStringList()}).compareSymbols.isEmpty());
        const ChartOverlayPrefs &defaults = defaultChartOverlayPrefs();
        QVERIFY(defaults.showVolume && !defaults.showSp500 && defaults.compareSymbols.isEmpty());
    }

    void indicators()
    {
        const TechnicalIndicatorsData data = TechnicalIndicatorsData::fromJson(jsonObject(R"({
            "indicators": {
                "sma": {
                    "20": [{"date": "2024-01-02", "value": "101.5"}, {"date": "2024-01-03"}, 3],
                    "50": "not a list"
                },
                "ema": {"12": [{"date": "b", "value": 1}, {"date": "a", "value": 2},
                               {"date": "b", "value": 3}, {"date": "", "value": 4},
                               {"date": "c", "value": "n/a"}]},
                "bollinger": {"20:2": [
                    {"date": "d1", "upper": 12, "middle": 11},
                    {"date": "", "lower": 1, "upper": 2},
                    {"date": "d2", "lower": 8, "upper": 9},
                    {"date": "d1", "lower": "9.5", "upper": 10.5},
                    "skipped"]}
            }})"));
        // The second entry has no value and the third is not an object, so one of three survives,
        // its text value read as a number.
        QCOMPARE(entriesOf(data.sma20), QStringList {"2024-01-02=101.5"});
        // "50" holds text instead of a list and yields an empty series, not an exception.
        QVERIFY(data.sma50.isEmpty() && data.sma200.isEmpty() && data.wma20.isEmpty());
        // A repeated date keeps its first position and takes the later value.
        QCOMPARE(entriesOf(data.ema12), (QStringList {"b=3", "a=2", "=4"}));
        // Five entries leave two: the blank date and the bare string go, and both d1 entries share
        // one slot. A blank date is kept in ema12 above but not here.
        QCOMPARE(data.bollinger.size(), 2);
        // The first d1 has no lower value yet still claims the first position. Its values then
        // come from the later d1, giving 9.5 and 10.5.
        QCOMPARE(data.bollinger.entries().first().first, "d1");
        QCOMPARE(data.bollinger.find("d1")->lower, 9.5);
        QCOMPARE(data.bollinger.find("d1")->upper, 10.5);

        const BollingerPoint noLower
            = BollingerPoint::fromJson(jsonObject(R"({"date": "x", "upper": 3})"));
        QCOMPARE(noLower.lower, 0.0);
        QCOMPARE(noLower.upper, 3.0);
    }

    void indicatorsWithoutGroupsAreEmpty()
    {
        for (const char *json :
            {"{}", R"({"indicators": null})", R"({"indicators": {"sma": null}})"}) {
            const TechnicalIndicatorsData data
                = TechnicalIndicatorsData::fromJson(jsonObject(json));
            QVERIFY(data.sma20.isEmpty() && data.ema26.isEmpty() && data.wma200.isEmpty());
            QVERIFY(data.bollinger.isEmpty());
        }
    }

    void indicatorsWrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("indicators a list") << R"({"indicators": []})";
        QTest::newRow("sma a text") << R"({"indicators": {"sma": "x"}})";
        QTest::newRow("bollinger a list") << R"({"indicators": {"bollinger": []}})";
        // A band series of the wrong type throws, unlike the text under sma "50" in indicators(),
        // which reads as empty.
        QTest::newRow("band series an object") << R"({"indicators": {"bollinger": {"20:2": {}}}})";
        QTest::newRow("band date a number")
            << R"({"indicators": {"bollinger": {"20:2": [{"date": 5}]}}})";
        QTest::newRow("average date a number")
            << R"({"indicators": {"wma": {"20": [{"date": 5, "value": 1}]}}})";
    }

    void indicatorsWrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, TechnicalIndicatorsData::fromJson(jsonObject(json)));
    }
};

ORVEX_TEST_MAIN(ChartOverlaysTest)
#include "tst_chart_overlays.moc"
