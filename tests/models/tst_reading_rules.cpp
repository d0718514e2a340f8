/*
 * Checks how a single JSON value is read as a date-time or as text. Table rows hold JSON source
 * text, which the test slot wraps in a one-key document, parses with the program's own JSON reader
 * and passes to the function under test. Results are flattened to strings with "-" for no value,
 * so one text column covers success and refusal. Qt Test runs a slot such as parseDateTime() once
 * per row of the _data slot that shares its name.
 */
#include "app/models/reading_rules.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The value under "v" of a one-key document; nullptr when it is null.
class Document {
public:
    // The text is spliced in as JSON source, so a string row must bring its own quotes: 5 gives
    // {"v": 5}, a number.
    explicit Document(const QString &value)
        : _object(json::parse(("{\"v\": " + value + "}").toStdString())->as_object())
    {
    }
    const json::Value *value() const { return json::find(_object, "v"); }

private:
    // Held by value so that it outlasts the temporary parse result and lives as long as the
    // pointer from value() is in use.
    json::Object _object;
};

} // namespace

class ReadingRulesTest : public QObject {
    Q_OBJECT
private slots:
    void parseDateTime_data()
    {
        QTest::addColumn<QString>("value");
        // Written as "local" or "utc" plus the time down to milliseconds, or "-" when the text is
        // refused.
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("date and time, blank") << R"("2024-03-01 10:00:00")"
                                              << "local 2024-03-01 10:00:00.000";
        QTest::newRow("date only") << R"("2024-03-01")"
                                   << "local 2024-03-01 00:00:00.000";
        QTest::newRow("no dashes or colons") << R"("20240301T1005")"
                                             << "local 2024-03-01 10:05:00.000";
        QTest::newRow("hours only") << R"("2024-03-01T10")"
                                    << "local 2024-03-01 10:00:00.000";
        QTest::newRow("compact date") << R"("20240301")"
                                      << "local 2024-03-01 00:00:00.000";
        // Eight digits have the right shape, but 13 is no month, so the shape alone is not enough.
        QTest::newRow("compact date, no such month") << R"("20241301")"
                                                     << "-";
        QTest::newRow("colon without minutes") << R"("2024-03-01T10:")"
                                               << "-";
        QTest::newRow("point without fraction") << R"("2024-03-01T10:00:00.Z")"
                                                << "-";
        QTest::newRow("signed six-digit year") << R"("+002024-03-01")"
                                               << "local 2024-03-01 00:00:00.000";
        QTest::newRow("Z") << R"("2024-03-01T10:00:00Z")"
                           << "utc 2024-03-01 10:00:00.000";
        // Six fraction digits come back as three: .123456 gives 123 ms.
        QTest::newRow("lower z, long fraction") << R"("2024-03-01T10:00:00.123456z")"
                                                << "utc 2024-03-01 10:00:00.123";
        QTest::newRow("blank before Z") << R"("2024-03-01 10:00 Z")"
                                        << "utc 2024-03-01 10:00:00.000";
        // The offset is subtracted to reach UTC: 10:00:00.5 less 5 h 30 min is 04:30:00.500.
        QTest::newRow("comma fraction, offset") << R"("2024-03-01T10:00:00,5+05:30")"
                                                << "utc 2024-03-01 04:30:00.500";
        // A negative offset adds hours and may change the date: 22:00 plus 4 h is 02:00 on 2
        // March.
        QTest::newRow("offset without colon") << R"("2024-03-01T22:00-0400")"
                                              << "utc 2024-03-02 02:00:00.000";
        QTest::newRow("offset hours only") << R"("2024-03-01T10:00+01")"
                                           << "utc 2024-03-01 09:00:00.000";
        // A zone is accepted after a time, not straight after a date.
        QTest::newRow("zone without time") << R"("2024-03-01Z")"
                                           << "-";
        QTest::newRow("text before") << R"(" 2024-03-01")"
                                     << "-";
        QTest::newRow("text after") << R"("2024-03-01T10:00:00Z ")"
                                    << "-";
        QTest::newRow("no such day") << R"("2024-02-30")"
                                     << "-";
        QTest::newRow("no such hour") << R"("2024-03-01T24:00")"
                                      << "-";
        QTest::newRow("empty") << R"("")"
                               << "-";
        QTest::newRow("word") << R"("yesterday")"
                              << "-";
        // A value that is not text gives no result here instead of throwing.
        QTest::newRow("number") << "5"
                                << "-";
        // value() returns nullptr for this row, so the reader has to accept a null pointer.
        QTest::newRow("null") << "null"
                              << "-";
    }

    void parseDateTime()
    {
        QFETCH(QString, value);
        QFETCH(QString, dateTime);
        const Document document(value);
        const std::optional<QDateTime> parsed = orvex::parseDateTime(document.value());
        // Whatever is not UTC prints as local, so an offset text has to arrive already converted
        // to UTC to match its row.
        const QString read = !parsed ? "-"
                                     : (parsed->timeSpec() == Qt::UTC ? "utc " : "local ")
                + parsed->toString("yyyy-MM-dd HH:mm:ss.zzz");
        QCOMPARE(read, dateTime);
    }

    void textsOfValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("nonEmpty");
        QTest::addColumn<QString>("textForm");
        // The two readers differ on padding: nonEmptyString() trims it, textForm() keeps it.
        QTest::newRow("padded text") << R"(" x ")"
                                     << "x"
                                     << " x ";
        // Once trimmed nothing is left, which counts as absent, while textForm() still returns the
        // three blanks.
        QTest::newRow("blanks") << R"("   ")"
                                << "-"
                                << "   ";
        QTest::newRow("integer") << "2024"
                                 << "-"
                                 << "2024";
        // The text form keeps the difference between 2024 and 2024.0; transcript speakers given as
        // numbers rely on the same spelling.
        QTest::newRow("floating integer") << "2024.0"
                                          << "-"
                                          << "2024.0";
        QTest::newRow("fraction") << "1.5"
                                  << "-"
                                  << "1.5";
        QTest::newRow("huge") << "1e21"
                              << "-"
                              << "1e+21";
        QTest::newRow("flag") << "true"
                              << "-"
                              << "true";
        QTest::newRow("list") << "[1,\"a\"]"
                              << "-"
                              << "[1,\"a\"]";
    }

    void textsOfValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, nonEmpty);
        QFETCH(QString, textForm);
        const Document document(value);
        QCOMPARE(nonEmptyString(document.value()).value_or("-"), nonEmpty);
        // textForm() takes the value itself, not a pointer, so this table must not get a null row:
        // the dereference would be undefined.
        QCOMPARE(orvex::textForm(*document.value()), textForm);
    }
};

ORVEX_TEST_MAIN(ReadingRulesTest)
#include "tst_reading_rules.moc"
