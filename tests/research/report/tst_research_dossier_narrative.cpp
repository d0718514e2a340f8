/*
 * Checks how report prose with embedded number markers is filled in from a JSON payload. A marker
 * holds a JSON pointer; the pointer leads to a value, and the value becomes a formatted figure or
 * a bracketed note when it can't be shown. The tests follow that path from the bare lookup,
 * through the finished markdown, to the separate parts behind it. Splitting an evidence reference
 * into id and pointer is checked on its own. The payload cases read one shared, constant object.
 */
#include "app/research/report/orvex_research_dossier_narrative.h"
#include "app/research/report/orvex_research_dossier_reference.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The static value is parsed on the first call and then lives until the program ends, so the
// reference returned here and pointers into it stay valid across rows.
const json::Object &dossierNarrativePayload()
{
    // The keys "x/y", "a~b" and "" exist for the escaping and empty-token rows. The other entries
    // vary in value, unit and missing_reason, so changing one can alter the result of several
    // rows.
    static const json::Value payload = json::parse(R"({
        "revenue": {"value":"1234567","unit":"currency","basis":"FY2025","period":"annual"},
        "margin": {"value":"12.5","unit":"%"},
        "eps": {"value":null,"unit":"currency","missing_reason":"filing not yet released"},
        "blank": {"value":3,"unit":"x","missing_reason":""},
        "no_unit": {"value":"4"},
        "empty": {"value":" ","unit":"currency","missing_reason":"withheld"},
        "claims": [{"statement":"s","numeric":{"value":"7","unit":"count","period":"Q1"}},
                   {"statement":"bare"}],
        "x/y": {"value":"1","unit":"ratio"},
        "a~b": {"value":"2","unit":"ratio"},
        "": {"value":"5","unit":"ratio"},
        "list": ["zero","one"]
    })")
                                           .value();
    return payload.get_object();
}

} // namespace

class ResearchDossierNarrativeTest : public QObject {
    Q_OBJECT

private slots:
    void pointers_data();
    void pointers();
    void figures_data();
    void figures();
    void literalTextAroundFigures();
    void evidenceReferences_data();
    void evidenceReferences();
};

void ResearchDossierNarrativeTest::pointers_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("expected"); // serialized target, empty for none
    // Expected text is serialized JSON, so a string target keeps its quotes. Even an empty string
    // would show as two quotes and could not be mistaken for no target.
    QTest::newRow("list index") << "/list/1"
                                << R"("one")";
    QTest::newRow("index past the end") << "/list/2"
                                        << "";
    // Indexes have to be in plain form. Reading "01" or "+1" as 1 would wrongly find "one".
    QTest::newRow("leading zero is no index") << "/list/01"
                                              << "";
    QTest::newRow("signed index") << "/list/+1"
                                  << "";
    // In a JSON pointer "~1" stands for a slash and "~0" for a tilde, so this first token is the
    // key "x/y" and not two steps.
    QTest::newRow("escaped slash") << "/x~1y/value"
                                   << R"("1")";
    QTest::newRow("escaped tilde") << "/a~0b/value"
                                   << R"("2")";
    QTest::newRow("unknown escape") << "/a~2b"
                                    << "";
    // Between the two slashes lies an empty token, which is a real key in the payload and must not
    // be skipped.
    QTest::newRow("empty key") << "//value"
                               << R"("5")";
    QTest::newRow("must start with a slash") << "list/0"
                                             << "";
    // "/list/0" is the text "zero". A text has no members, so a further step ends without a
    // target.
    QTest::newRow("step into a text") << "/list/0/x"
                                      << "";
    QTest::newRow("missing key") << "/nothing"
                                 << "";
}

void ResearchDossierNarrativeTest::pointers()
{
    QFETCH(QString, pointer);
    QFETCH(QString, expected);
    // The result points into the payload and is null when a step fails, hence the test before it
    // is dereferenced.
    const auto *target = lookupOrvexResearchJsonPointer(dossierNarrativePayload(), pointer);
    QCOMPARE(
        target ? QString::fromStdString(boost::json::serialize(*target)) : QString(), expected);
}

void ResearchDossierNarrativeTest::figures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markdown");
    // Basis and period are left out of the markdown. They are carried in the part's detail, which
    // literalTextAroundFigures() checks.
    QTest::newRow("money with basis and period") << "Revenue {{number:/revenue}}."
                                                 << "Revenue **$1.23M**.";
    QTest::newRow("percent") << "{{number:/margin}}"
                             << "**12.5%**";
    QTest::newRow("missing value with reason") << "EPS {{number:/eps}}"
                                               << "EPS [not available: filing not yet released]";
    // The value here is a bare number instead of text, and the reason is empty. The note then
    // stands without a colon.
    QTest::newRow("missing value, empty reason") << "{{number:/blank}}"
                                                 << "[not available]";
    // A blank value counts as missing, so the reason is given and no $0 is shown.
    QTest::newRow("empty value is missing, not zero") << "{{number:/empty}}"
                                                      << "[not available: withheld]";
    // Two notes are kept apart: "figure unavailable" when the pointer leads to nothing usable as a
    // figure, "not available" when the figure exists but its value is missing.
    QTest::newRow("target without unit") << "{{number:/no_unit}}"
                                         << "[figure unavailable]";
    // The claim object has no value of its own, so the figure is taken from its "numeric" member.
    QTest::newRow("claim names its numeric") << "{{number:/claims/0}}"
                                             << "**7**";
    QTest::newRow("claim without numeric") << "{{number:/claims/1}}"
                                           << "[figure unavailable]";
    QTest::newRow("index past the end") << "{{number:/claims/2}}"
                                        << "[figure unavailable]";
    QTest::newRow("escaped key") << "{{number:/x~1y}}"
                                 << "**1**";
    QTest::newRow("two adjacent figures") << "{{number:/margin}}{{number:/claims/0}}"
                                          << "**12.5%****7**";
    // The slash counts towards the limit: 1 + 200 = 201 characters still make a marker, which then
    // finds no target. With one more character the marker is not recognised and the text passes
    // through unchanged.
    QTest::newRow("pointer of 201 characters") << "{{number:/" + QString(200, u'a') + "}}"
                                               << "[figure unavailable]";
    const QString tooLong = "{{number:/" + QString(201, u'a') + "}}";
    QTest::newRow("pointer of 202 characters stays text") << tooLong << tooLong;
    QTest::newRow("braces inside stay text") << "{{number:/a{b}}"
                                             << "{{number:/a{b}}";
}

void ResearchDossierNarrativeTest::figures()
{
    QFETCH(QString, text);
    QFETCH(QString, markdown);
    QCOMPARE(resolveOrvexResearchNarrativeText(text, dossierNarrativePayload()), markdown);
}

void ResearchDossierNarrativeTest::literalTextAroundFigures()
{
    // Even empty text yields one literal part, so the first part can be read without a size check.
    const auto empty = resolveOrvexResearchNarrative({}, dossierNarrativePayload());
    QCOMPARE(empty.size(), 1);
    QVERIFY(!empty[0].figure && empty[0].available && empty[0].text.isEmpty());

    const auto parts = resolveOrvexResearchNarrative(
        QStringLiteral("Sales {{number:/revenue}} and {{number:/eps}}"), dossierNarrativePayload());
    // The text ends on a marker and no empty literal follows it: "Sales ", the revenue, " and ",
    // the EPS.
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0].text, QStringLiteral("Sales "));
    QVERIFY(!parts[0].figure);
    QVERIFY(parts[1].figure && parts[1].available);
    QCOMPARE(parts[1].detail.value_or(QString()), QStringLiteral("FY2025, annual"));
    QCOMPARE(parts[2].text, QStringLiteral(" and "));
    // A missing value is still a figure part. Only its available flag tells it from a shown one.
    QVERIFY(parts[3].figure && !parts[3].available);
}

void ResearchDossierNarrativeTest::evidenceReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("pointer");
    QTest::newRow("id and pointer") << "abc#/items/0"
                                    << "abc" << std::optional<QString>("/items/0");
    // Without a hash the pointer is absent, not an empty string.
    QTest::newRow("bare id") << "abc"
                             << "abc" << std::optional<QString>();
    QTest::newRow("pointer only") << "#/items/0"
                                  << "" << std::optional<QString>("/items/0");
    // Only the first hash separates, so "#c" stays in the pointer.
    QTest::newRow("split at the first hash") << "a#/b#c"
                                             << "a" << std::optional<QString>("/b#c");
}

void ResearchDossierNarrativeTest::evidenceReferences()
{
    QFETCH(QString, reference);
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, pointer);
    const OrvexResearchEvidenceReference expected {id, pointer};
    QCOMPARE(splitOrvexResearchEvidenceReference(reference), expected);
}

ORVEX_TEST_MAIN(ResearchDossierNarrativeTest)
#include "tst_research_dossier_narrative.moc"
