/*
 * Checks how executives are read from JSON, with their field aliases, fallbacks and type rules.
 * Each executive row goes through KeyExecutive::fromJson, and describe flattens the result into
 * ten bar-separated fields to compare with the row. The section test covers the list around them,
 * where entries without a usable name are dropped. For optional fields a dash means absent and an
 * empty field means present but empty.
 */
#include "app/models/decimal_text.h"
#include "app/models/key_executives.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// name|title|slug|bio?|pay|currency|yearBorn|age in 2025|summary|markdown
QString describe(const KeyExecutive &executive)
{
    // decay strips the const reference from the type so that the text case is recognised. The
    // choice must be made at compile time, because QString::number does not compile for a QString.
    const auto orDash = [](const auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<QString>>)
            return value.value_or("-");
        else
            return value ? QString::number(*value) : QString("-");
    };
    // The age is asked for a fixed day, so the expected figures do not change as time passes: 2025
    // - 1961 = 64.
    return QStringList {executive.name(), executive.title(), executive.slug(),
        executive.hasBio() ? "bio" : "-", executive.pay() ? shortestNumber(*executive.pay()) : "-",
        executive.currency(), orDash(executive.yearBorn()),
        orDash(executive.age(QDate(2025, 6, 1))), orDash(executive.bioSummary()),
        orDash(executive.bioMarkdown())}
        .join(u'|');
}

} // namespace

class KeyExecutivesTest : public QObject {
    Q_OBJECT
private slots:
    void executive_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("executive");
        QTest::newRow("aliases, trimmed")
            << R"({"exec_name": " Jane Doe ", "title": " CEO ", "exec_slug": " jane ",
                   "compensation": "1.5e6", "currency": "eur", "year_born": 1961,
                   "summary": "Leads."})"
            << "Jane Doe|CEO|jane|-|1500000|EUR|1961|64|Leads.|-";
        // The first alias present decides, even when its value is unusable: pay is n/a, so salary
        // 5 is not tried. The currency is upper-cased but keeps its trailing space.
        QTest::newRow("first aliases win")
            << R"({"name": "A", "exec_name": "B", "pay": "n/a", "salary": 5,
                   "currency_pay": "usd ", "currency": "EUR", "bio_summary": "s", "summary": "t"})"
            << "A|||-|-|USD |-|-|s|-";
        QTest::newRow("present empty currency stays empty")
            << R"({"name": "A", "currency_pay": ""})"
            << "A|||-|-||-|-|-|-";
        QTest::newRow("year as text") << R"({"name": "A", "year_born": " 1961 "})"
                                      << "A|||-|-|USD|1961|64|-|-";
        QTest::newRow("year 1900 has no age") << R"({"name": "A", "year_born": 1900})"
                                              << "A|||-|-|USD|1900|-|-|-";
        // A fractional number is cut to 1961, but the same figure as text, in the next row, gives
        // no year at all.
        QTest::newRow("fractional year truncated") << R"({"name": "A", "year_born": 1961.7})"
                                                   << "A|||-|-|USD|1961|64|-|-";
        QTest::newRow("fractional year text") << R"({"name": "A", "year_born": "1961.7"})"
                                              << "A|||-|-|USD|-|-|-|-";
        // The year is clamped to the largest qint64. 2025 minus that still fits in the type, so
        // the age is hugely negative but does not overflow.
        QTest::newRow("huge year clamps")
            << R"({"name": "A", "year_born": 1e300})"
            << "A|||-|-|USD|9223372036854775807|-9223372036854773782|-|-";
        // The presence of bio text, even empty, outweighs has_bio being false, and the markdown is
        // then empty, not absent.
        QTest::newRow("empty bio counts") << R"({"name": "A", "has_bio": false, "bio": ""})"
                                          << "A|||bio|-|USD|-|-|-|";
        // A bio that is not text gives no markdown and does not fail, whereas a bio_markdown of
        // the wrong type does.
        QTest::newRow("bio markdown first, bio not text")
            << R"({"name": "A", "has_bio": "true", "bio": 5})"
            << "A|||bio|-|USD|-|-|-|-";
        QTest::newRow("markdown over bio")
            << R"({"name": "A", "bio": "b", "bio_markdown": "**m**"})"
            << "A|||bio|-|USD|-|-|-|**m**";
        QTest::newRow("flag alone") << R"({"name": "A", "has_bio": true, "gender": "f"})"
                                    << "A|||bio|-|USD|-|-|-|-";
    }

    void executive()
    {
        QFETCH(QString, document);
        QFETCH(QString, executive);
        QCOMPARE(describe(KeyExecutive::fromJson(jsonObject(document))), executive);
    }

    void section()
    {
        const KeyExecutivesData data = KeyExecutivesData::fromJson(jsonObject(R"({
            "symbol": "A", "status": "ready", "source_timestamp": "2025-01-01",
            "data": {"executives": [{"exec_name": "Jane Doe"}, "x", {"title": "No Name"},
                                    {"name": "  "}, {"name": "John Roe"}]}})"));
        // The string, the entry without a name and the blank name are dropped, so 2 of 5 are left.
        QCOMPARE(data.executives().size(), 2);
        QCOMPARE(data.executives()[1].name(), "John Roe");
        QCOMPARE(data.asOf(), "2025-01-01");
    }

    void wrongTypesFailTheReading_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("symbol number") << R"({"symbol": 1})";
        QTest::newRow("status list") << R"({"status": []})";
        QTest::newRow("executives text") << R"({"executives": "none"})";
        QTest::newRow("gender number") << R"({"executives": [{"name": "A", "gender": 1}]})";
        QTest::newRow("bio_markdown flag")
            << R"({"executives": [{"name": "A", "bio_markdown": true}]})";
        QTest::newRow("currency number") << R"({"executives": [{"name": "A", "currency": 1}]})";
        // Fields are checked before nameless entries are dropped, so a bad title still fails the
        // reading.
        QTest::newRow("dropped row still checked") << R"({"executives": [{"title": 1}]})";
    }

    void wrongTypesFailTheReading()
    {
        QFETCH(QString, document);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, KeyExecutivesData::fromJson(jsonObject(document)));
    }
};

ORVEX_TEST_MAIN(KeyExecutivesTest)
#include "tst_key_executives.moc"
