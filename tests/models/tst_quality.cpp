/*
 * Checks how a quality document becomes a QualityData record with sub-records for moat, accruals,
 * solvency, sector rank, pillars and forensics. Reading is lenient here: wrong types and blank
 * texts turn into defaults, dashes or dropped entries, and no slot expects an exception. The first
 * slots settle when a record is available and when it is usable, which are separate questions.
 * Later ones cover rounding, trimming and fallbacks from one text to another. Several rows hold
 * only a JSON fragment, which the slot inserts into a full document before parsing.
 */
#include "app/models/quality.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

const QString dash = QStringLiteral("—");

} // namespace

class QualityTest : public QObject {
    Q_OBJECT
private slots:
    void availability_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("error");
        // The status is compared after trimming and ignoring case, and it overrides a valid score.
        // The error text is trimmed too.
        QTest::newRow("unavailable status wins over data")
            << R"({"status": "  Unavailable ", "error": " No filings ",
                  "data": {"composite_score": 80}})"
            << false << false << "No filings";
        // The data must be an object; a list makes the record unavailable even though the status
        // says otherwise.
        QTest::newRow("no data") << R"({"status": "available", "data": []})" << false << false
                                 << "";
        // Being usable takes a score or the ungradable flag on top of being available.
        QTest::newRow("available without a score")
            << R"({"status": "available", "data": {"is_ungradable": false}})" << true << false
            << "";
        // No status is given, so the data object alone makes the record available.
        QTest::newRow("ungradable is usable")
            << R"({"data": {"is_ungradable": true}})" << true << true << "";
        // Only the JSON value true sets the flag, while a score may come as numeric text.
        QTest::newRow("ungradable as text is false")
            << R"({"data": {"is_ungradable": "true"}})" << true << false << "";
        QTest::newRow("score as numeric text")
            << R"({"data": {"composite_score": "71.5"}})" << true << true << "";
    }

    void availability()
    {
        QFETCH(QString, json);
        const QualityData data = QualityData::fromJson(jsonObject(json));
        QTEST(data.available, "available");
        QTEST(data.hasUsableData(), "usable");
        QTEST(data.error, "error");
    }

    void unavailableRecordDefaults()
    {
        // With no data at all, display texts still hold a dash and tones "neutral", so they are
        // never empty here; the Altman zone is the empty one.
        const QualityData data = QualityData::fromJson(jsonObject(R"({"status": "unavailable"})"));
        QCOMPARE(data.moat.roic5yDisplay, dash);
        QCOMPARE(data.moat.moatSpreadDisplay, dash);
        QCOMPARE(data.moat.statusTone, "neutral");
        QCOMPARE(data.accruals.statusTone, "neutral");
        QVERIFY(!data.accruals.hasData());
        QCOMPARE(data.solvency.netDebtToEbitdaDisplay, dash);
        QCOMPARE(data.solvency.altmanZZone, "");
        QCOMPARE(data.sectorBenchmark.peerCount, 0);
        QVERIFY(!data.forensics && data.pillars.isEmpty() && !data.compositeScore);
        QCOMPARE(data.letterGradeDisplay(), dash);

        // Available data without the sub-objects differs only in the tones.
        const QualityData available = QualityData::fromJson(jsonObject(R"({"data": {}})"));
        QCOMPARE(available.moat.hurdleRateDisplay, dash);
        QCOMPARE(available.moat.statusTone, "");
        QCOMPARE(available.accruals.statusTone, "");
    }

    void stars_data()
    {
        QTest::addColumn<QString>("stars");
        QTest::addColumn<int>("count");
        // The count is held between 0 and 5.
        QTest::newRow("above five") << "7" << 5;
        QTest::newRow("negative") << "-2" << 0;
        QTest::newRow("half rounds up") << "3.5" << 4;
        QTest::newRow("missing") << "null" << 0;
        // This value does not fit an int, yet it must still come out as 5.
        QTest::newRow("huge") << "1e300" << 5;
        QTest::newRow("text") << R"("2")" << 2;
    }

    void stars()
    {
        QFETCH(QString, stars);
        // The fragment goes in unquoted, so "null" becomes a JSON null, and the text row brings
        // its own quotes.
        const QualityData data = QualityData::fromJson(
            jsonObject(QStringLiteral(R"({"data": {"stars_count": %1}})").arg(stars)));
        QTEST(data.starsCount, "count");
    }

    void looseTextsNeverFail()
    {
        const QualityData data = QualityData::fromJson(jsonObject(R"({"data": {
            "letter_grade": 4, "tier": " Elite ", "tier_key": " HIGH_QUALITY ",
            "company_name": null, "data_quality_issues": ["  stale filing ", "", 3, "x"],
            "sector_benchmarking": {"peer_count": 11.5, "rank_in_sector": "2.4",
                                     "percentile": 80, "percentile_display": "80th"},
            "accruals": {"label": "Low"},
            "narrative": {"text": "Own", "summary": {"text": "  "}}}})"));
        // A number where a grade is expected reads as empty, and the display form then shows the
        // dash.
        QCOMPARE(data.letterGrade, "");
        QCOMPARE(data.letterGradeDisplay(), dash);
        QCOMPARE(data.tier, "Elite");
        // The key is lower-cased as well as trimmed, whereas the tier keeps its case.
        QCOMPARE(data.tierKey, "high_quality");
        QCOMPARE(data.companyName, "");
        // Issues are trimmed, and then empty ones and non-texts are dropped.
        QCOMPARE(data.dataQualityIssues, (QStringList {"stale filing", "x"}));
        // Counts are rounded to whole numbers, 11.5 to 12 and the text "2.4" to 2.
        QCOMPARE(data.sectorBenchmark.peerCount, 12);
        QCOMPARE(data.sectorBenchmark.rankInSector, std::optional<qint64>(2));
        QVERIFY(data.sectorBenchmark.isRanked());
        // A label alone is enough for accruals to count as having data.
        QVERIFY(data.accruals.hasData());
        // The summary's text is blank after trimming, so the narrative's own text is used. The
        // record below shows that a filled summary comes first.
        QCOMPARE(data.narrative, "Own");

        const QualityData summary = QualityData::fromJson(jsonObject(
            R"({"data": {"narrative": {"text": "Own", "summary": {"text": " Sum "}}}})"));
        QCOMPARE(summary.narrative, "Sum");
    }

    void pillars()
    {
        const QualityData data = QualityData::fromJson(jsonObject(R"({"data": {"pillars": [
            {"key": "moat", "label": "", "weight": 25, "sub_metrics": [
                {"key": "roic", "label": " ", "display_value": ""},
                {"label": "Margin", "display_value": " 31% ", "percentile": "88"}, 1]},
            {"key": "growth", "label": "Growth", "weight": 12.5},
            {"key": "x"}, "skipped"]}})"));
        // An object with only a key is kept as a pillar; the bare text is skipped.
        QCOMPARE(data.pillars.size(), 3);
        const QualityPillar &moat = data.pillars[0];
        // An empty label falls back to the key, and for sub-metrics a blank one does the same.
        QCOMPARE(moat.label, "moat");
        QCOMPARE(moat.weightLabel(), "25% wt");
        QCOMPARE(moat.subMetrics.size(), 2);
        QCOMPARE(moat.subMetrics[0].label, "roic");
        // A blank display value becomes the dash, so the metric still shows something.
        QCOMPARE(moat.subMetrics[0].displayValue, dash);
        QCOMPARE(moat.subMetrics[1].displayValue, "31%");
        QCOMPARE(moat.subMetrics[1].percentile, std::optional<double>(88));
        // Decimals appear only when the weight has them, so 25 is shown as "25% wt".
        QCOMPARE(data.pillars[1].weightLabel(), "12.5% wt");
        // Without a weight the label is empty rather than a dash.
        QCOMPARE(data.pillars[2].weightLabel(), "");
    }

    void forensics_data()
    {
        QTest::addColumn<QString>("forensics");
        QTest::addColumn<bool>("content");
        QTest::addColumn<QStringList>("findings");
        QTest::addColumn<QStringList>("redFlags");
        // Red flags are read, trimmed and stripped of blanks, but do not by themselves count as
        // content.
        QTest::newRow("red flags only") << R"({"red_flags": [" Auditor change ", ""]})" << false
                                        << QStringList() << QStringList {"Auditor change"};
        QTest::newRow("findings a list")
            << R"({"findings": [{"label": "x"}]})" << false << QStringList() << QStringList();
        // Findings keep document order, since sorting by key would put "audit" before "revenue".
        // Entries that are not objects are skipped, and statuses are trimmed and lower-cased.
        QTest::newRow("findings in order, label falls back to key")
            << R"({"findings": {"revenue": {"status": " CLEAN "}, "skip": 1,
                                "audit": {"label": "Auditor", "status": "warning"}}})"
            << true << QStringList {"revenue:clean", "Auditor:warning"} << QStringList();
        // The thesis text counts as content without any finding.
        QTest::newRow("thesis") << R"({"thesis_prose": "Sound books."})" << true << QStringList()
                                << QStringList();
    }

    void forensics()
    {
        QFETCH(QString, forensics);
        const QualityData data = QualityData::fromJson(
            jsonObject(QStringLiteral(R"({"data": {"forensics": %1}})").arg(forensics)));
        // A failed check returns from the slot, so the optional is not dereferenced while empty.
        QVERIFY(data.forensics);
        QTEST(data.forensics->hasContent(), "content");
        QStringList findings;
        for (const QualityForensicFinding &finding : data.forensics->findings)
            findings.append(finding.label + u':' + finding.status);
        QTEST(findings, "findings");
        QTEST(data.forensics->redFlags, "redFlags");
    }

    void forensicsPresence()
    {
        // A list in place of the forensics object leaves the whole record unset, while a list in
        // place of its findings only empties them.
        QVERIFY(!QualityData::fromJson(jsonObject(R"({"data": {"forensics": []}})")).forensics);
        const QualityData derived = QualityData::fromJson(
            jsonObject(R"({"data": {"forensics": {"status": "Deterministic_Fallback"}}})"));
        // The status is matched without regard to case.
        QVERIFY(derived.forensics->isModelDerived());
    }
};

ORVEX_TEST_MAIN(QualityTest)
#include "tst_quality.moc"
