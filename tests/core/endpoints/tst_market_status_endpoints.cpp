/*
 * Reads the market status through its wrapper while a manual clock holds the sample market at
 * chosen instants. A table covers open hours, both sides of the trading day, a weekend and
 * holidays, with the next opening and closing times for each. A last test injects a fault and
 * compares the two wrappers, one of which hides the failure while the other throws.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/market_status_endpoints.h"
#include "app/core/orvex_api.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

class MarketStatusEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every table row, so an injected fault or a cached
    // status cannot carry over into the next one.
    void init() { _session = std::make_unique<orvex::test::SampleSession>(_clock); }
    void cleanup() { _session.reset(); }

    // The sample market at fixed instants, read through the wrapper.
    void marketStatus_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("holiday");
        QTest::addColumn<QString>("nextOpen");
        QTest::addColumn<QString>("nextClose");
        QTest::addColumn<QString>("venues");
        // 15:00 UTC is 10:00 in New York at -05:00. As the market is open, the next close is the
        // same day but the next opening is Monday, by then at -04:00 because the clocks change on
        // Sunday 10 March.
        QTest::newRow("regular hours") << "2024-03-08T15:00:00Z" << true << "-"
                                       << "-"
                                       << "2024-03-11T09:30:00-04:00"
                                       << "2024-03-08T16:00:00-05:00"
                                       << "NYSE:true,NASDAQ:true";
        // 08:00 local time, before the 09:30 opening, so both times are still on the same day.
        QTest::newRow("pre-market") << "2024-03-08T13:00:00Z" << false << "pre-market"
                                    << "-"
                                    << "2024-03-08T09:30:00-05:00"
                                    << "2024-03-08T16:00:00-05:00"
                                    << "NYSE:false,NASDAQ:false";
        // 17:00 local time is past the 16:00 close, so both times move over the weekend to Monday
        // and take the new offset.
        QTest::newRow("after-hours on a Friday, across the clock change")
            << "2024-03-08T22:00:00Z" << false << "after-hours"
            << "-"
            << "2024-03-11T09:30:00-04:00"
            << "2024-03-11T16:00:00-04:00"
            << "NYSE:false,NASDAQ:false";
        QTest::newRow("weekend") << "2024-03-09T15:00:00Z" << false << "weekend"
                                 << "-"
                                 << "2024-03-11T09:30:00-04:00"
                                 << "2024-03-11T16:00:00-04:00"
                                 << "NYSE:false,NASDAQ:false";
        QTest::newRow("holiday") << "2024-11-28T15:00:00Z" << false << "holiday"
                                 << "Thanksgiving Day"
                                 << "2024-11-29T09:30:00-05:00"
                                 << "2024-11-29T16:00:00-05:00"
                                 << "NYSE:false,NASDAQ:false";
        // 25 December 2021 is a Saturday, so Friday the 24th is closed and trading resumes on
        // Monday the 27th.
        QTest::newRow("Christmas on a Saturday is observed on Friday")
            << "2021-12-24T15:00:00Z" << false << "holiday"
            << "Christmas Day"
            << "2021-12-27T09:30:00-05:00"
            << "2021-12-27T16:00:00-05:00"
            << "NYSE:false,NASDAQ:false";
    }
    void marketStatus()
    {
        QFETCH(QString, now);
        QFETCH(bool, open);
        QFETCH(QString, reason);
        QFETCH(QString, holiday);
        QFETCH(QString, nextOpen);
        QFETCH(QString, nextClose);
        QFETCH(QString, venues);
        // The clock must be set before the call, since the backend works out its answer from it.
        SampleMarketClock::of(_session->backend).setNow(QDateTime::fromString(now, Qt::ISODate));
        const MarketStatus status = await(endpoints::marketStatus(*_session->api));
        QCOMPARE(status.isOpen(), open);
        // A dash in the table stands for an absent value.
        QCOMPARE(status.closureReason().value_or("-"), reason);
        QCOMPARE(status.holidayName().value_or("-"), holiday);
        QCOMPARE(status.nextOpen().value_or("-"), nextOpen);
        QCOMPARE(status.nextClose().value_or("-"), nextClose);
        QCOMPARE(status.venueSignature(), venues);
    }

    void failureGivesTheUnknownStatus()
    {
        _session->backend.injectFault("/api/v1/market/status", Fault {});
        const MarketStatus status = await(endpoints::marketStatus(*_session->api));
        // The fallback status counts as open, so only the missing times and venues show that
        // nothing is known.
        QVERIFY(status.isOpen());
        QVERIFY(!status.nextClose() && !status.nextOpen() && !status.currentTime());
        QVERIFY(status.venues().isEmpty());
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(endpoints::fetchMarketStatus(*_session->api)));
    }

private:
    // Declared before the session, which is built with it, so it is destroyed after the session.
    ManualClock _clock;
    std::unique_ptr<orvex::test::SampleSession> _session;
};

ORVEX_TEST_MAIN(MarketStatusEndpointsTest)
#include "tst_market_status_endpoints.moc"
