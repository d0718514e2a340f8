/*
 * Checks the reading of a market status document and the two texts built from it: a summary
 * relative to a given moment, and a label for the last close in Eastern time. The moment is passed
 * in as a parameter, so no result depends on the clock. Rows without a zone in next_close do
 * depend on the local zone, which must be New York. The data slots put "-" where no label is
 * expected, and the test slots substitute the same mark for an unset optional before comparing.
 */
#include "app/models/market_status.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QTimeZone>

using namespace orvex;
using orvex::test::jsonObject;

class MarketStatusTest : public QObject {
    Q_OBJECT
private slots:
    void readsVenuesAndSignature()
    {
        const MarketStatus status = MarketStatus::fromJson(jsonObject(R"({"is_open": "true",
            "venues": [{"exchange": "NYSE", "is_open": true, "name": "New York"}, 3,
                       {"region": "US"}], "holiday_name": null})"));
        // The flag was given as the text "true", which does not open the market.
        QVERIFY(!status.isOpen());
        QVERIFY(!status.holidayName());
        // The bare 3 is skipped, while a venue with only a region is kept.
        QCOMPARE(status.venues().size(), 2);
        QCOMPARE(status.venues()[1].region(), "US");
        // Venues are joined in document order as exchange:flag; a missing exchange leaves its part
        // empty and a missing flag reads as false.
        QCOMPARE(status.venueSignature(), "NYSE:true,:false");
        QCOMPARE(MarketStatus::fromJson(jsonObject("{}")).venueSignature(), "");
    }

    void wrongTypesFailTheReading_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("next_close number") << R"({"next_close": 5})";
        QTest::newRow("holiday_name flag") << R"({"holiday_name": true})";
        QTest::newRow("venues object") << R"({"venues": {"exchange": "NYSE"}})";
        QTest::newRow("venue exchange number") << R"({"venues": [{"exchange": 1}]})";
        QTest::newRow("venue name list") << R"({"venues": [{"name": []}]})";
    }

    void wrongTypesFailTheReading()
    {
        QFETCH(QString, document);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, MarketStatus::fromJson(jsonObject(document)));
    }

    // The tests run in America/New_York; 2024-03-10 02:00 is the spring-forward change.
    void sessionTexts_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("atClose");
        // This moment equals 20:00 UTC, which the UTC rows below count from.
        const QString fri = "2024-03-08T15:00:00-05:00";
        // From 20:00Z to 22:05Z is 125 minutes, split into 2h 5m.
        QTest::newRow("closes in hours and minutes")
            << fri << R"({"is_open": true, "next_close": "2024-03-08T22:05:00Z"})"
            << "Closes in 2h 5m"
            << "-";
        // The remaining 45 minutes 59 seconds are cut to whole minutes, not rounded.
        QTest::newRow("closes in minutes")
            << fri << R"({"is_open": true, "next_close": "2024-03-08T15:45:59-05:00"})"
            << "Closes in 45m"
            << "-";
        // With 40 seconds left the market still counts as closing, shown as 0m.
        QTest::newRow("closes in seconds")
            << fri << R"({"is_open": true, "next_close": "2024-03-08T20:00:40Z"})"
            << "Closes in 0m"
            << "-";
        // A close without a zone is read as local time, so 16:00 in New York is one hour after
        // 15:00.
        QTest::newRow("local close time")
            << fri << R"({"is_open": true, "next_close": "2024-03-08 16:00"})"
            << "Closes in 1h 0m"
            << "-";
        // The clock moves from 1:30 to 3:30, but the instants are 06:30Z and 07:30Z, so only one
        // hour passes.
        QTest::newRow("elapsed time across the change")
            << "2024-03-10T01:30:00-05:00"
            << R"({"is_open": true, "next_close": "2024-03-10T03:30:00-04:00"})"
            << "Closes in 1h 0m"
            << "-";
        // The close lies a minute before the moment, so no countdown is shown. The at-close label
        // stays unset although last_close is valid, because the market is open.
        QTest::newRow("close passed")
            << fri << R"({"is_open": true, "next_close": "2024-03-08T19:59:00Z",
                   "last_close": "2024-03-07T16:00:00-05:00"})"
            << "Regular Hours"
            << "-";
        QTest::newRow("close unparsable") << fri << R"({"is_open": true, "next_close": "soon"})"
                                          << "Regular Hours"
                                          << "-";
        // The holiday name is preferred to a valid next_open. 21:00Z is 4:00 PM in winter, when
        // Eastern time is five hours behind UTC.
        QTest::newRow("holiday wins")
            << fri << R"({"holiday_name": "Founders Day", "next_open": "2024-03-11T09:30:00-04:00",
                   "last_close": "2024-03-07T21:00:00Z"})"
            << "Founders Day"
            << "At close Thu, Mar 7 · 4:00 PM ET";
        // An empty holiday name counts as none, so the opening time is used; 14:30Z is 9:30 AM on
        // the same Eastern day.
        QTest::newRow("empty holiday, opens today")
            << "2024-03-08T06:00:00-05:00"
            << R"({"holiday_name": "", "next_open": "2024-03-08T14:30:00Z"})"
            << "Opens at 9:30 AM"
            << "-";
        QTest::newRow("opens at noon") << "2024-03-08T06:00:00-05:00"
                                       << R"({"next_open": "2024-03-08T12:00:00-05:00"})"
                                       << "Opens at 12:00 PM"
                                       << "-";
        // The offset changes overnight, so 13:30Z now means 9:30 AM. The opening is only 20.5
        // hours away, yet it falls on the next calendar day.
        QTest::newRow("opens tomorrow across the change")
            << "2024-03-09T12:00:00-05:00"
            << R"({"next_open": "2024-03-10T13:30:00Z"})"
            << "Opens tomorrow 9:30 AM"
            << "-";
        // "Tomorrow" has to follow from full dates: day 31 to day 1 is one day, although the day
        // numbers fall.
        QTest::newRow("opens tomorrow across a month")
            << "2024-03-31T20:00:00-04:00"
            << R"({"next_open": "2024-04-01T09:30:00-04:00"})"
            << "Opens tomorrow 9:30 AM"
            << "-";
        QTest::newRow("opens tomorrow across a year") << "2024-12-31T18:00:00-05:00"
                                                      << R"({"next_open": "2025-01-01T14:30:00Z"})"
                                                      << "Opens tomorrow 9:30 AM"
                                                      << "-";
        // Three days ahead is past tomorrow, so the weekday is named instead.
        QTest::newRow("opens after the weekend") << "2024-03-08T17:00:00-05:00"
                                                 << R"({"next_open": "2024-03-11T09:30:00-04:00",
                   "last_close": "2024-03-08T16:00:00-05:00"})"
                                                 << "Opens Mon 9:30 AM"
                                                 << "At close Fri, Mar 8 · 4:00 PM ET";
        // 05:05Z is 12:05 AM on March 9. It is about seven hours away, but the date has changed,
        // so it is tomorrow.
        QTest::newRow("opens just after midnight") << "2024-03-08T17:00:00-05:00"
                                                   << R"({"next_open": "2024-03-09T05:05:00Z"})"
                                                   << "Opens tomorrow 12:05 AM"
                                                   << "-";
        // This last_close has no zone, so no label is made from it.
        QTest::newRow("no next open") << fri << R"({"last_close": "2024-03-08T16:00:00"})"
                                      << "After Hours"
                                      << "-";
        QTest::newRow("next open unparsable") << fri << R"({"next_open": "Monday"})"
                                              << "After Hours"
                                              << "-";
    }

    void sessionTexts()
    {
        QFETCH(QString, now);
        QFETCH(QString, document);
        QFETCH(QString, summary);
        QFETCH(QString, atClose);
        const MarketStatus status = MarketStatus::fromJson(jsonObject(document));
        // The text of the moment carries its own offset, so it names one fixed instant whatever
        // the local zone.
        QCOMPARE(status.summary(QDateTime::fromString(now, Qt::ISODate)), summary);
        QCOMPARE(status.atCloseLabel().value_or("-"), atClose);
    }

    void sessionCloseInEasternTime_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("text");
        QTest::newRow("Eastern offset") << "2024-05-03T16:00:00-04:00"
                                        << "Fri, May 3 · 4:00 PM ET";
        QTest::newRow("UTC shown as Eastern") << "2024-05-03T20:00:00Z"
                                              << "Fri, May 3 · 4:00 PM ET";
        QTest::newRow("lower-case z") << "2024-05-03T20:00:00z"
                                      << "Fri, May 3 · 4:00 PM ET";
        QTest::newRow("UTC in winter") << "2024-01-05T21:00:00Z"
                                       << "Fri, Jan 5 · 4:00 PM ET";
        // 20:00 at +05:30 is 14:30Z, which is 10:30 AM in summer, four hours behind UTC.
        QTest::newRow("offset without colon") << "2024-05-03T20:00:00+0530"
                                              << "Fri, May 3 · 10:30 AM ET";
        // This row and the next are one minute apart, on both sides of the jump from 1:59 AM to
        // 3:00 AM.
        QTest::newRow("before the change") << "2024-03-10T06:59:00Z"
                                           << "Sun, Mar 10 · 1:59 AM ET";
        QTest::newRow("after the change") << "2024-03-10T07:00:00Z"
                                          << "Sun, Mar 10 · 3:00 AM ET";
        QTest::newRow("after midnight") << "2024-05-04T04:05:00+00:00"
                                        << "Sat, May 4 · 12:05 AM ET";
        // The label needs an explicit zone and does not assume the local one, unlike next_close in
        // the countdown.
        QTest::newRow("no zone") << "2024-05-03T16:00:00"
                                 << "-";
        QTest::newRow("offset hours only") << "2024-05-03T16:00:00-04"
                                           << "-";
        // The final Z alone does not make the text a timestamp.
        QTest::newRow("unparsable") << "Friday 4pm Z"
                                    << "-";
    }

    void sessionCloseInEasternTime()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, text);
        QCOMPARE(MarketStatus::formatSessionCloseEt(timestamp).value_or("-"), text);
        // The hour shown is the Eastern hour of the instant.
        if (text != "-") {
            // The expected time is worked out a second time through Qt's own zone data;
            // upper-casing turns the trailing "z" of one row into "Z" first.
            const QDateTime eastern = QDateTime::fromString(timestamp.toUpper(), Qt::ISODate)
                                          .toTimeZone(QTimeZone("America/New_York"));
            QVERIFY(eastern.isValid());
            // Only the time part is compared here; the weekday and date are covered by the
            // comparison above.
            QVERIFY(text.endsWith(eastern.toString(" · h:mm AP ET")));
        }
    }
};

ORVEX_TEST_MAIN(MarketStatusTest)
#include "tst_market_status.moc"
