/*
 * Checks how an evidence item's payload is turned into readable rows, and which dates and source
 * address are drawn from the item. Flattening names each row by a JSON pointer and stops at 200
 * rows and at depth 12, so that large payloads stay bounded. The same pointer can be looked up in
 * the snapshot to get the value back. Dates and addresses that cannot be used give a plain
 * statement or no result.
 */
#include "app/research/evidence/orvex_research_evidence_facts.h"
#include "app/research/evidence/orvex_research_evidence_snapshot.h"
#include "tests/support/test_main.h"

using namespace orvex;
using Kind = OrvexResearchSnapshotKind;

namespace {

// Keys are padded to three digits, so k000 to k249 sort as text in the order they are inserted and
// the last row kept can be named for sure.
json::Object scalarSnapshot(int count)
{
    json::Object snapshot;
    for (int i = 0; i < count; ++i)
        snapshot[QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()] = i;
    return snapshot;
}

// Wraps the leaf object levels - 1 times: 13 levels give twelve n keys above the object that holds
// the leaf, 12 levels give eleven.
json::Object nestedSnapshot(int levels)
{
    json::Object inner {{"leaf", 1}};
    for (int level = levels - 1; level >= 1; --level)
        inner = json::Object {{"n", inner}};
    return inner;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class ResearchEvidenceSnapshotTest : public QObject {
    Q_OBJECT

private slots:
    void rowLimit_data();
    void rowLimit();
    void depthLimit();
    void valueRows_data();
    void valueRows();
    void escapedKeysFindTheirValue();
    void pointers_data();
    void pointers();
    void dates();
    void sourceAddress();
};

void ResearchEvidenceSnapshotTest::rowLimit_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("omitted");
    QTest::newRow("250 values") << 250 << 50;
    QTest::newRow("201 values") << 201 << 1;
    QTest::newRow("200 values") << 200 << 0;
}

void ResearchEvidenceSnapshotTest::rowLimit()
{
    QFETCH(int, values);
    QFETCH(int, omitted);
    const OrvexResearchSnapshotRows rows = flattenOrvexResearchSnapshot(scalarSnapshot(values));
    QCOMPARE(rows.rows.size(), 200);
    // The first 200 rows are the ones kept, k000 to k199. Those beyond are only counted, so 250
    // values leave 50 omitted.
    QCOMPARE(rows.omitted, omitted);
    QCOMPARE(rows.rows.last().pointer, QStringLiteral("/k199"));
}

void ResearchEvidenceSnapshotTest::depthLimit()
{
    // Thirteen levels: the object at depth 12 is not entered.
    const auto rows = flattenOrvexResearchSnapshot(nestedSnapshot(13)).rows;
    // The object that is not entered still gets a row of its own, marked as shortened, so the cut
    // is visible.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].pointer, "/n/n/n/n/n/n/n/n/n/n/n/n");
    QCOMPARE(rows[0].text, QStringLiteral("Nested content not expanded"));
    QVERIFY(rows[0].shortened);
    // Twelve levels still reach the leaf.
    QCOMPARE(flattenOrvexResearchSnapshot(nestedSnapshot(12)).rows[0].pointer,
        "/n/n/n/n/n/n/n/n/n/n/n/leaf");
}

void ResearchEvidenceSnapshotTest::valueRows_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("null") << "null" << Kind::nullValue << "Not provided (null)" << false;
    QTest::newRow("integer") << "-42" << Kind::number << "-42" << false;
    QTest::newRow("fraction") << "0.1825" << Kind::number << "0.1825" << false;
    // The largest unsigned 64-bit value does not fit a signed integer, and a double would lose its
    // last digits, so it has to be printed as unsigned.
    QTest::newRow("large unsigned")
        << "18446744073709551615" << Kind::number << "18446744073709551615" << false;
    QTest::newRow("boolean") << "false" << Kind::boolean << "false" << false;
    QTest::newRow("empty list") << "[]" << Kind::empty << "Empty list" << false;
    QTest::newRow("empty object") << "{}" << Kind::empty << "Empty object" << false;
    // 600 code points fit even when they take more UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x88");
    QTest::newRow("600 wide code points")
        << "\"" + emoji.repeated(600) + "\"" << Kind::text << emoji.repeated(600) << false;
    // Each emoji takes two UTF-16 units. The cut leaves 600 emoji in 1200 units; cutting at 600
    // units would leave only 300.
    QTest::newRow("601 wide code points")
        << "\"" + emoji.repeated(601) + "\"" << Kind::text << emoji.repeated(600) << true;
}

void ResearchEvidenceSnapshotTest::valueRows()
{
    QFETCH(QString, value);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(bool, shortened);
    const OrvexResearchSnapshotRow row = orvexResearchSnapshotValueRow(
        QStringLiteral("/x"), json::parse(value.toStdString()).value());
    QCOMPARE(row, (OrvexResearchSnapshotRow {QStringLiteral("/x"), kind, text, shortened}));
}

void ResearchEvidenceSnapshotTest::escapedKeysFindTheirValue()
{
    // Both levels need escaping: a/b~c becomes a~1b~0c and ~/ becomes ~0~1. The lookup has to undo
    // this to reach the value.
    const json::Object snapshot {{"a/b~c", {{"~/", "deep"}}}};
    const auto rows = flattenOrvexResearchSnapshot(snapshot).rows;
    QCOMPARE(rows.size(), 1);
    // "~" first, else the "~1" made of "/" would turn into "~01".
    QCOMPARE(rows[0].pointer, QStringLiteral("/a~1b~0c/~0~1"));
    QCOMPARE(lookupOrvexResearchPointer(snapshot, rows[0].pointer), json::Value("deep"));
}

void ResearchEvidenceSnapshotTest::pointers_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("expected"); // serialized value, empty for not found
    QTest::newRow("whole item") << ""
                                << R"({"list":[1,2],"s":"t"})";
    // In a JSON pointer the dash stands for the place after the last element, where there is no
    // value to find.
    QTest::newRow("index -") << "/list/-"
                             << "";
    QTest::newRow("index 1") << "/list/1"
                             << "2";
    // A tilde must be followed by 0 or 1, so this pointer is malformed; it must not be read as the
    // existing key s.
    QTest::newRow("lone tilde") << "/s~"
                                << "";
}

void ResearchEvidenceSnapshotTest::pointers()
{
    QFETCH(QString, pointer);
    QFETCH(QString, expected);
    const json::Object snapshot {{"list", {1, 2}}, {"s", "t"}};
    const auto found = lookupOrvexResearchPointer(snapshot, pointer);
    QCOMPARE(found ? QString::fromStdString(boost::json::serialize(*found)) : QString(), expected);
}

void ResearchEvidenceSnapshotTest::dates()
{
    OrvexResearchEvidenceResult item;
    item.asOfText = QStringLiteral("2026-09-30T00:00:00Z");
    // A year 1 date and the epoch are both treated as unset, although they parse as dates.
    item.publishedAt = QStringLiteral("0001-01-01T00:00:00Z");
    item.knownAt = QStringLiteral("1970-01-01T00:00:00Z");
    item.toolName = QStringLiteral("platform:get_cashflow");
    // The order of the facts is checked too. No retrieval time was set, so it is reported as not
    // recorded instead of invalid.
    const QList<OrvexResearchDateFact> expected {
        {QStringLiteral("Data as of"), QStringLiteral("2026-09-30 00:00 UTC"), true},
        {QStringLiteral("Published"), QStringLiteral("Unknown (invalid or zero timestamp)"), false},
        {QStringLiteral("Statement acceptance bound"),
            QStringLiteral("Unknown (invalid or zero timestamp)"), false},
        {QStringLiteral("Retrieved for this run"),
            QStringLiteral("Retrieval time was not recorded"), false}};
    QCOMPARE(describeOrvexResearchEvidenceDates(item), expected);
    QCOMPARE(orvexResearchFrozenLabel(item),
        QStringLiteral("Using evidence captured on an unknown date"));
    // A stated basis takes precedence: the label now quotes it, although toolName has not changed.
    item.knownAtBasis = QStringLiteral("filing accepted");
    QCOMPARE(orvexResearchKnownAtLabel(item), QStringLiteral("Known at (filing accepted)"));
}

void ResearchEvidenceSnapshotTest::sourceAddress()
{
    // The first address carries a user name before the host and the link is a number, so both are
    // skipped and source_url, the third entry, is used.
    OrvexResearchEvidenceResult item;
    // The first usable address wins; an unsafe "url" is passed over.
    item.payload = json::Object {{"url", "https://user@example.com/"}, {"link", 7},
        {"source_url", "https://example.com/10-k"}};
    QCOMPARE(orvexResearchEvidenceSourceUrl(item),
        std::optional<QString>(QStringLiteral("https://example.com/10-k")));
    item.payload = json::Object {{"url", "javascript:alert(1)"}};
    QCOMPARE(orvexResearchEvidenceSourceUrl(item), std::nullopt);
}

ORVEX_TEST_MAIN(ResearchEvidenceSnapshotTest)
#include "tst_research_evidence_snapshot.moc"
