/*
 * Checks how raw claim JSON is turned into normalized claims and how a numeric object becomes a
 * fact, without building any widgets. Input of the wrong shape is expected to be dropped or
 * replaced by a default rather than reported as an error. The two table-driven tests parse a JSON
 * string per row and compare the resulting fields, while the first test covers filtering and the
 * merging of evidence ids.
 */
#include "app/research/report/orvex_research_dossier_claims.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The functions under test take a pointer to a JSON value, so callers keep the result in a named
// variable instead of passing it straight on.
json::Value dossierClaimsJson(const char *text)
{
    return json::parse(text).value();
}

} // namespace

class ResearchDossierClaimsTest : public QObject {
    Q_OBJECT

private slots:
    void claimsKeepOnlyStatements();
    void claimTypes_data();
    void claimTypes();
    void numericFacts_data();
    void numericFacts();
};

void ResearchDossierClaimsTest::claimsKeepOnlyStatements()
{
    QVERIFY(normalizeOrvexResearchClaims(nullptr).isEmpty());
    // A lone claim object is not treated as a list of one.
    const auto notList = dossierClaimsJson(R"({"statement":"x"})");
    QVERIFY(normalizeOrvexResearchClaims(&notList).isEmpty());
    // Each entry fails differently: a string, a number, an object without a statement and an
    // object whose statement is empty.
    const auto noStatements
        = dossierClaimsJson(R"(["text", 3, {"type":"fact"}, {"statement":""}])");
    QVERIFY(normalizeOrvexResearchClaims(&noStatements).isEmpty());

    // The empty statement of the first claim falls back to its text field. Its ids join
    // evidence_ids and then citations, skipping the empty string, 3 and null, which gives a, b, a:
    // duplicates stay and order is kept. The second claim has a string and an object where lists
    // belong, so it gets no ids.
    const auto claims = dossierClaimsJson(R"([
        {"statement":"", "text":"Margins widened", "evidence_ids":["a","",3],
         "citations":["b","a",null]},
        {"statement":"Plain", "evidence_ids":"a", "citations":{"x":1}}])");
    const auto normalized = normalizeOrvexResearchClaims(&claims);
    QCOMPARE(normalized.size(), 2);
    QCOMPARE(normalized[0].statement, QStringLiteral("Margins widened"));
    QCOMPARE(normalized[0].evidenceIds, QStringList({"a", "b", "a"}));
    QVERIFY(!normalized[0].numericFact);
    QCOMPARE(normalized[1].statement, QStringLiteral("Plain"));
    QVERIFY(normalized[1].evidenceIds.isEmpty());
    QCOMPARE(normalized[1].typeLabel, QStringLiteral("Claim"));
}

void ResearchDossierClaimsTest::claimTypes_data()
{
    QTest::addColumn<QString>("claim");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("description");
    // The type is matched after trimming and without regard to case.
    QTest::newRow("fact, spaced and cased") << R"({"type":" FACT ","text":"s"})"
                                            << "Fact"
                                            << "Directly recorded from frozen evidence";
    QTest::newRow("derived") << R"({"type":"derived","text":"s"})"
                             << "Derived"
                             << "Calculated from frozen evidence inputs";
    QTest::newRow("scenario") << R"({"type":"scenario","text":"s"})"
                              << "Scenario"
                              << "Conditional case under stated assumption";
    QTest::newRow("judgment") << R"({"type":"judgment","text":"s"})"
                              << "Judgment"
                              << "Analytical interpretation";
    QTest::newRow("unknown") << R"({"type":"guess","text":"s"})"
                             << "Claim"
                             << "Backed by cited evidence";
    // A type that is not a string gets the same fallback as an unknown one.
    QTest::newRow("not a text") << R"({"type":4,"text":"s"})"
                                << "Claim"
                                << "Backed by cited evidence";
}

void ResearchDossierClaimsTest::claimTypes()
{
    QFETCH(QString, claim);
    QFETCH(QString, label);
    QFETCH(QString, description);
    // The temporary byte array lives until the end of this statement, so its pointer stays valid
    // throughout the parse.
    const auto list = dossierClaimsJson(("[" + claim + "]").toUtf8().constData());
    const auto normalized = normalizeOrvexResearchClaims(&list);
    QCOMPARE(normalized.size(), 1);
    QCOMPARE(normalized[0].typeLabel, label);
    QCOMPARE(normalized[0].typeDescription, description);
}

void ResearchDossierClaimsTest::numericFacts_data()
{
    QTest::addColumn<QString>("numeric");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("missingReason");
    QTest::addColumn<QStringList>("sources");
    // The value must be a JSON string: the number 12 counts as missing. The reason is kept in its
    // own field and is not part of the display text.
    QTest::newRow("number value is not recorded text")
        << R"({"value":12,"unit":"count","missing_reason":"late"})" << false
        << "Value not available"
        << "late" << QStringList();
    QTest::newRow("empty value") << R"({"value":"","unit":"count"})" << false
                                 << "Value not available"
                                 << "" << QStringList();
    // Here 2500000000 shortens to 2.5B, with the minus sign before the currency code. Only e1
    // survives as a source, because an entry must be an object whose evidence_id is a non-empty
    // string.
    QTest::newRow("money with sources")
        << R"({"value":"-2500000000","currency":"EUR","basis":"FY","sources":
              [{"evidence_id":"e1"},{"evidence_id":""},"e2",{"evidence_id":7}]})"
        << true << "\u2212EUR 2.5B"
        << "" << QStringList({"e1"});
}

void ResearchDossierClaimsTest::numericFacts()
{
    QFETCH(QString, numeric);
    QFETCH(bool, available);
    QFETCH(QString, display);
    QFETCH(QString, missingReason);
    QFETCH(QStringList, sources);
    const auto value = dossierClaimsJson(numeric.toUtf8().constData());
    const auto fact = parseOrvexResearchNumericFact(&value);
    // Even an unavailable value yields a fact, which is how its reason reaches the reader.
    QVERIFY(fact);
    QCOMPARE(fact->available, available);
    QCOMPARE(fact->displayText, display);
    QCOMPARE(fact->value.has_value(), available);
    // An absent reason and an empty one look the same here, so the table's empty string covers
    // both.
    QCOMPARE(fact->missingReason.value_or(QString()), missingReason);
    QStringList ids;
    for (const auto &ref : fact->sources)
        ids.append(ref.evidenceId);
    QCOMPARE(ids, sources);
}

ORVEX_TEST_MAIN(ResearchDossierClaimsTest)
#include "tst_research_dossier_claims.moc"
