/*
 * Checks how loosely typed evidence JSON turns into text and widgets. The first tests call the
 * functions that format a value, label a key, pick a shape and word the provenance line; the last
 * two build a whole GenericEvidenceView and look up its parts by object name. Those names join a
 * part and a JSON key, so renaming either breaks the lookups and not the compile. No state is
 * shared between the tests.
 */
#include "app/panels/widgets/generic_evidence_format.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/ui/compact_table.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "tests/support/test_main.h"

#include <QLabel>

using namespace orvex;

// QFETCH reads a column back by its exact type, so the enum has to be known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(GenericFormat)

namespace {

boost::json::object evidenceOf(const QString &json)
{
    return boost::json::parse(json.toStdString()).as_object();
}

// Records of `count` rows under "events".
boost::json::object eventRecords(int count)
{
    boost::json::array rows;
    for (int index = 0; index < count; ++index)
        rows.push_back({{"date", "2024-01-02"}, {"price_change", 0.0125}});
    return {{"kind", "event_study"}, {"events", std::move(rows)}};
}

} // namespace

class GenericEvidenceTest : public QObject {
    Q_OBJECT
private slots:
    void valuesAreFormatted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<GenericFormat>("format");
        QTest::addColumn<QString>("text");
        using F = GenericFormat;
        QTest::newRow("number 2.5") << "2.5" << F::number << "2.5";
        QTest::newRow("number 3") << "3" << F::number << "3";
        QTest::newRow("number 10.05") << "10.05" << F::number << "10.05";
        QTest::newRow("number 100") << "100" << F::number << "100";
        // Percent takes a fraction: 0.1234 times 100 is 12.34, shown with one decimal as 12.3%.
        // The next row is already in points and is just rounded.
        QTest::newRow("percent") << "0.1234" << F::percent << "12.3%";
        QTest::newRow("percent points") << "12.34" << F::percentPoints << "12.3%";
        QTest::newRow("multiple") << "12.34" << F::multiple << "12.3×";
        // Currency shortens large amounts, 1234567 to 1.23M, and drops the decimals of small ones,
        // 512.4 to 512.
        QTest::newRow("currency millions") << "1234567" << F::currency << "1.23M";
        QTest::newRow("currency small") << "512.4" << F::currency << "512";
        QTest::newRow("integer") << "1234567.4" << F::integer << "1,234,567";
        QTest::newRow("text number") << "0.25" << F::text << "0.25";
        QTest::newRow("date text passes") << "\"2024-01-02\"" << F::date << "2024-01-02";
        QTest::newRow("text in a number format") << "\"n/a\"" << F::percent << "n/a";
        QTest::newRow("missing") << "null" << F::currency << "—";
    }
    void valuesAreFormatted()
    {
        QFETCH(QString, value);
        QFETCH(GenericFormat, format);
        QFETCH(QString, text);
        const boost::json::value parsed = boost::json::parse(value.toStdString());
        QCOMPARE(formatGenericValue(&parsed, format), text);
        // A null pointer is tested apart from the row with null, where the pointer is good and the
        // JSON value is null; both give the dash.
        QCOMPARE(formatGenericValue(nullptr, format), "—");
    }

    void keysAreHumanizedAndLabelled()
    {
        QCOMPARE(humanizeKey("ocfToNetIncome"), "Ocf to net income");
        QCOMPARE(humanizeKey("days__sales-outstanding.ttm"), "Days sales outstanding ttm");
        // Nothing but separators would leave an empty label, so the key itself is returned.
        QCOMPARE(humanizeKey("___"), "___");
        QCOMPARE(genericField("earnings_quality", "ocf_net_income"),
            (GenericField {"Ocf net income", GenericFormat::multiple}));
        // The same key pe is P/E here and plain Pe for buybacks below: the kind decides whether a
        // shared entry applies or the fallback of humanized key and text format.
        QCOMPARE(genericField("earnings_quality", "pe"),
            (GenericField {"P/E", GenericFormat::multiple}));
        // Buybacks hold no shared entries.
        QCOMPARE(genericField("share_buybacks", "pe"), (GenericField {"Pe", GenericFormat::text}));
        QCOMPARE(genericField("stock_section:overview", "cash_and_equivalents"),
            (GenericField {"Cash & equivalents", GenericFormat::currency}));
        QCOMPARE(genericField("some_new_kind", "ocfToNetIncome"),
            (GenericField {"Ocf to net income", GenericFormat::text}));
    }

    void valuesTakeTheirShape_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("shape");
        // The outer quotes belong to the JSON and don't count, so these strings sit on each side
        // of the limit of 160 characters.
        const QString text160 = u'"' + QString(160, u'x') + u'"';
        const QString text161 = u'"' + QString(161, u'x') + u'"';
        QTest::newRow("160 characters") << text160 << 0 << int(EvidenceShape::row);
        QTest::newRow("161 characters") << text161 << 0 << int(EvidenceShape::markdown);
        // The C++ escape leaves a backslash and an n for the JSON parser, which turns them into a
        // real line break; that alone makes short text markdown.
        QTest::newRow("a line break") << "\"a\\nb\"" << 0 << int(EvidenceShape::markdown);
        // This text takes 320 bytes in UTF-8, the form it has in the parsed value, so a length
        // taken in bytes would wrongly give markdown.
        QTest::newRow("160 letters of two bytes")
            << u'"' + QString(160, QChar(0xe9)) + u'"' << 0 << int(EvidenceShape::row);
        QTest::newRow("empty records") << "[{}, {}, {}]" << 0 << int(EvidenceShape::emptyRecords);
        // One filled record is enough for a table, and one item that is no object makes the whole
        // array a plain list. An empty array is a list as well, since it holds no records to
        // count.
        QTest::newRow("records") << "[{\"a\": 1}, {}]" << 0 << int(EvidenceShape::records);
        QTest::newRow("mixed list") << "[{\"a\": 1}, 2]" << 0 << int(EvidenceShape::list);
        QTest::newRow("empty list") << "[]" << 0 << int(EvidenceShape::list);
        // Depth 6 is the last at which an object is still drawn as a group.
        QTest::newRow("group") << "{\"a\": 1}" << 6 << int(EvidenceShape::group);
        QTest::newRow("too deep") << "{\"a\": 1}" << 7 << int(EvidenceShape::deep);
    }
    void valuesTakeTheirShape()
    {
        QFETCH(QString, value);
        QFETCH(int, depth);
        QFETCH(int, shape);
        QCOMPARE(int(evidenceShape(boost::json::parse(value.toStdString()), depth)), shape);
    }

    void provenanceNamesKindDateAndStatus()
    {
        QCOMPARE(provenanceText({}), "Evidence type unspecified");
        // The kind keeps its spelling, while the status is humanized from needs_review to Needs
        // review.
        QCOMPARE(
            provenanceText(evidenceOf(
                R"({"evidence_kind": "beat_miss", "as_of": "2024-01-02", "status": "needs_review"})")),
            "beat_miss · As of 2024-01-02 · Needs review");
        QCOMPARE(provenanceText(evidenceOf(R"({"kind": "Fact", "evidence_kind": "x"})")), "Fact");
    }

    void recordTablesShowFiftyRows_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("countLine");
        // Fifty rows fill the table exactly, so no count line is due; the 51st row is left out and
        // brings the line.
        QTest::newRow("50") << 50 << false;
        QTest::newRow("51") << 51 << true;
    }
    void recordTablesShowFiftyRows()
    {
        QFETCH(int, records);
        QFETCH(bool, countLine);
        ManualClock clock;
        GenericEvidenceView view("event_study", eventRecords(records), clock);
        QVERIFY(view.findChild<CompactTable *>("evidence-table-events"));
        auto *more = view.findChild<StyledText *>("evidence-more-events");
        QCOMPARE(more != nullptr, countLine);
        if (more)
            QCOMPARE(more->text(), "Showing 50 of 51 rows.");
    }

    void viewDrawsEachShapeInKeyOrder()
    {
        ManualClock clock;
        // The 161 letters put in for %1 exceed the row limit by one, which makes the thesis
        // markdown.
        GenericEvidenceView view("catalyst_timeline",
            evidenceOf(QStringLiteral(R"({"status": "ok", "events": [{}, {}, {}],
                "thesis": "%1", "ratios": {"pe": 12.34, "beta": 1.1}, "notes": ["one", "two"]})")
                           .arg(QString(161, u'x'))),
            clock);
        QCOMPARE(view.findChild<StyledText *>("evidence-empty-events")->text(),
            "Events: 3 empty records");
        QVERIFY(view.findChild<ResearchMarkdown *>("evidence-markdown-thesis"));
        QCOMPARE(view.findChild<QLabel *>("evidence-value-pe")->text(), "12.3×");
        QCOMPARE(view.findChild<StyledText *>("evidence-notes")->text(), "Notes: one; two");
        QVERIFY(!view.findChild<QWidget *>("evidence-row-status"));
        // The answer's key order: the empty records come before the group.
        const QList<QWidget *> parts = view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Children are listed in the order they were added, so a position in the list stands for
        // the place in the drawing order.
        const auto indexOf = [&parts](const QString &name) {
            return std::ranges::find_if(parts, [&name](QWidget *part) {
                return part->objectName() == name;
            }) - parts.begin();
        };
        QVERIFY(indexOf("evidence-empty-events") < indexOf("evidence-section-ratios"));
    }
};

ORVEX_TEST_MAIN(GenericEvidenceTest)
#include "tst_generic_evidence.moc"
