/*
 * Checks how research artifacts sent as JSON become typed values, and how fixed notices are cut
 * out of a dossier summary. Parsing is lenient: a field that is missing or of the wrong type
 * becomes an empty or default value instead of an error, and the tests pin which one. The
 * envelope, the claims and the final dossier payload are parsed separately, and the dossier parser
 * also applies the summary cleaning that the last test checks alone.
 */
#include "app/research/orvex_research_artifact.h"
#include "app/research/orvex_research_payloads.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;
using orvex::test::jsonValue;

namespace {

const QString kPublishedNotice = QStringLiteral(
    "This is a published research dossier. Portfolio exposure is unknown; a Sell view does not "
    "authorize a short position, position sizing or an order.");
// Ends with the same sentence on portfolio exposure as the notice above, so cutting that shared
// ending alone would leave the first half of this one behind.
const QString kLongCandidateNotice = QStringLiteral(
    "This is candidate research, not a published recommendation. Bull, base and bear views are "
    "conditional scenarios, not forecasts. Portfolio exposure is unknown; a Sell view does not "
    "authorize a short position, position sizing or an order.");

} // namespace

class ResearchArtifactsTest : public QObject {
    Q_OBJECT
private slots:
    // Only a JSON integer counts as a version: the text "1" and the fraction 1.0 both give 0. A
    // kind matches by exact case, so Debate is unknown, but kindText keeps it as sent, which also
    // tells it from a kind sent as the word unknown. A payload that is a list or null counts as an
    // empty object.
    void envelope_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<OrvexResearchArtifactKind>("kind");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<qint64>("schemaVersion");
        QTest::addColumn<int>("payloadKeys");
        QTest::newRow("full") << R"({"id": "a1", "kind": "final_dossier", "schema_version": 1,
            "payload": {"x": 1, "y": 2}, "stage_id": "s"})"
                              << OrvexResearchArtifactKind::finalDossier << "final_dossier"
                              << qint64(1) << 2;
        QTest::newRow("version as text is 0")
            << R"({"kind": "debate", "schema_version": "1"})" << OrvexResearchArtifactKind::debate
            << "debate" << qint64(0) << 0;
        QTest::newRow("version as fraction is 0")
            << R"({"kind": "risk", "schema_version": 1.0})" << OrvexResearchArtifactKind::risk
            << "risk" << qint64(0) << 0;
        QTest::newRow("kind in other case, payload a list")
            << R"({"kind": "Debate", "payload": [1, 2]})" << OrvexResearchArtifactKind::unknown
            << "Debate" << qint64(0) << 0;
        QTest::newRow("kind unknown as sent")
            << R"({"kind": "unknown", "payload": null})" << OrvexResearchArtifactKind::unknown
            << "unknown" << qint64(0) << 0;
        QTest::newRow("nothing") << "{}" << OrvexResearchArtifactKind::unknown << "" << qint64(0)
                                 << 0;
    }

    void envelope()
    {
        QFETCH(QString, json);
        QFETCH(OrvexResearchArtifactKind, kind);
        QFETCH(QString, kindText);
        QFETCH(qint64, schemaVersion);
        QFETCH(int, payloadKeys);
        const OrvexResearchArtifact artifact = OrvexResearchArtifact::fromJson(jsonObject(json));
        QCOMPARE(artifact.kind, kind);
        QCOMPARE(artifact.kindText, kindText);
        QCOMPARE(artifact.schemaVersion, schemaVersion);
        QCOMPARE(int(artifact.payload.size()), payloadKeys);
    }

    void envelopeTexts()
    {
        // The number 5 is not turned into text, so id is empty, and a null stage_key gives no
        // value. The time has no zone and is read as UTC, while createdAtText keeps the characters
        // sent.
        const OrvexResearchArtifact artifact = OrvexResearchArtifact::fromJson(
            jsonObject(R"({"id": 5, "run_id": "r", "stage_key": null, "content_hash": "h",
                "created_at": "2024-03-01T10:00:00"})"));
        QCOMPARE(artifact.id, "");
        QCOMPARE(artifact.runId, "r");
        QVERIFY(!artifact.stageKey);
        QCOMPARE(artifact.contentHash, "h");
        QCOMPARE(artifact.createdAtText, "2024-03-01T10:00:00");
        QCOMPARE(artifact.createdAt, QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));
    }

    void claims()
    {
        // An entry that is not an object still yields an empty claim, so the result keeps the
        // length and positions of the list. In c1, text stands in for the absent statement and
        // evidence_refs for the null citations, with the number 2 left out; in the last entry
        // statement and citations win over both.
        const json::Value list = jsonValue(R"(["bare",
            {"id": "c1", "text": "From text", "citations": null, "evidence_refs": ["e1", 2]},
            {"statement": "Kept", "text": "ignored", "citations": ["e2"],
             "evidence_refs": ["e3"]}])");
        const QList<OrvexResearchClaim> claims = OrvexResearchClaim::listOf(&list);
        QCOMPARE(claims.size(), 3);
        QCOMPARE(claims[0], OrvexResearchClaim {});
        QCOMPARE(claims[1], (OrvexResearchClaim {"c1", "From text", {"e1"}}));
        QCOMPARE(claims[2], (OrvexResearchClaim {"", "Kept", {"e2"}}));
        QCOMPARE(
            OrvexResearchCitedMetric::fromJson(jsonObject(R"({"name": "ROIC"})")).name, "ROIC");
    }

    void finalDossier()
    {
        // bull_thesis is a number and bear_thesis is absent; both must read as empty text.
        const OrvexResearchFinalDossierPayload dossier
            = OrvexResearchFinalDossierPayload::fromJson(jsonObject(R"({
                "executive_summary": "Evidence quality: high. Margins widen.",
                "disclosure": "D", "base_thesis": "B", "bull_thesis": 3})"));
        QCOMPARE(dossier.executiveSummary, "Margins widen.");
        QCOMPARE(dossier.disclosure, "D");
        QCOMPARE(dossier.baseThesis, "B");
        QCOMPARE(dossier.bullThesis, "");
        QCOMPARE(dossier.bearThesis, "");
    }

    void summaryNotices_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("cleaned");
        // The match ignores case, runs past the comma to the full stop and takes the space after
        // it.
        QTest::newRow("evidence sentence first")
            << "EVIDENCE QUALITY: mixed, thin filings. Demand holds."
            << "Demand holds.";
        QTest::newRow("evidence phrase at the end without stop")
            << "Demand holds. Evidence strength: moderate"
            << "Demand holds.";
        // The end is the end of the whole text, not a final line end.
        QTest::newRow("evidence phrase before a final line end")
            << "Demand holds. Evidence strength: moderate\n"
            << "Demand holds. Evidence strength: moderate";
        QTest::newRow("long candidate notice goes whole") << kLongCandidateNotice + " Buy the dip."
                                                          << "Buy the dip.";
        // Spaces and tabs in a row become one space, while line breaks stay.
        QTest::newRow("blank runs collapse") << "A  \t B\n\nC"
                                             << "A B\n\nC";
        // Cutting the notice would leave nothing, so the summary comes back as it was.
        QTest::newRow("notice alone stays") << kPublishedNotice << kPublishedNotice;
        QTest::newRow("no word boundary") << "Noevidence quality: x. Y."
                                          << "Noevidence quality: x. Y.";
    }

    void summaryNotices()
    {
        QFETCH(QString, summary);
        QFETCH(QString, cleaned);
        QCOMPARE(stripOrvexResearchSummaryNotices(summary), cleaned);
    }
};

ORVEX_TEST_MAIN(ResearchArtifactsTest)
#include "tst_research_artifacts.moc"
