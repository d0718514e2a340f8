/*
 * Checks how dividend JSON becomes DividendData and its nested parts, and how those parts turn
 * into display text. Rows hold raw JSON that jsonObject hands to a fromJson call, and the result
 * is compared with the row's expected columns. Absent fields get defaults and stray list entries
 * are skipped, while the wrong types listed in wrongTypesFail_data raise JsonTypeError. QTEST
 * compares a value with the current row's column of that name, so expected values need no QFETCH.
 */
#include "app/core/json_read.h"
#include "app/models/dividend.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Placeholder expected where a display value is missing. It must stay the same character as in the
// JSON of the effectiveYield rows, where a sent dash counts as no value.
const QString dash = QStringLiteral("—");

} // namespace

class DividendTest : public QObject {
    Q_OBJECT
private slots:
    // The payload is the data object when there is one, otherwise the top level itself. The symbol
    // is taken from the payload first and then from the top level, trimmed and upper-cased; the
    // status goes the other way round, is lower-cased, and defaults to available.
    void envelope_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("company");
        QTest::newRow("no data: top level is the payload")
            << R"({"symbol": " ko ", "company_name": "Cola", "status": "Available"})"
            << "KO"
            << "available"
            << "Cola";
        QTest::newRow("data a list: top level is the payload")
            << R"({"data": [1], "symbol": "ko", "company_name": "Cola"})"
            << "KO"
            << "available"
            << "Cola";
        QTest::newRow("payload wins for symbol, top level for status")
            << R"({"symbol": "TOP", "status": "Unavailable",
                  "data": {"symbol": "pep", "status": "available", "company_name": "Pep"}})"
            << "PEP"
            << "unavailable"
            << "Pep";
        // Null counts as absent, so the symbol comes from the top level; the top level has no
        // status, so the payload's STALE is used.
        QTest::newRow("null payload symbol falls back to the top level")
            << R"({"symbol": "top", "data": {"symbol": null, "status": "STALE"}})"
            << "TOP"
            << "stale"
            << "";
        QTest::newRow("nothing") << "{}"
                                 << ""
                                 << "available"
                                 << "";
    }

    void envelope()
    {
        QFETCH(QString, json);
        const DividendData data = DividendData::fromJson(jsonObject(json));
        QTEST(data.symbol, "symbol");
        QTEST(data.status, "status");
        QTEST(data.companyName, "company");
    }

    // Feeds a sparse document to pin the defaults, and odd numbers to pin the whole-number
    // conversion: fractions are cut off and values beyond qint64 are clamped.
    void defaultsAndWholeNumbers()
    {
        const DividendData data = DividendData::fromJson(jsonObject(R"({
            "stale": true, "generated_at": "2024-03-01T10:00:00Z",
            "data": {
                "grade": {"stars_count": 4.9, "pillars": [{"label": "Safety", "weight": 40}, 7]},
                "history": [{"date": " 2024-01-05 "}, {}, {}, "skipped"],
                "track_record": {"years_paying": 1e300, "last_cut_year": -2020.7}
            }})"));
        QVERIFY(data.stale);
        QCOMPARE(data.generatedAt, "2024-03-01T10:00:00Z");
        QCOMPARE(data.grade.compositeScore, 0.0);
        QCOMPARE(data.grade.stars, dash);
        QCOMPARE(data.grade.starsCount, 4);
        QCOMPARE(data.grade.tier, "NOT GRADED");
        QCOMPARE(data.grade.tierKey, "ungradable");
        // The bare 7 is dropped, so one pillar is left. It was sent without a tier and gets
        // ADEQUATE, unlike the grade itself, which defaults to NOT GRADED.
        QCOMPARE(data.grade.pillars.size(), 1);
        QCOMPARE(data.grade.pillars[0].tier, "ADEQUATE");
        QCOMPARE(data.grade.pillars[0].tierKey, "adequate");
        QCOMPARE(data.grade.pillars[0].weight, 40);
        // Empty objects still count as payments and only the string is skipped, giving 3. With no
        // history_total sent, the total falls back to that size.
        QCOMPARE(data.history.size(), 3);
        QCOMPARE(data.history[0].date, "2024-01-05");
        QCOMPARE(data.historyTotal, 3);
        QCOMPARE(data.trackRecord.yearsPaying, std::numeric_limits<qint64>::max());
        // -2020.7 becomes -2020, not -2021: the fraction is cut toward zero, not floored.
        QCOMPARE(data.trackRecord.lastCutYear, std::optional<qint64>(-2020));
        QCOMPARE(data.summary.annualDividendDisplay, dash);
    }

    // A present value of the wrong type must fail the whole reading, even deep inside a list as
    // with frequency. history_total refuses numeric text, although yield_forward in
    // usableData_data accepts it.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("payload symbol a number") << R"({"data": {"symbol": 5}})";
        QTest::newRow("top status a bool") << R"({"status": true})";
        QTest::newRow("whole number as text") << R"({"history_total": "3"})";
        QTest::newRow("grade tier a number") << R"({"grade": {"tier": 1}})";
        QTest::newRow("summary display a list") << R"({"summary": {"yield_ttm_display": []}})";
        QTest::newRow("payment frequency a number") << R"({"history": [{"frequency": 4}]})";
        QTest::newRow("narrative text a number") << R"({"narrative": {"text": 1}})";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, DividendData::fromJson(jsonObject(json)));
    }

    // Four decimals are used for 0.005, zero and the negative amount, two for 0.25, so 0.005 reads
    // $0.0050 instead of being rounded to a cent. A missing dividend is read as 0, and an empty
    // frequency becomes Regular.
    void payments_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("dividend");
        QTest::addColumn<QString>("recordDate");
        QTest::addColumn<QString>("frequency");
        QTest::newRow("yield and small dividend")
            << R"({"yield_pct": 3.456, "dividend": 0.005, "record_date": ""})"
            << "3.46%"
            << "$0.0050" << dash << "Regular";
        QTest::newRow("ordinary dividend")
            << R"({"dividend": 0.25, "record_date": "2024-02-01", "frequency": "Quarterly"})"
            << dash << "$0.25"
            << "2024-02-01"
            << "Quarterly";
        QTest::newRow("negative amount uses four decimals")
            << R"({"dividend": -1, "frequency": ""})" << dash << "$-1.0000" << dash << "Regular";
        QTest::newRow("missing dividend") << "{}" << dash << "$0.0000" << dash << "Regular";
    }

    void payments()
    {
        QFETCH(QString, json);
        const DividendPayment payment = DividendPayment::fromJson(jsonObject(json));
        QTEST(payment.formattedYield(), "yield");
        QTEST(payment.formattedDividend(), "dividend");
        QTEST(payment.displayRecordDate(), "recordDate");
        QCOMPARE(payment.displayPaymentDate(), dash);
        QTEST(payment.displayFrequency(), "frequency");
    }

    void streakLabel_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("one year paying") << R"({"years_paying": 1})"
                                         << "1 Year paying";
        QTest::newRow("years paying") << R"({"years_paying": 30})"
                                      << "30 Years paying";
        // A run of increases takes priority over the years of paying and drops the word paying: 12
        // and 40 give 12 Years.
        QTest::newRow("increases win")
            << R"({"consecutive_increase_years": 12, "years_paying": 40})"
            << "12 Years";
        QTest::newRow("one increase") << R"({"consecutive_increase_years": 1})"
                                      << "1 Year";
        QTest::newRow("none") << "{}"
                              << "None";
    }

    void streakLabel()
    {
        QFETCH(QString, json);
        QTEST(DividendTrackRecord::fromJson(jsonObject(json)).streakLabel(), "label");
    }

    // The forward yield is shown unless it is blank or a dash; then yield_ttm_display is used, and
    // a dash when that is empty too.
    void effectiveYield_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("display");
        QTest::newRow("forward")
            << R"({"yield_forward_display": "3.1%", "yield_ttm_display": "2.9%"})"
            << "3.1%";
        QTest::newRow("dash forward falls back")
            << R"({"yield_forward_display": "—", "yield_ttm_display": "2.9%"})"
            << "2.9%";
        QTest::newRow("blank forward falls back")
            << R"({"yield_forward_display": "   ", "yield_ttm_display": "2.9%"})"
            << "2.9%";
        QTest::newRow("neither") << R"({"yield_ttm_display": ""})" << dash;
    }

    void effectiveYield()
    {
        QFETCH(QString, json);
        QTEST(DividendSummary::fromJson(jsonObject(json)).effectiveYieldDisplay(), "display");
    }

    // A blank display string is trimmed to empty and kept, while an absent one becomes a dash, so
    // code using these fields can meet either form of no value.
    void blankDisplayStaysEmpty()
    {
        const DividendSummary summary
            = DividendSummary::fromJson(jsonObject(R"({"payout_ratio_display": "   "})"));
        QCOMPARE(summary.payoutRatioDisplay, "");
        QCOMPARE(summary.growth10yDisplay, dash);
    }

    // Entries may be pairs or objects, and both numbers may come as text. [2020] is too short and
    // 5 is neither form, so both are skipped; the object with a boolean year stays with neither
    // value set, which leaves 3 of 5.
    void annualSeries()
    {
        const DividendTrackRecord record = DividendTrackRecord::fromJson(jsonObject(
            R"({"annual_series": [[2021.0, "1.5"], [2020], {"year": "2022", "amount": 1.7}, 5,
                                  {"year": true}]})"));
        QCOMPARE(record.annualSeries.size(), 3);
        QCOMPARE(record.annualSeries[0].year, std::optional<qint64>(2021));
        QCOMPARE(record.annualSeries[0].amount, std::optional<double>(1.5));
        QCOMPARE(record.annualSeries[1].year, std::optional<qint64>(2022));
        QCOMPARE(record.annualSeries[1].amount, std::optional<double>(1.7));
        QVERIFY(!record.annualSeries[2].year && !record.annualSeries[2].amount);
    }

    // A blank narrative text falls back to the one in its summary; the archetype label is taken
    // from the narrative first, then from the grade.
    void narrativeAndArchetype_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("narrative");
        QTest::addColumn<QString>("archetype");
        QTest::newRow("own text")
            << R"({"narrative": {"text": " Steady. ", "archetype_label": " Grower "}})"
            << "Steady."
            << "Grower";
        QTest::newRow("summary text, grade archetype") << R"({"grade": {"archetype_label": "Payer"},
                  "narrative": {"text": " ", "summary": {"text": "From summary"}}})"
                                                       << "From summary"
                                                       << "Payer";
        // A narrative that is not an object counts as absent and does not fail the reading, unlike
        // a number in its text field.
        QTest::newRow("not an object")
            << R"({"grade": {"archetype_label": "Payer"}, "narrative": "text"})"
            << ""
            << "Payer";
    }

    void narrativeAndArchetype()
    {
        QFETCH(QString, json);
        const DividendData data = DividendData::fromJson(jsonObject(json));
        QTEST(data.narrative, "narrative");
        QTEST(data.archetypeLabel, "archetype");
    }

    // A score of 0 counts as no data, while an ungradable grade counts as usable. The flag must be
    // a real boolean: sent as text it is ignored, and both results stay false.
    void usableData_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("ungradable");
        QTest::newRow("empty grade") << R"({"grade": {"composite_score": 0}})" << false << false;
        QTest::newRow("narrative only") << R"({"narrative": {"text": "Words"}})" << true << false;
        QTest::newRow("score") << R"({"grade": {"composite_score": 61}})" << true << false;
        QTest::newRow("grade ungradable")
            << R"({"grade": {"is_ungradable": true}})" << true << true;
        QTest::newRow("payload ungradable as text")
            << R"({"is_ungradable": "true"})" << false << false;
        QTest::newRow("forward yield")
            << R"({"summary": {"yield_forward": "0.031"}})" << true << false;
    }

    void usableData()
    {
        QFETCH(QString, json);
        const DividendData data = DividendData::fromJson(jsonObject(json));
        QTEST(data.hasUsableData(), "usable");
        QTEST(data.isUngradable, "ungradable");
    }
};

ORVEX_TEST_MAIN(DividendTest)
#include "tst_dividend.moc"
