/*
 * Feeds small JSON texts to the share record parsers and checks the values that come out. Most
 * inputs are deliberately incomplete or of the wrong type, and the tests fix which of them are
 * converted, replaced by a default or dropped. The parsers are called directly, so there is no
 * session, backend or controller here.
 */
#include "app/research/share/orvex_research_shares.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <boost/json.hpp>

using namespace orvex;

namespace {

// The text must hold a JSON object at its top level. The object is returned by value because the
// parsed document it comes from ends with this function.
json::Object shareJson(std::string_view text)
{
    return boost::json::parse(text).as_object();
}

} // namespace

class ResearchShareRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void recordKeepsLayerTextsAndServerFlags_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("wires");
        QTest::addColumn<QList<OrvexResearchShareLayer>>("layers");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<QString>("createdText");
        QTest::addColumn<QDateTime>("createdAt");
        using L = OrvexResearchShareLayer;
        // The value expected for creation times that are missing or unreadable.
        const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        // The number 4 is dropped from both lists. "Debate" keeps its spelling among the wires but
        // becomes unknown as a layer because of its capital, so the two lists still match entry
        // for entry.
        QTest::newRow("layer words are exact")
            << R"({"layers": ["analysts", "Debate", "debate", 4], "active": true,
                   "created_at": "2026-12-01T10:00:00Z"})"
            << QStringList {"analysts", "Debate", "debate"}
            << QList<L> {L::analysts, L::unknown, L::debate} << true << false
            << "2026-12-01T10:00:00Z" << QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        // The text "true" does not count as true. "yesterday" is kept as text, while the parsed
        // time falls back to the epoch.
        QTest::newRow("active only for the literal true; no revocation without its key")
            << R"({"active": "true", "created_at": "yesterday"})" << QStringList {} << QList<L> {}
            << false << false << "yesterday" << epoch;
        // With no created_at key at all, the text is empty and the time is again the epoch.
        QTest::newRow("revoked link")
            << R"({"active": false, "revoked_at": "2026-12-02T08:30:00Z"})" << QStringList {}
            << QList<L> {} << false << true << "" << epoch;
    }
    void recordKeepsLayerTextsAndServerFlags()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, wires);
        QFETCH(QList<OrvexResearchShareLayer>, layers);
        QFETCH(bool, active);
        QFETCH(bool, revoked);
        QFETCH(QString, createdText);
        QFETCH(QDateTime, createdAt);
        const auto record = OrvexResearchShareRecord::fromJson(shareJson(json.toStdString()));
        QCOMPARE(record.layerWires, wires);
        QCOMPARE(record.layers, layers);
        QCOMPARE(record.active, active);
        // The parsed revocation time and its text are checked against the same flag: both are
        // present or both are absent.
        QCOMPARE(record.revokedAt.has_value(), revoked);
        QCOMPARE(record.revokedAtText.has_value(), revoked);
        QCOMPARE(record.createdAtText, createdText);
        QCOMPARE(record.createdAt, createdAt);
    }

    void createdLinkAddsItsPath()
    {
        const auto created = OrvexResearchShareCreated::fromJson(
            shareJson(R"({"id": "s-1", "active": true, "path": "/s/abc", "token": "abc"})"));
        QCOMPARE(created.id, QStringLiteral("s-1"));
        QVERIFY(created.active);
        QCOMPARE(created.path, QStringLiteral("/s/abc"));
        // An object without a path gives an empty string, not an error.
        QVERIFY(OrvexResearchShareCreated::fromJson({}).path.isEmpty());
    }

    void projectionReadsAliasesLayersAndWithheldCounts()
    {
        const auto projection = OrvexResearchSharedProjection::fromJson(shareJson(R"({
            "symbol": "MRDN",
            "horizon": {"style": "investing", "duration": 12, "unit": "months"},
            "validity_state": null, "validity": "actionable",
            "recommendation_status": 1, "recommendation": "buy",
            "evidence_cutoff": "2026-11-30T21:00:00Z",
            "layers": [{"layer": "analysts"}, {"kind": "debate"}, {"id": ""}, null, 7, "x"],
            "dossier": {"symbol": "OTHER", "executive_summary": "Steady.",
                        "evidence_quality": {"grade": "qualified"}},
            "withheld": {"private_evidence": 3, "model_details": "2", "question": "many"}
        })"));
        // The projection's own symbol is used, even though the dossier inside it names another.
        QCOMPARE(projection.symbol, QStringLiteral("MRDN"));
        QCOMPARE(projection.horizon.duration, 12);
        // A null alias counts as absent, so reading moves on from validity_state to validity.
        QCOMPARE(projection.validity, QStringLiteral("actionable"));
        // A present alias of the wrong type is not passed over.
        QCOMPARE(projection.recommendation, QString());
        QCOMPARE(projection.evidenceCutoff, QDateTime(QDate(2026, 11, 30), QTime(21, 0), Qt::UTC));
        // The name of a layer may stand under "layer", "kind" or "id", or be the element itself.
        // The empty id and the null are dropped, while the number 7 becomes the text "7"; the
        // layer list of a share record drops numbers instead.
        QCOMPARE(projection.layers, (QStringList {"analysts", "debate", "7", "x"}));
        QCOMPARE(projection.dossier.executiveSummary, QStringLiteral("Steady."));
        // The grade is written inside the dossier but read from the projection.
        QCOMPARE(projection.evidenceQuality.at("grade").as_string(), "qualified");
        // Counts keep the order of the JSON. The text "2" is read as 2, and "many", which is no
        // number, stays in the list with a count of 0.
        const QList<QPair<QString, qint64>> withheld {
            {"private_evidence", 3}, {"model_details", 2}, {"question", 0}};
        QCOMPARE(projection.withheld, withheld);
    }

    // Both rows hold the same four elements, once as a bare array and once under "items", so one
    // set of expectations serves for both.
    void evidenceItemsFromArrayOrObject_data()
    {
        QTest::addColumn<QString>("evidence");
        QTest::newRow("array")
            << R"([{"coverage": {"status": "degraded"}, "as_of": "2026-11-29T00:00:00Z"},
                                      {"coverage": "degraded"}, {"coverage": 5}, 3])";
        QTest::newRow("object") << R"({"items": [{"coverage": {"status": "degraded"},
                                                  "as_of": "2026-11-29T00:00:00Z"},
                                      {"coverage": "degraded"}, {"coverage": 5}, 3]})";
    }
    void evidenceItemsFromArrayOrObject()
    {
        QFETCH(QString, evidence);
        // Kept in a named variable because fromDynamic takes a pointer to it.
        const json::Value value = boost::json::parse(evidence.toStdString());
        const auto items = OrvexResearchSharedEvidenceSummary::fromDynamic(&value).items;
        using C = OrvexResearchEvidenceCoverage;
        // The bare number 3 still takes up a place, so positions match the input. Coverage may be
        // an object with a status or plain text; a number such as 5, or no coverage at all, reads
        // as unknown.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].coverage, C::degraded);
        QCOMPARE(items[0].asOf, QDateTime(QDate(2026, 11, 29), QTime(0, 0), Qt::UTC));
        QCOMPARE(items[1].coverage, C::degraded);
        QVERIFY(!items[1].asOf);
        QCOMPARE(items[2].coverage, C::unknown);
        QCOMPARE(items[3].coverage, C::unknown);
    }

    void previewWithoutProjectionIsEmpty()
    {
        const auto preview = OrvexResearchSharePreview::fromJson(shareJson(
            R"({"layers": ["debate"], "size_bytes": "2048", "sharing_available": "yes"})"));
        // A missing projection is replaced by an empty one, whose cutoff is the epoch, so these
        // fields can be read without a check.
        QVERIFY(preview.projection.symbol.isEmpty());
        QVERIFY(preview.projection.withheld.isEmpty());
        QCOMPARE(preview.projection.evidenceCutoff.toMSecsSinceEpoch(), 0);
        QCOMPARE(preview.layerWires, QStringList {"debate"});
        // Numbers written as text are accepted, so "2048" gives 2048. Flags are stricter: "yes"
        // leaves sharing unavailable.
        QCOMPARE(preview.sizeBytes, 2048);
        QVERIFY(!preview.sharingAvailable);
    }

    void listSkipsElementsThatAreNotObjects()
    {
        const auto records = orvexResearchShareRecords(
            shareJson(R"({"shares": [{"id": "b"}, 3, null, {"id": "a"}]})"));
        // The number and the null are skipped without leaving gaps, and "b" stays ahead of "a"
        // because the order of the input is kept.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].id, QStringLiteral("b"));
        QCOMPARE(records[1].id, QStringLiteral("a"));
        // An object where the array should be gives an empty list.
        QVERIFY(orvexResearchShareRecords(shareJson(R"({"shares": {}})")).isEmpty());
    }
};

ORVEX_TEST_MAIN(ResearchShareRecordsTest)
#include "tst_research_share_records.moc"
