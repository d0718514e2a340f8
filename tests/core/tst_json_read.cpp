/*
 * Checks the JSON reading helpers against small inline documents. Number cases run from data
 * tables: a row's document is parsed, the member "v" is read, and the result is compared with the
 * row. Further cases cover text, flags, lists, key aliases and the parser itself. Across them runs
 * one distinction: a lenient read gives an empty optional for an unsuitable value, while a strict
 * read throws JsonTypeError.
 */
#include "app/core/json_read.h"
#include "tests/support/test_main.h"

#include <limits>

namespace json = orvex::json;

namespace {
// The parse result is dereferenced unchecked, so the text must be valid JSON with an object at the
// top.
json::Object parseObject(const char *text)
{
    return json::parse(text)->as_object();
}
} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT
private slots:
    void number_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << R"({"v": 7})" << true << 7.0;
        QTest::newRow("double") << R"({"v": 2024.0})" << true << 2024.0;
        // Blanks around a number in text are ignored: " 42 " reads as 42.0.
        QTest::newRow("padded text") << R"({"v": " 42 "})" << true << 42.0;
        QTest::newRow("exponent text") << R"({"v": "4.2e3"})" << true << 4200.0;
        QTest::newRow("plus sign") << R"({"v": "+1.5"})" << true << 1.5;
        QTest::newRow("point first") << R"({"v": ".5"})" << true << 0.5;
        QTest::newRow("empty text") << R"({"v": ""})" << false << 0.0;
        QTest::newRow("blanks") << R"({"v": "   "})" << false << 0.0;
        // Text has to be a plain finite decimal. Commas and currency signs rule it out, and so
        // does "0x10", which strtod would read as 16.
        QTest::newRow("thousands") << R"({"v": "1,234"})" << false << 0.0;
        QTest::newRow("currency") << R"({"v": "$5"})" << false << 0.0;
        QTest::newRow("nan text") << R"({"v": "NaN"})" << false << 0.0;
        QTest::newRow("infinity text") << R"({"v": "Infinity"})" << false << 0.0;
        // The two ends of the range differ: 1e999 is too large for a double and gives no value,
        // while 1e-999 rounds to zero and still counts as present.
        QTest::newRow("overflow text") << R"({"v": "1e999"})" << false << 0.0;
        QTest::newRow("underflow text") << R"({"v": "1e-999"})" << true << 0.0;
        QTest::newRow("hex text") << R"({"v": "0x10"})" << false << 0.0;
        // Wrong JSON kinds give no value here instead of throwing.
        QTest::newRow("boolean") << R"({"v": true})" << false << 0.0;
        QTest::newRow("list") << R"({"v": [1]})" << false << 0.0;
        QTest::newRow("null") << R"({"v": null})" << false << 0.0;
        QTest::newRow("absent") << R"({})" << false << 0.0;
    }

    void number()
    {
        QFETCH(QString, document);
        QFETCH(bool, present);
        QFETCH(double, value);
        const auto read = json::number(parseObject(document.toUtf8().constData()), "v");
        QCOMPARE(read.has_value(), present);
        // An empty optional must not be dereferenced; the 0.0 in rows without a value is just a
        // filler.
        if (present)
            QCOMPARE(*read, value);
    }

    void integerClampsAndTruncates_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<qint64>("value");
        // This is 2^53 + 1, which a double cannot hold. A detour through double would return
        // 9007199254740992.
        QTest::newRow("exact 64-bit") << R"({"v": 9007199254740993})" << qint64(9007199254740993);
        // Truncation goes towards zero; rounding down would give -3.
        QTest::newRow("truncates") << R"({"v": -2.9})" << qint64(-2);
        QTest::newRow("numeric text") << R"({"v": "12.7"})" << qint64(12);
        QTest::newRow("huge") << R"({"v": 1e300})" << std::numeric_limits<qint64>::max();
        QTest::newRow("huge negative")
            << R"({"v": "-1e300"})" << std::numeric_limits<qint64>::min();
        // 2^64 - 1 fits an unsigned 64-bit integer but not qint64, so it must clamp to the maximum
        // and not wrap to -1.
        QTest::newRow("unsigned above range")
            << R"({"v": 18446744073709551615})" << std::numeric_limits<qint64>::max();
    }

    void integerClampsAndTruncates()
    {
        QFETCH(QString, document);
        QFETCH(qint64, value);
        QCOMPARE(json::integer(parseObject(document.toUtf8().constData()), "v"), value);
    }

    void textAndFlagsFailOnTheWrongType()
    {
        const auto o = parseObject(R"({"name": " Microsoft ", "count": 42, "flag": true,
                                       "flagText": "true", "rows": [1, {"a": 1}, null, {"b": 2}],
                                       "notRows": {"a": 1}, "nothing": null})");
        QCOMPARE(json::text(o, "name"), QString(" Microsoft "));
        QCOMPARE(json::trimmedText(o, "name"), QString("Microsoft"));
        // Null reads like an absent key, whereas the number under "count" is a type error.
        QCOMPARE(json::text(o, "nothing"), std::nullopt);
        QCOMPARE(json::textOr(o, "absent", "x"), QString("x"));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, json::text(o, "count"));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, json::boolean(o, "flagText"));
        QCOMPARE(json::boolean(o, "flag"), true);
        QVERIFY(json::isTrue(o, "flag"));
        QVERIFY(!json::isTrue(o, "flagText"));
        // Four elements, two of them objects: the 1 and the null are skipped without an error.
        QCOMPARE(json::objects(o, "rows").size(), std::size_t(2));
        QVERIFY(json::objects(o, "absent").empty());
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, json::objects(o, "notRows"));
        QCOMPARE(json::nonEmptyText(json::find(o, "name")), QString("Microsoft"));
        // Unlike text(), nonEmptyText() gives an empty optional for a number instead of throwing.
        QCOMPARE(json::nonEmptyText(json::find(o, "count")), std::nullopt);
    }

    void aliasesTakeTheFirstPresentKey()
    {
        const auto o = parseObject(
            R"({"change_percentage": null, "changePercent": "", "change_percent": 1.5})");
        const json::Value *v
            = json::firstPresent(o, {"change_percentage", "changePercent", "change_percent"});
        // Null does not count as present but an empty string does, so the search stops at
        // "changePercent" and never reaches 1.5.
        QVERIFY(v && v->is_string());
        QCOMPARE(json::number(v), std::nullopt); // only the first present key is converted
    }

    void keepsKeyOrderAndNumberKinds()
    {
        const json::Value v = *json::parse(R"({"z": 2024.0, "a": 2024})");
        const json::Object &o = v.as_object();
        QCOMPARE(o.begin()->key(), std::string_view("z"));
        // A whole number written with a decimal point stays a double.
        QVERIFY(o.at("z").is_double());
        QVERIFY(o.at("a").is_int64());
        QCOMPARE(json::parse("{not json"), std::nullopt);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp; without
// it the meta-object code would not be linked.
ORVEX_TEST_MAIN(JsonReadTest)
#include "tst_json_read.moc"
