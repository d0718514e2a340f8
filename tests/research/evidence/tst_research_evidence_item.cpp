/*
 * Checks how an evidence answer is read from JSON, above all which member wins when several could
 * supply a value. The rows name an answer, a field and its expected text; reading() parses the
 * answer, renders that one field as text and compares. Two rules recur: an absent or null member
 * lets the fallback through, while one of the wrong type blocks it.
 */
#include "app/research/evidence/orvex_research_evidence_item.h"
#include "tests/support/test_main.h"

using namespace orvex;

class ResearchEvidenceItemTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with reading() by the _data suffix, so the two names must change
    // together.
    void reading_data();
    void reading();
    void emptyAnswer();
};

void ResearchEvidenceItemTest::reading_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // "<none>" for an absent value
    // The nested reason "late" is kept and the top-level one ignored, as coverage is an object
    // here.
    QTest::newRow("coverage object keeps its own reason")
        << R"({"coverage":{"status":"degraded","reason":"late"},"coverage_reason":"top"})"
        << "coverage"
        << "degraded|late";
    QTest::newRow("coverage text takes the top-level reason")
        << R"({"coverage":"empty","coverage_reason":"top"})"
        << "coverage"
        << "empty|top";
    // The number gives an empty status, yet the top-level reason is still taken, hence nothing
    // before the bar.
    QTest::newRow("coverage number") << R"({"coverage":5,"coverage_reason":"top"})"
                                     << "coverage"
                                     << "|top";
    QTest::newRow("tool name falls back to source") << R"({"tool_name":null,"source":"get_news"})"
                                                    << "toolName"
                                                    << "get_news";
    // The 5 is present, so source is not consulted and the name stays empty.
    QTest::newRow("tool name of the wrong type hides source")
        << R"({"tool_name":5,"source":"get_news"})"
        << "toolName"
        << "";
    QTest::newRow("payload null takes the snapshot") << R"({"payload":null,"snapshot":{"a":1}})"
                                                     << "payload"
                                                     << R"({"a":1})";
    // A list is not a usable payload but still counts as given, so the result is an empty object.
    QTest::newRow("payload list hides the snapshot") << R"({"payload":[1],"snapshot":{"a":1}})"
                                                     << "payload"
                                                     << "{}";
    // The text and the parsed date are held apart, so unreadable text survives while the date is
    // absent.
    QTest::newRow("as-of that is no date keeps its text") << R"({"as_of":"soon"})"
                                                          << "asOf"
                                                          << "soon|<none>";
    QTest::newRow("schema version as text") << R"({"schema_version":"2"})"
                                            << "schemaVersion"
                                            << "2";
    QTest::newRow("basis of the wrong type hides the snapshot's")
        << R"({"known_at_basis":3,"snapshot":{"known_at_basis":"filing"}})"
        << "knownAtBasis"
        << "<none>";
    QTest::newRow("absent basis lets the snapshot's through")
        << R"({"snapshot":{"known_at_basis":"filing"}})"
        << "knownAtBasis"
        << "filing";
}

void ResearchEvidenceItemTest::reading()
{
    QFETCH(QString, answer);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto item = OrvexResearchEvidenceResult::fromJson(
        json::parse(answer.toStdString()).value().as_object());
    // Keeps an absent value distinct from an empty one, which would otherwise look alike in the
    // comparison.
    const auto shown = [](const std::optional<QString> &text) {
        return text.value_or(QStringLiteral("<none>"));
    };
    QString actual;
    if (field == u"coverage")
        actual = item.coverage + u'|' + item.coverageReason.value_or(QString());
    else if (field == u"toolName")
        actual = item.toolName;
    else if (field == u"payload")
        actual = QString::fromStdString(boost::json::serialize(item.payload));
    else if (field == u"asOf")
        actual = shown(item.asOfText) + u'|'
            + (item.asOf ? item.asOf->toString(Qt::ISODate) : QStringLiteral("<none>"));
    else if (field == u"schemaVersion")
        actual = QString::number(item.schemaVersion);
    else
        actual = shown(item.knownAtBasis);
    QCOMPARE(actual, expected);
}

void ResearchEvidenceItemTest::emptyAnswer()
{
    // An empty object must read as the default result, including schema version 1 rather than 0.
    const auto item = OrvexResearchEvidenceResult::fromJson({});
    QCOMPARE(item, OrvexResearchEvidenceResult {});
    QCOMPARE(item.schemaVersion, 1);
}

ORVEX_TEST_MAIN(ResearchEvidenceItemTest)
#include "tst_research_evidence_item.moc"
