/*
 * Checks how stored research assessments are read from JSON: the record, the reasons derived from
 * its diagnostics, and the check page that joins several lists. Inputs are JSON literals parsed by
 * assessmentJson, so wrong types, nulls and missing members can be tried directly. The reasons
 * test takes its rows from the matching _data slot and passes the same object to the record reader
 * as well.
 */
#include "app/research/evidence/orvex_research_assessment_record.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

json::Object assessmentJson(std::string_view text)
{
    return boost::json::parse(text).as_object();
}

// Serialized text makes the comparison strict: member order and explicit nulls count, so a reason
// that gains, loses or reorders a member fails.
QStringList reasonTexts(const json::Object &summary)
{
    QStringList texts;
    for (const json::Value &reason : summary.at("reasons").as_array())
        texts << QString::fromStdString(boost::json::serialize(reason));
    return texts;
}

} // namespace

class ResearchAssessmentRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void recordFieldsAreReadAsText()
    {
        const auto record = OrvexResearchAssessmentRecord::fromJson(assessmentJson(R"({
            "run_id": 12, "hash": "h", "original_artifact_id": 7,
            "assessment_revision": 5, "original_cutoff": "2024-03-31T16:00:00-04:00",
            "assessed_at": "soon", "assessment": {"grade": "verified"}})"));
        QCOMPARE(record.runId, QString()); // only a text names the run
        QCOMPARE(record.originalArtifactId, QStringLiteral("7"));
        // The member "hash" does not stand in for the missing original artifact hash, nor does the
        // nested grade "verified" become the state.
        QCOMPARE(record.originalArtifactHash, QString());
        QCOMPARE(record.state, QStringLiteral("unverified"));
        QCOMPARE(record.assessmentRevision, QStringLiteral("5"));
        // 16:00 at offset -04:00 is 20:00 in UTC, so the cutoff is normalised, not copied.
        QCOMPARE(record.originalCutoff->toString(Qt::ISODateWithMs),
            QStringLiteral("2024-03-31T20:00:00.000Z"));
        QVERIFY(!record.assessedAt);
        QCOMPARE(record.assessment.raw(), assessmentJson(R"({"grade":"verified"})"));
        QCOMPARE(record.raw.size(), size_t(7));
    }

    void reasonsFromDiagnostics_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("reasons");
        // Non-empty details replace findings and reasons altogether; the 3 is dropped because it
        // is not an object.
        QTest::newRow("reason details win")
            << R"({"reason_details":[{"code":"a"},3],"findings":[{"code":"b"}],"reasons":["c"]})"
            << QStringList {R"({"code":"a"})"};
        // An empty details list does not win. "x" gets severity unknown, 4 is dropped, and "dup"
        // appears only in its finding's richer form, with check renamed requirement_id, pointer
        // renamed member_key and the null impact left out.
        QTest::newRow("codes before findings, a finding's code once")
            << R"({"reason_details":[],"reasons":["x",4,"dup"],"findings":[
                 {"code":"dup","check":"req-1","pointer":"/m","severity":"blocking",
                  "title":"T","impact":null,"source_label":"L"}, 2]})"
            << QStringList {R"({"code":"x","severity":"unknown"})",
                   R"({"code":"dup","requirement_id":"req-1","member_key":"/m",)"
                   R"("severity":"blocking","title":"T","source_label":"L"})"};
        QTest::newRow("findings and reasons that are not lists")
            << R"({"findings":{"code":"not a list"},"reasons":"x"})" << QStringList {};
        // Three members are written as null when absent, while title and source_label are omitted.
        QTest::newRow("a bare finding")
            << R"({"findings":[{"code":"c"}]})"
            << QStringList {
                   R"({"code":"c","requirement_id":null,"member_key":null,"severity":null})"};
    }
    void reasonsFromDiagnostics()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, reasons);
        const json::Object object = assessmentJson(record.toStdString());
        QCOMPARE(reasonTexts(orvexResearchAssessmentDiagnostics(object)), reasons);
        // A record without a summary of its own is graded from these reasons alone.
        const auto parsed = OrvexResearchAssessmentRecord::fromJson(object);
        QCOMPARE(parsed.assessment.reasons().size(), reasons.size());
        QCOMPARE(parsed.assessment.grade(), OrvexResearchEvidenceGrade::unverified);
    }

    void checkPageJoinsItsThreeLists()
    {
        // The joined order is items, groups, supplemental, whatever the order in the JSON; "skip"
        // is dropped, and an object or null in place of a list reads as empty.
        const auto page = OrvexResearchAssessmentCheckPage::fromJson(assessmentJson(R"({
            "assessment_hash": "h", "next": 5,
            "supplemental": [{"n": 3}], "items": [{"n": 1}, "skip"], "groups": [{"n": 2}],
            "sources": {"n": 0}, "contexts": [{"n": 4}], "facts": null})"));
        QCOMPARE(page.assessmentHash, QStringLiteral("h"));
        QCOMPARE(page.nextCursor, QStringLiteral("5"));
        QStringList order;
        for (const json::Object &item : page.items)
            order << QString::number(item.at("n").as_int64());
        QCOMPARE(order, (QStringList {"1", "2", "3"}));
        QVERIFY(page.sources.isEmpty() && page.facts.isEmpty());
        QCOMPARE(page.contexts.size(), 1);
        QVERIFY(OrvexResearchAssessmentCheckPage::fromJson({}).nextCursor.isEmpty());
    }
};

ORVEX_TEST_MAIN(ResearchAssessmentRecordsTest)
#include "tst_research_assessment_records.moc"
