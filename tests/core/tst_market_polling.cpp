/*
 * Covers the shared market status, the choice of polling interval and the poller that combines
 * them. The Market helper feeds a MarketStatusSource from a scripted fetch and a manual clock, so
 * timers fire when a test advances time. The source fetches for its holders and signals changes;
 * the poller holds the source while running and switches between its open and closed intervals as
 * the status changes. The tests count fetches, signals and ticks to show when each of these
 * happens.
 */
#include "app/core/market_aware_poller.h"
#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace std::chrono_literals;

// Lets the type travel through QVariant, which test data columns need; it has to come before
// addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The overall flag and the venue flags are independent: venueOpen names the one venue marked open,
// even when open is false. Tests can thus change one and leave the other.
MarketStatus status(bool open, const QString &nextClose = "2024-01-02T21:00:00Z",
    const QString &currentTime = {}, const QString &venueOpen = "NYSE")
{
    QList<MarketVenue> venues;
    for (const QString &exchange : {QStringLiteral("NYSE"), QStringLiteral("NASDAQ")})
        venues << MarketVenue({.exchange = exchange, .isOpen = exchange == venueOpen});
    return MarketStatus({.isOpen = open,
        .currentTime = currentTime,
        .nextClose = nextClose,
        .nextOpen = "2024-01-03T14:30:00Z",
        .venues = venues});
}

// A market source whose fetch answers with `next` (or fails while it is empty), either at once
// or, while `hold` is set, when the test completes `pending`.
struct Market {
    ManualClock clock;
    // An empty optional makes the fetch throw, as if the network were down.
    std::optional<MarketStatus> next = status(true);
    bool hold = false;
    SharedResult<> pending;
    int fetches = 0;
    // Declared last, so it is built after the clock it uses and destroyed before it. The fetch
    // captures this, so a Market must stay where it was created.
    MarketStatusSource source {[this]() { return fetch(); }, clock};

    QCoro::Task<MarketStatus> fetch()
    {
        ++fetches;
        if (hold) {
            // Copies share one completion, so setDone() on pending wakes this wait, while the
            // local copy keeps it valid in the coroutine frame.
            SharedResult<> wait = pending;
            co_await wait;
        }
        // Checked after the wait, so a held fetch returns whatever next contains when it is
        // released.
        if (!next)
            throw std::runtime_error("offline");
        co_return *next;
    }
    // With hold unset the fetch finishes inside refresh(), so the new status is in effect on
    // return.
    void answer(std::optional<MarketStatus> status)
    {
        next = std::move(status);
        source.refresh();
    }
};

} // namespace

class MarketPollingTest : public QObject {
    Q_OBJECT
private slots:
    void holdersShareOneRefreshTimer()
    {
        Market market;
        market.source.retain();
        market.source.retain();
        // The first retain fetched and got a status at once, so the second had no need to.
        QCOMPARE(market.fetches, 1);
        market.clock.advance(15s);
        // Two holders, but one fetch per 15 s.
        QCOMPARE(market.fetches, 2);
        market.source.release();
        market.clock.advance(15s);
        QCOMPARE(market.fetches, 3);
        market.source.release();
        // One release more than there were retains: the holder count must stop at zero and not go
        // negative.
        market.source.release();
        QCOMPARE(market.source.holders(), 0);
        market.clock.advance(60s);
        QCOMPARE(market.fetches, 3);
        // The last status outlives its holders.
        QVERIFY(market.source.status());
    }

    void retainFetchesOnlyWhileNothingIsKnown()
    {
        Market market;
        market.next.reset();
        market.source.retain();
        market.source.retain(); // still unknown: fetches again
        QCOMPARE(market.fetches, 2);
        market.next = status(true);
        market.source.refresh();
        market.source.retain();
        // The third fetch is the explicit refresh. The retain after it adds none, because a status
        // is now known.
        QCOMPARE(market.fetches, 3);
    }

    void refreshesInFlightShareOneFetch()
    {
        Market market;
        market.hold = true;
        SharedResult<> first = market.source.refresh();
        SharedResult<> second = market.source.refresh();
        QCOMPARE(market.fetches, 1);
        QVERIFY(!first.isDone());
        market.pending.setDone();
        // One completion finishes both results, and a later refresh starts a new fetch.
        QVERIFY(first.isDone() && second.isDone());
        QVERIFY(market.source.status());
        market.hold = false;
        market.source.refresh();
        QCOMPARE(market.fetches, 2);
    }

    // Listeners hear only what the screens would show differently.
    void notifiesOnVisibleChangesOnly()
    {
        Market market;
        QSignalSpy changed(&market.source, &MarketStatusSource::changed);
        market.answer(status(true));
        QCOMPARE(changed.size(), 1);
        // Only the current time differs from the previous status, so no signal is sent.
        market.answer(status(true, "2024-01-02T21:00:00Z", "2024-01-02T15:00:05Z"));
        market.clock.advance(2min); // the countdown moves on, the close does not
        market.answer(status(true));
        QCOMPARE(changed.size(), 1);
        market.answer(std::nullopt); // a failed fetch keeps the last good status
        QCOMPARE(changed.size(), 1);
        QCOMPARE(market.source.marketOpen(), true);
        // The market is still open, but a different venue is, and that counts as a visible change.
        market.answer(status(true, "2024-01-02T21:00:00Z", {}, "NASDAQ"));
        QCOMPARE(changed.size(), 2);
        market.answer(status(true, "2024-01-02T22:00:00Z", {}, "NASDAQ"));
        QCOMPARE(changed.size(), 3);
        market.answer(status(false));
        QCOMPARE(changed.size(), 4);
        QCOMPARE(market.source.marketOpen(), false);
    }

    void pollInterval_data()
    {
        QTest::addColumn<int>("openSeconds");
        QTest::addColumn<int>("closedSeconds");
        QTest::addColumn<std::optional<bool>>("marketOpen");
        QTest::addColumn<int>("expected");
        QTest::newRow("closed") << 1 << 60 << std::optional<bool>(false) << 60;
        QTest::newRow("open") << 1 << 60 << std::optional<bool>(true) << 1;
        QTest::newRow("unknown counts as open") << 30 << 120 << std::optional<bool>() << 30;
        // A closed market is never polled faster than an open one: with 60 s open and 10 s closed
        // the result is 60 s.
        QTest::newRow("closed shorter than open") << 60 << 10 << std::optional<bool>(false) << 60;
    }
    void pollInterval()
    {
        QFETCH(int, openSeconds);
        QFETCH(int, closedSeconds);
        QFETCH(std::optional<bool>, marketOpen);
        QFETCH(int, expected);
        // The closed interval comes first and the open one last, the reverse of the column order.
        QCOMPARE(marketPollInterval(
                     Millis(closedSeconds * 1000), marketOpen, Millis(openSeconds * 1000)),
            Millis(expected * 1000));
    }

    // Closed: every 60 s; the market opens: a tick at once, then every second; it closes again:
    // 60 s without an extra tick.
    void pollerFollowsTheMarket()
    {
        Market market;
        market.next = status(false);
        int ticks = 0;
        MarketAwarePoller poller(
            market.source, [&] { ++ticks; }, 1s, 60s);
        poller.start();
        // Starting does not tick by itself; the first tick comes after a full interval.
        QCOMPARE(ticks, 0);
        QCOMPARE(poller.interval(), 60s);
        market.clock.advance(59s);
        QCOMPARE(ticks, 0);
        market.clock.advance(1s);
        QCOMPARE(ticks, 1);

        market.answer(status(true));
        // The opening gives tick 2 at once, and the three seconds that follow bring the count to
        // 5.
        QCOMPARE(ticks, 2);
        market.clock.advance(3s);
        QCOMPARE(ticks, 5);

        market.answer(status(false));
        QCOMPARE(ticks, 5);
        market.clock.advance(59s);
        QCOMPARE(ticks, 5);
        market.clock.advance(1s);
        QCOMPARE(ticks, 6);

        poller.stop();
        // Stopping gives up the hold on the source, so a market that opens afterwards causes no
        // tick.
        QCOMPARE(market.source.holders(), 0);
        market.answer(status(true));
        market.clock.advance(120s);
        QCOMPARE(ticks, 6);
    }

    void configureRestartsOnlyARunningPoller()
    {
        Market market;
        int ticks = 0;
        MarketAwarePoller poller(
            market.source, [&] { ++ticks; }, 10s, 60s);
        // Here the closed interval comes first, unlike in the constructor, which takes the open
        // one first. On a stopped poller this must neither hold the source nor set a timer.
        poller.configure(120s, 5s);
        QCOMPARE(market.source.holders(), 0);
        QCOMPARE(market.clock.pendingTimers(), 0);
        poller.start();
        market.clock.advance(4s);
        // The 5 s period would have ended at 5 s. Restarted at 4 s with 3 s, it ends at 7 s: no
        // tick at 6 s, one at 7 s.
        poller.configure(120s, 3s); // restarts the period from now
        market.clock.advance(2s);
        QCOMPARE(ticks, 0);
        market.clock.advance(1s);
        QCOMPARE(ticks, 1);
    }

    void oneSourcePerClientThatDoesNotKeepItAlive()
    {
        ManualClock clock;
        auto first = std::make_unique<OrvexApi>(ApiOptions {"http://127.0.0.1:9", nullptr, &clock});
        OrvexApi second(ApiOptions {"http://127.0.0.1:9", nullptr, &clock});
        // QPointer becomes null when its object is destroyed, which lets the last check see that
        // the source went away with its client.
        QPointer<MarketStatusSource> source(&MarketStatusSource::of(*first));
        QCOMPARE(&MarketStatusSource::of(*first), source.data());
        QVERIFY(&MarketStatusSource::of(second) != source.data());
        first.reset();
        QVERIFY(!source);
    }
};

ORVEX_TEST_MAIN(MarketPollingTest)
#include "tst_market_polling.moc"
