/*
 * Runs the real stream transport against the sample backend over a local connection. Each test
 * gets a new session from init(), with the market time fixed and quotes ticking fast. Two kinds of
 * time are in play: network traffic needs the event loop and is waited for with qWaitFor, while
 * the debounce follows the hand-moved clock. The first test goes through a whole QuoteSource, the
 * second listens to the transport directly.
 */
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_source.h"
#include "app/core/task_runner.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/quote_stream_routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;

// The quote source over the client's stream against the sample backend.
class QuoteStreamTransportTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _session = std::make_unique<orvex::test::SampleSession>(_clock);
        // A Friday, 10:00 in New York, so the market is open and the source has reason to connect.
        SampleMarketClock::of(_session->backend)
            .setNow(QDateTime::fromString("2024-03-08T15:00:00Z", Qt::ISODate));
        SampleQuoteStreams::of(_session->backend).setUpdateInterval(20);
    }
    void cleanup() { _session.reset(); }

    void streamsAndChangesTheSubscriptionInPlace()
    {
        QuoteSource source(MarketStatusSource::of(*_session->api),
            std::make_unique<ApiQuoteStreamTransport>(*_session->api), [] { return 0.0; });
        auto claim = source.claim({"ALPN"});
        // "ready" and the first snapshot may come in separate reads.
        QVERIFY(QTest::qWaitFor(
            [&] { return source.status() == QuoteStreamStatus::live && source.quote("ALPN"); },
            5000));
        const SampleQuote close = *SampleUniverse::instance().quote("ALPN", QDate(2024, 3, 8));
        QCOMPARE(source.quote("ALPN")->price(), close.price);
        // Growth beyond the closing volume shows that updates keep arriving after the first
        // snapshot.
        QVERIFY(QTest::qWaitFor(
            [&] { return source.quote("ALPN")->volume() > close.volume + 2000; }, 5000));

        claim->update({"bluf", "ALPN"});
        // The 250 ms debounce runs on the manual clock; waiting in real time alone would never
        // send the update.
        _clock.advance(250ms);
        QVERIFY(QTest::qWaitFor([&] { return source.quote("BLUF").has_value(); }, 5000));
        QCOMPARE(source.status(), QuoteStreamStatus::live);
        QCOMPARE(source.failures(), 0);
        const auto opened = _session->backend.requestsTo("/api/v1/quotes/stream");
        // One stream and one update request: the symbol was added without reconnecting, in upper
        // case and in sorted order.
        QCOMPARE(opened.size(), 1u);
        QCOMPARE(opened[0].query, "symbols=ALPN");
        const auto updates
            = _session->backend.requestsTo("/api/v1/quotes/stream/{id}/subscription");
        QCOMPARE(updates.size(), 1u);
        QCOMPARE(updates[0].body, R"({"symbols":["ALPN","BLUF"]})");

        // Another account's quotes never arrive: the stream ends and counts as a drop.
        _session->api->clearSession();
        // Read without running the event loop, so the stream must end within clearSession()
        // itself; the server learns of it later.
        QCOMPARE(source.status(), QuoteStreamStatus::reconnecting);
        QCOMPARE(source.failures(), 1);
        QVERIFY(QTest::qWaitFor(
            [&] { return SampleQuoteStreams::of(_session->backend).openStreams() == 0; }, 5000));
    }

    void accountChangeEndsTheStreamWithTheGuardsMessage()
    {
        ApiQuoteStreamTransport transport(*_session->api);
        SseStream stream = transport.open({"ALPN"});
        QStringList events;
        QStringList errors;
        stream.listen({[&](const SseEvent &event) { events << event.event(); },
            [&](std::exception_ptr failure) { errors << failureText(failure); }, {}});
        QVERIFY(QTest::qWaitFor([&] { return events.contains("snapshot"); }, 5000));
        QCOMPARE(events.first(), "ready");
        _session->api->clearSession();
        QCOMPARE(errors, QStringList {"Research account changed. Reopen the session."});
    }

private:
    // Declared before the session that uses it, so it is destroyed after it.
    ManualClock _clock;
    std::unique_ptr<orvex::test::SampleSession> _session;
};

ORVEX_TEST_MAIN(QuoteStreamTransportTest)
#include "tst_quote_stream_transport.moc"
