/*
 * Feeds small JSON documents to the research readers and checks what comes back for good, odd,
 * mistyped and absent values. The table tests work in pairs: a slot ending in _data fills rows,
 * and Qt Test runs the slot of the same name once per row. That slot parses the row's text, takes
 * the value under "v" and compares the reader's result with the row. Input that cannot be read
 * gives an empty result or the caller's fallback, not an error.
 */
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_integer_view.h"
#include "app/research/orvex_research_json.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;
using orvex::test::jsonValue;

namespace {

// Built in UTC explicitly, so the expected instant does not depend on the zone of the test
// process.
QDateTime utcMinute(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// The value under "v" of a one-key document; nullptr for null, as a missing key reads.
const json::Value *valueOf(const json::Object &document)
{
    return research::at(document, "v");
}

} // namespace

class ResearchReadersTest : public QObject {
    Q_OBJECT
private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        QTest::newRow("integer") << R"({"v": 42})" << std::optional<qint64>(42);
        // Truncation is toward zero: -2.9 gives -2, where rounding down would give -3.
        QTest::newRow("fraction truncates") << R"({"v": -2.9})" << std::optional<qint64>(-2);
        // Blanks around the digits and a single leading plus are accepted in text, while the "two
        // signs" row shows that a second sign is not.
        QTest::newRow("text with blanks and sign")
            << R"({"v": "  +17 "})" << std::optional<qint64>(17);
        QTest::newRow("negative text") << R"({"v": "-5"})" << std::optional<qint64>(-5);
        QTest::newRow("fraction text") << R"({"v": "1.5"})" << none;
        QTest::newRow("two signs") << R"({"v": "+-1"})" << none;
        QTest::newRow("word") << R"({"v": "many"})" << none;
        // This is one more than the largest qint64. As text it is refused, whereas the oversized
        // JSON number in the next row is clamped to the maximum.
        QTest::newRow("past 64 bits as text") << R"({"v": "9223372036854775808"})" << none;
        QTest::newRow("past 64 bits as number")
            << R"({"v": 1e30})" << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("boolean") << R"({"v": true})" << none;
        QTest::newRow("null") << R"({"v": null})" << none;
        QTest::newRow("list") << R"({"v": [1]})" << none;
    }

    void integers()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<qint64>, expected);
        const json::Object document = jsonObject(json);
        QCOMPARE(research::asNullableInt(valueOf(document)), expected);
        // No row expects -1 as a real reading, so a -1 here can be told apart as the fallback. The
        // same row thus covers both the nullable and the plain reader.
        QCOMPARE(research::asInt(valueOf(document), -1), expected.value_or(-1));
    }

    void doublesTakeOnlyNumbers()
    {
        const json::Object document = jsonObject(R"({"n": 3, "f": 0.25, "t": "0.25"})");
        QCOMPARE(research::asNullableDouble(research::at(document, "n")), 3.0);
        QCOMPARE(research::asNullableDouble(research::at(document, "f")), 0.25);
        // Numeric text is refused here, unlike in the integer reader, which takes "-5" as -5.
        QVERIFY(!research::asNullableDouble(research::at(document, "t")));
    }

    void times_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QDateTime>("required");
        // The two time readers differ on bad input: the required one gives the epoch, the nullable
        // one gives nothing. This column says when the second case holds.
        QTest::addColumn<bool>("nullableIsNone");
        const QDateTime epoch = research::epochUtc();
        // The test process runs in New York: a time without a zone must not move by its offset.
        QTest::newRow("no zone is UTC")
            << R"({"v": "2024-03-01T12:30:00"})" << utcMinute(2024, 3, 1, 12, 30) << false;
        QTest::newRow("Z") << R"({"v": "2024-03-01T12:30:00Z"})" << utcMinute(2024, 3, 1, 12, 30)
                           << false;
        // 12:30 at two hours ahead of UTC is 10:30 UTC.
        QTest::newRow("offset converts")
            << R"({"v": "2024-03-01T12:30:00+02:00"})" << utcMinute(2024, 3, 1, 10, 30) << false;
        QTest::newRow("unreadable") << R"({"v": "soon"})" << epoch << true;
        QTest::newRow("empty") << R"({"v": ""})" << epoch << true;
        // A bare number is not taken as a timestamp; it reads like unreadable text.
        QTest::newRow("number") << R"({"v": 1709296200})" << epoch << true;
        QTest::newRow("missing") << R"({})" << epoch << true;
    }

    void times()
    {
        QFETCH(QString, json);
        QFETCH(QDateTime, required);
        QFETCH(bool, nullableIsNone);
        const json::Object document = jsonObject(json);
        const QDateTime read = research::asUtcTime(valueOf(document));
        QCOMPARE(read, required);
        // QDateTime equality compares instants, so a local time could pass the check above. The
        // time spec has to be checked separately.
        QCOMPARE(read.timeSpec(), Qt::UTC);
        QCOMPARE(!research::asNullableUtcTime(valueOf(document)).has_value(), nullableIsNone);
    }

    void lists()
    {
        const json::Object document = jsonObject(R"({"l": ["a", 1, null, "b"], "o": {"k": 1}})");
        // The number and the null are skipped and the remaining strings keep their order, so
        // positions in the result need not match those in the document.
        QCOMPARE(research::asStringList(research::at(document, "l")), QStringList({"a", "b"}));
        QVERIFY(research::asStringList(research::at(document, "o")).isEmpty());
        // The plain list reader drops nothing: the same four entries that gave two strings above
        // still count as four.
        QCOMPARE(research::asList(research::at(document, "l")).size(), 4u);
        QVERIFY(research::asList(research::at(document, "o")).empty());
        // Comparing addresses shows that the reader returns a reference into the document and not
        // a copy, so the result must not outlive the document.
        QCOMPARE(&research::asObject(research::at(document, "o")),
            &research::at(document, "o")->get_object());
        QVERIFY(research::asObject(research::at(document, "l")).empty());
    }

    void wireMapping()
    {
        // The spelling with two l's is an alias for the canceled value of run and stage statuses.
        // The error category below does not share it and reads as unknown.
        QCOMPARE(research::fromWire<OrvexResearchRunStatus>("cancelled"),
            OrvexResearchRunStatus::canceled);
        QCOMPARE(research::fromWire<OrvexResearchStageStatus>("cancelled"),
            OrvexResearchStageStatus::canceled);
        // Matching is exact: a capital letter, or the leading blank tested below, is enough to
        // give unknown.
        QCOMPARE(research::fromWire<OrvexResearchRunStatus>("Cancelled"),
            OrvexResearchRunStatus::unknown);
        QCOMPARE(research::fromWire<OrvexResearchErrorCategory>("cancelled"),
            OrvexResearchErrorCategory::unknown);
        QCOMPARE(research::fromWire<OrvexResearchRunStatus>(" running"),
            OrvexResearchRunStatus::unknown);
        QCOMPARE(
            research::fromWire<OrvexResearchRunStatus>("unknown"), OrvexResearchRunStatus::unknown);
        QCOMPARE(research::fromWire<OrvexResearchRunStatus>(""), OrvexResearchRunStatus::unknown);
        QCOMPARE(research::fromWire<OrvexResearchFallbackPolicy>(u"preset_fallbacks"),
            OrvexResearchFallbackPolicy::presetFallbacks);
        QCOMPARE(research::fromWire<OrvexResearchNodeKey>("analyst.news_catalysts"),
            OrvexResearchNodeKey::analystNewsCatalysts);
        QCOMPARE(research::wireName(OrvexResearchRoleId::technicalMarket), "technical_market");
        QCOMPARE(research::wireName(OrvexResearchRoleId::unknown), "unknown");
        QVERIFY(isAnalyst(OrvexResearchRoleId::technicalMarket));
        QVERIFY(!isAnalyst(OrvexResearchRoleId::bullResearcher));
        // An unrecognised role does not count as an analyst.
        QVERIFY(!isAnalyst(OrvexResearchRoleId::unknown));
    }

    void integerViews_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<qint64>>("value");
        QTest::addColumn<QString>("exact");
        // What saturated() gives with a fallback of -3. A number too large for 64 bits clamps to
        // the limit on its side; other input without a value gives the fallback.
        QTest::addColumn<qint64>("saturated");
        const std::optional<qint64> none;
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("number") << R"({"v": 7})" << std::optional<qint64>(7) << "7" << qint64(7);
        // Thirty digits do not fit in 64 bits, so value is empty, exact keeps the digits as sent
        // and saturated() gives the maximum.
        QTest::newRow("30 digits") << R"({"v": "123456789012345678901234567890"})" << none
                                   << "123456789012345678901234567890" << max;
        QTest::newRow("negative 30 digits")
            << R"({"v": "-123456789012345678901234567890"})" << none
            << "-123456789012345678901234567890" << std::numeric_limits<qint64>::min();
        QTest::newRow("object") << R"({"v": {"value": 5, "exact": "5"}})"
                                << std::optional<qint64>(5) << "5" << qint64(5);
        QTest::newRow("tokens alias") << R"({"v": {"tokens": 9, "exact_tokens": "9"}})"
                                      << std::optional<qint64>(9) << "9" << qint64(9);
        // An object's exact text is not parsed into value, so saturated() gives -3 here and not
        // 12.
        QTest::newRow("object exact only")
            << R"({"v": {"exact": "12"}})" << none << "12" << qint64(-3);
        // Only the parsed value ignores the blanks; exact keeps the text as it came.
        QTest::newRow("text kept untrimmed")
            << R"({"v": " 8 "})" << std::optional<qint64>(8) << " 8 " << qint64(8);
        // An absent number has "0" as its exact text, so look at value, not exact, to tell a
        // missing number from a real zero.
        QTest::newRow("absent takes the fallback") << R"({})" << none << "0" << qint64(-3);
        QTest::newRow("word") << R"({"v": "many"})" << none << "many" << qint64(-3);
    }

    void integerViews()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<qint64>, value);
        QFETCH(QString, exact);
        QFETCH(qint64, saturated);
        const json::Object document = jsonObject(json);
        const OrvexResearchIntegerView view
            = OrvexResearchIntegerView::fromDynamic(valueOf(document));
        QCOMPARE(view.value, value);
        QCOMPARE(view.exact, exact);
        QCOMPARE(view.saturated(-3), saturated);
    }

    void integerViewEncodes()
    {
        QCOMPARE(boost::json::serialize(OrvexResearchIntegerView::of(4).toJson()),
            R"({"value":4,"exact":"4"})");
        // A view without a value writes null but still carries its text, so a number beyond 64
        // bits is not lost when encoded. The comparison is on serialized text, so key order counts
        // too.
        QCOMPARE(boost::json::serialize(OrvexResearchIntegerView {std::nullopt, "1e40"}.toJson()),
            R"({"value":null,"exact":"1e40"})");
    }
};

// The test class is declared in a .cpp file, so the generated moc source has to be included below
// it; without that the Q_OBJECT members would have no definitions.
ORVEX_TEST_MAIN(ResearchReadersTest)
#include "tst_research_readers.moc"
