/*
 * Checks the functions that turn one JSON value of a card's payload into a short date, a calendar
 * day, a day distance or a session label. Each row gives the value as JSON text; valueOf parses it
 * and pointer hands it on, with a null pointer for a missing value. Text results compare as an
 * empty string when there is none. The expected fallback days hold only when local time is New
 * York, because the instants used fall on the previous day there.
 */
#include "app/dashboard/dashboard_dates.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// A JSON value from its text; the empty text stands for a missing value.
std::optional<json::Value> valueOf(const QString &jsonText)
{
    // Empty text is not a JSON document, so it must not reach the parser.
    if (jsonText.isEmpty())
        return std::nullopt;
    return json::parse(jsonText.toStdString());
}

// The result points into the optional, so each test keeps the value in a named local that outlives
// the call.
const json::Value *pointer(const std::optional<json::Value> &value)
{
    return value ? &*value : nullptr;
}

} // namespace

class DashboardDatesTest : public QObject {
    Q_OBJECT
private slots:
    void shortDate_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: no date
        // The inner quotes are part of the JSON: with them the value is a string, without them, as
        // in the row "a number", it is a number.
        QTest::newRow("a Tuesday") << R"("2025-01-07")"
                                   << "Tue, Jan 7";
        QTest::newRow("a leap day") << R"("2024-02-29")"
                                    << "Thu, Feb 29";
        QTest::newRow("a Sunday in December") << R"("2023-12-31")"
                                              << "Sun, Dec 31";
        QTest::newRow("an impossible day") << R"("2024-02-30")"
                                           << "";
        QTest::newRow("month 13") << R"("2024-13-01")"
                                  << "";
        QTest::newRow("a date-time") << R"("2025-01-07T21:00:00Z")"
                                     << "";
        QTest::newRow("no dashes") << R"("20250107")"
                                   << "";
        // As long as 2025-01-07, so a check of the length alone would let it through.
        QTest::newRow("ten characters, another form") << R"("2025010712")"
                                                      << "";
        QTest::newRow("slashes") << R"("2025/01/07")"
                                 << "";
        QTest::newRow("a number") << "20250107"
                                  << "";
        QTest::newRow("missing") << ""
                                 << "";
    }
    void shortDate()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const std::optional<json::Value> json = valueOf(value);
        // Qualified because the slot of the same name hides the function inside this class.
        const std::optional<QString> shown = orvex::shortDate(pointer(json));
        QCOMPARE(shown.value_or(QString()), expected);
        // The same rows drive strictCalendarDay: it must give a day for exactly those values that
        // have a short date.
        QCOMPARE(strictCalendarDay(pointer(json)).has_value(), !expected.isEmpty());
    }

    void cardCalendarDate_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("occurredAt"); // empty: the card has no time
        QTest::addColumn<QDate>("expected");
        const QString lateEvening = QStringLiteral("2025-03-04T03:30:00Z"); // Mar 3 in New York
        QTest::newRow("a date") << R"("2025-01-07")" << lateEvening << QDate(2025, 1, 7);
        // 21:00 at -09:00 is 06:00 UTC on January 8, which is 01:00 on January 8 in New York.
        // Expecting January 7 shows that the day is read as written and not converted.
        QTest::newRow("a date-time keeps its written day")
            << R"("2025-01-07T21:00:00-09:00")" << lateEvening << QDate(2025, 1, 7);
        // The fallback is converted to local time: 03:30 UTC on March 4 is 22:30 on March 3 in New
        // York.
        QTest::newRow("an impossible day falls back to the card's local day")
            << R"("2024-02-30")" << lateEvening << QDate(2025, 3, 3);
        QTest::newRow("a number falls back") << "7" << lateEvening << QDate(2025, 3, 3);
        // With neither a value nor a card time, now decides, again by its local day: 01:00 UTC on
        // June 2 is 21:00 on June 1.
        QTest::newRow("nothing falls back to today") << ""
                                                     << "" << QDate(2024, 6, 1);
    }
    void cardCalendarDate()
    {
        QFETCH(QString, value);
        QFETCH(QString, occurredAt);
        QFETCH(QDate, expected);
        DashboardCard card;
        if (!occurredAt.isEmpty())
            card.occurredAt = QDateTime::fromString(occurredAt, Qt::ISODate);
        const QDateTime now(QDate(2024, 6, 2), QTime(1, 0), Qt::UTC); // June 1 in New York
        const std::optional<json::Value> json = valueOf(value);
        const QDateTime day = orvex::cardCalendarDate(pointer(json), card, now);
        // Whatever the source of the day, the result is local midnight at its start, not the
        // card's instant.
        QCOMPARE(day, QDateTime(expected, QTime(0, 0), Qt::LocalTime));
    }

    // The texts read from one payload value: the distance to a day and the session of a report.
    void dayTexts_data()
    {
        // Chooses the function under test for the row, so both share one table and one comparison.
        QTest::addColumn<bool>("session"); // false: the day distance
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("0") << false << "0"
                           << "Today";
        QTest::newRow("0.4") << false << "0.4"
                             << "Today";
        QTest::newRow("1") << false << "1"
                           << "Tomorrow";
        // Halves go up: 0.5 counts as 1, while 0.4 above counts as 0 and 1.6 below as 2.
        QTest::newRow("0.5 rounds up") << false << "0.5"
                                       << "Tomorrow";
        QTest::newRow("1.6") << false << "1.6"
                             << "In 2 days";
        // A string is accepted when it holds a number, and the spaces around it are ignored.
        QTest::newRow("numeric text") << false << R"(" 12 ")"
                                      << "In 12 days";
        QTest::newRow("-1") << false << "-1"
                            << "";
        // Rounding first would turn -0.4 into 0 and show "Today", so the sign has to be judged on
        // the unrounded value.
        QTest::newRow("-0.4 is below 0") << false << "-0.4"
                                         << "";
        QTest::newRow("a word") << false << R"("soon")"
                                << "";
        QTest::newRow("no distance") << false << ""
                                     << "";
        QTest::newRow("before") << true << R"("before_open")"
                                << "Before the open";
        QTest::newRow("after") << true << R"("after_close")"
                               << "After the close";
        QTest::newRow("during") << true << R"("during_market")"
                                << "During market hours";
        // Session names match by exact case; there is no label for a near miss.
        QTest::newRow("other case") << true << R"("AFTER_CLOSE")"
                                    << "";
        QTest::newRow("not text") << true << "true"
                                  << "";
    }
    void dayTexts()
    {
        QFETCH(bool, session);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const std::optional<json::Value> json = valueOf(value);
        const std::optional<QString> text
            = session ? earningsSessionLabel(pointer(json)) : dayDistance(pointer(json));
        QCOMPARE(text.value_or(QString()), expected);
    }
};

ORVEX_TEST_MAIN(DashboardDatesTest)
#include "tst_dashboard_dates.moc"
