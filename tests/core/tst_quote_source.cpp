/*
 * Checks how QuoteSource turns claims on symbols into one event stream, and how QuoteFeed falls
 * back to polling when that stream is not live. Harness joins a real market source and a real
 * quote source to a FakeTransport, whose channels the tests write events into. A usual test claims
 * symbols, which opens a stream, sends "ready" and a snapshot to make it live, then moves the
 * clock or breaks the stream and reads status, opened streams and polls. Sequence numbers run on
 * within a stream, so events must be sent in order. Smaller tests cover the back-off delay and the
 * reading and merging of single quotes.
 */
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_feed.h"
#include "app/core/quote_source.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// Streams that the test writes events into, and the subscription updates asked for.
struct FakeTransport : QuoteStreamTransport {
    struct Opened {
        QStringList symbols;
        std::shared_ptr<StreamChannel<SseEvent>> channel;
        bool cancelled = false;
    };
    // Records stay here after a stream is cancelled or replaced, so a test can still look at
    // opened[0] once a second stream exists.
    QList<std::shared_ptr<Opened>> opened;
    QList<QPair<QString, QStringList>> updates;
    bool acceptUpdates = true;

    SseStream open(const QStringList &symbols) override
    {
        auto record = std::make_shared<Opened>();
        record->symbols = symbols;
        StreamControl control;
        // Weak on purpose: the record owns the channel and the channel owns this control, so a
        // shared pointer here would close a cycle and none of them would be freed.
        control.cancel = [weak = std::weak_ptr<Opened>(record)] {
            if (auto held = weak.lock())
                held->cancelled = true;
            // Already done when handed back, so a caller waiting for the cancellation is not held
            // up.
            SharedResult<> done;
            done.setDone();
            return done;
        };
        record->channel = std::make_shared<StreamChannel<SseEvent>>(std::move(control));
        opened << record;
        return SseStream(record->channel);
    }
    QCoro::Task<bool> update(QString streamId, QStringList symbols) override
    {
        // Noted before the answer is given, so a refused update is listed as well.
        updates << qMakePair(streamId, symbols);
        co_return acceptUpdates;
    }
};

// A quote source over a fake transport, a market that answers at once and a jitter of 0.
struct Harness {
    // The order of these members matters. The market reads the clock and marketOpen, and the
    // source uses the market and the transport, so each is constructed after what it needs and
    // destroyed before it.
    ManualClock clock;
    std::optional<bool> marketOpen = true;
    MarketStatusSource market {[this]() { return fetchMarket(); }, clock};
    // The source owns the transport through the unique_ptr below; this plain pointer is only for
    // looking into it and is valid as long as the source lives.
    FakeTransport *transport = new FakeTransport;
    QuoteSource source {
        market, std::unique_ptr<QuoteStreamTransport>(transport), [] { return 0.0; }};

    QCoro::Task<MarketStatus> fetchMarket()
    {
        if (!marketOpen)
            throw std::runtime_error("offline");
        co_return MarketStatus({.isOpen = *marketOpen});
    }
    void setMarket(bool open)
    {
        // Set before the refresh, because the fetch that the refresh starts reads it.
        marketOpen = open;
        market.refresh();
    }

    // The newest stream, so after a reopening send() and fail() act on the replacement. At least
    // one stream must have been opened.
    FakeTransport::Opened &stream() { return *transport->opened.last(); }
    int streams() const { return int(transport->opened.size()); }
    void send(const QString &event, const QString &data) { stream().channel->add({event, data}); }
    void fail() { stream().channel->addError(std::make_exception_ptr(std::runtime_error("cut"))); }
    void ready() { send("ready", R"({"stream_id": "s-1"})"); }
    void snapshot(
        int seq, const QString &quotes = R"({"AAPL": {"price": 10}})", const QString &symbols = {})
    {
        // Without symbols the key is left out altogether, which means something else than an empty
        // list. With seq 3, quotes "{}" and symbols ["AAPL", 7] the text is {"seq": 3, "quotes":
        // {}, "symbols": ["AAPL", 7]}.
        send("snapshot",
            QStringLiteral(R"({"seq": %1, "quotes": %2%3})")
                .arg(seq)
                .arg(quotes, symbols.isEmpty() ? QString() : ", \"symbols\": " + symbols));
    }
    void quotes(int seq, const QString &quotes = R"({"AAPL": {"price": 11}})")
    {
        send("quotes", QStringLiteral(R"({"seq": %1, "quotes": %2})").arg(seq).arg(quotes));
    }
    // Ready and live with one snapshot.
    void goLive()
    {
        // "ready" brings the stream id that subscription updates need. The snapshot starts the
        // numbering at 1, so the next quotes event must carry seq 2.
        ready();
        snapshot(1);
    }
    std::unique_ptr<QuoteClaim> live(const QStringList &symbols = {"AAPL"})
    {
        // The claim comes first because it opens the stream the events go into. The caller must
        // keep the returned claim: destroying it gives the symbols up.
        auto claim = source.claim(symbols);
        goLive();
        return claim;
    }
};

// A started feed of `symbols` over the harness's source that counts its polls.
struct CountingFeed {
    // Declared before the feed, whose callback counts into it, so it is ready before the feed
    // exists and outlasts it.
    int polls = 0;
    QuoteFeed feed;
    CountingFeed(QuoteSource &source, Millis openInterval, const QStringList &symbols)
        : feed(
            source, [this] { ++polls; }, openInterval)
    {
        // Set before start(), so that the stream opens with these symbols at once and needs no
        // later subscription update.
        feed.setSymbols(symbols);
        feed.start();
    }
};

} // namespace

class QuoteSourceTest : public QObject {
    Q_OBJECT
private slots:
    void backoffDelay_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("ms");
        // The rows fit a step that doubles from 1 s up to 30 s, of which the random number picks
        // between half and all. One failure at 0.0 gives 1000 * 0.5 = 500 ms; two at 0.5 give 2000
        // * 0.75 = 1500 ms.
        QTest::newRow("first, shortest") << 1 << 0.0 << 500;
        // 1000 * 0.99995 is 999.95 ms, so the result has to be rounded, not truncated.
        QTest::newRow("first, longest") << 1 << 0.9999 << 1000;
        QTest::newRow("second") << 2 << 0.5 << 1500;
        // The sixth step would be 32 s and is cut to 30 s.
        QTest::newRow("capped at 30 s") << 6 << 1.0 << 30000;
        QTest::newRow("no more growth") << 12 << 0.0 << 15000;
    }
    void backoffDelay()
    {
        QFETCH(int, failures);
        QFETCH(double, random);
        QFETCH(int, ms);
        QCOMPARE(QuoteSource::backoffDelay(failures, random), Millis(ms));
    }

    void liveQuoteReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("read");
        // "read" lists price, change, percent and volume in that order, with "-" for a value that
        // is absent.
        QTest::newRow("numbers and numeric text")
            << R"({"price": "12.5", "change": 1, "change_percentage": 2, "volume": 300})"
            << "12.5 1 2 300";
        QTest::newRow("changePercent when change_percentage is null")
            << R"({"change_percentage": null, "changePercent": "1.5"})"
            << "- - 1.5 -";
        // The second spelling is a fallback for a missing or null first one, not for one that
        // cannot be read as a number.
        QTest::newRow("change_percentage wins even when unusable")
            << R"({"change_percentage": "n/a", "changePercent": 3})"
            << "- - - -";
        QTest::newRow("other types are absent") << R"({"price": true, "change": [], "volume": {}})"
                                                << "- - - -";
    }
    void liveQuoteReading()
    {
        QFETCH(QString, json);
        QFETCH(QString, read);
        const LiveQuote quote
            = LiveQuote::fromJson("AAPL", boost::json::parse(json.toStdString()).as_object());
        QStringList texts;
        for (const auto value :
            {quote.price(), quote.change(), quote.changePercent(), quote.volume()})
            texts << (value ? QString::number(*value) : "-");
        QCOMPARE(texts.join(' '), read);
    }

    void quoteAppliesToStockKeepingWhatItLacks()
    {
        const Stock row({.symbol = "AAPL", .name = "Apple", .price = 1, .volume = 7});
        const Stock merged = LiveQuote({.symbol = "AAPL", .price = 2, .change = 0.5}).applyTo(row);
        QCOMPARE(merged.price(), 2.0);
        QCOMPARE(merged.change(), 0.5);
        // The quote carries no volume or name, so both come from the row.
        QCOMPARE(merged.volume(), 7.0);
        QCOMPARE(merged.name(), "Apple");
    }

    // A percent kept from the row would belong to another quote than the new change.
    void quoteReplacesTheDaysMoveAsOne()
    {
        const Stock row({.symbol = "AAPL", .price = 1, .change = 0.5, .changePercent = -3.2});
        // The quote has a change but no percent. The row's -3.2 is dropped rather than shown
        // beside 0.7.
        const Stock ticked = LiveQuote({.symbol = "AAPL", .change = 0.7}).applyTo(row);
        QCOMPARE(ticked.change(), 0.7);
        QCOMPARE(ticked.changePercent(), std::nullopt);
        // With neither change nor percent in the quote, the row keeps its own pair.
        const Stock priceOnly = LiveQuote({.symbol = "AAPL", .price = 2}).applyTo(row);
        QCOMPARE(priceOnly.change(), 0.5);
        QCOMPARE(priceOnly.changePercent(), -3.2);
    }

    // Claims taken while hidden meet in one stream with the trimmed, upper-cased union.
    void claimsShareOneStream()
    {
        Harness h;
        // Hidden first, so that the first claim does not open a stream of its own before the
        // second arrives.
        h.source.setAppVisible(false);
        auto first = h.source.claim({"AAPL"});
        // " aapl" becomes the AAPL already claimed, "MSFT " loses its space, and the blank entry
        // is dropped.
        auto second = h.source.claim({" aapl", "MSFT ", " "});
        QCOMPARE(h.source.status(), QuoteStreamStatus::paused);
        h.source.setAppVisible(true);
        QCOMPARE(h.streams(), 1);
        QCOMPARE(h.stream().symbols, (QStringList {"AAPL", "MSFT"}));
        QCOMPARE(h.source.status(), QuoteStreamStatus::connecting);
    }

    // Holding the market follows the claims, even a claim without symbols.
    void claimsHoldTheMarket()
    {
        Harness h;
        // No symbols means no stream, hence idle, yet the market is held.
        auto empty = h.source.claim({});
        QCOMPARE(h.market.holders(), 1);
        QCOMPARE(h.source.status(), QuoteStreamStatus::idle);
        auto claim = h.live();
        // Still 1 with two claims: the source holds the market once for all of them.
        QCOMPARE(h.market.holders(), 1);
        claim->release();
        // A repeated release must change nothing, in particular not take away the hold that the
        // empty claim still needs.
        claim->release();
        QVERIFY(h.stream().cancelled);
        QCOMPARE(h.source.status(), QuoteStreamStatus::idle);
        // Destroying a claim releases it, and this was the last one.
        empty.reset();
        QCOMPARE(h.market.holders(), 0);
    }

    void addedSymbolUpdatesInPlaceAfterDebounce()
    {
        Harness h;
        auto claim = h.live();
        auto other = h.source.claim({"TSLA"});
        // The wait is 250 ms. TSLA starts it at 0 and the change to MSFT restarts it at 200, so
        // nothing goes out at 449 ms and one update does at 450 ms. TSLA was replaced in time and
        // is never sent.
        h.clock.advance(200ms);
        other->update({"MSFT"}); // restarts the wait
        h.clock.advance(249ms);
        QVERIFY(h.transport->updates.isEmpty());
        h.clock.advance(1ms);
        QCOMPARE(
            h.transport->updates, (QList<QPair<QString, QStringList>> {{"s-1", {"AAPL", "MSFT"}}}));
        QCOMPARE(h.streams(), 1);
        // Seq 2 still follows the snapshot's 1, since the changed subscription goes on in the same
        // stream.
        h.quotes(2);
        QCOMPARE(h.source.status(), QuoteStreamStatus::live);
    }

    void updateBeforeReadyWaitsForTheStreamId()
    {
        Harness h;
        auto claim = h.source.claim({"AAPL"});
        claim->update({"AAPL", "MSFT"});
        // Well past the 250 ms wait, but an update has to name the stream and the id is not known
        // yet.
        h.clock.advance(1s);
        QVERIFY(h.transport->updates.isEmpty());
        h.ready();
        h.clock.advance(250ms);
        QCOMPARE(h.transport->updates.size(), 1);
        QCOMPARE(h.transport->updates[0].second, (QStringList {"AAPL", "MSFT"}));
    }

    void refusedUpdateReopensWithoutCountingAFailure()
    {
        Harness h;
        auto claim = h.live();
        h.transport->acceptUpdates = false;
        claim->update({"AAPL", "MSFT"});
        h.clock.advance(250ms);
        // The second stream opens as soon as the refusal is known, without a back-off, and asks
        // for the full union from the start.
        QCOMPARE(h.streams(), 2);
        QVERIFY(h.transport->opened[0]->cancelled);
        QCOMPARE(h.stream().symbols, (QStringList {"AAPL", "MSFT"}));
        QCOMPARE(h.source.failures(), 0);
    }

    // What follows a snapshot of seq 3: the next seq applies; anything else reopens the stream
    // at once without counting a failure.
    void sequence_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<QuoteStreamStatus>("status");
        QTest::newRow("next") << "quotes"
                              << R"({"seq": 4, "quotes": {}})" << false << QuoteStreamStatus::live;
        // After a gap the quotes held may lack a change, so only a new stream with a new snapshot
        // can put them right.
        QTest::newRow("gap") << "quotes"
                             << R"({"seq": 5, "quotes": {}})" << true
                             << QuoteStreamStatus::reconnecting;
        QTest::newRow("repeat") << "quotes"
                                << R"({"seq": 3, "quotes": {}})" << true
                                << QuoteStreamStatus::reconnecting;
        QTest::newRow("no seq") << "quotes"
                                << R"({"quotes": {}})" << true << QuoteStreamStatus::reconnecting;
        // The reason decides: "lifetime" is an expected end and is not counted, while
        // threeDropsRestAMinute() sends "maintenance", which counts as a drop.
        QTest::newRow("lifetime end")
            << "stream_end"
            << R"({"reason": "lifetime"})" << true << QuoteStreamStatus::reconnecting;
        // Events of an unknown name are ignored and do not disturb the numbering.
        QTest::newRow("unknown event") << "ping"
                                       << "{}" << false << QuoteStreamStatus::live;
    }
    void sequence()
    {
        QFETCH(QString, event);
        QFETCH(QString, data);
        QFETCH(bool, reopened);
        QFETCH(QuoteStreamStatus, status);
        Harness h;
        auto claim = h.source.claim({"AAPL"});
        h.ready();
        // A first snapshot may start at any number; the check begins with what follows it.
        h.snapshot(3);
        h.send(event, data);
        QCOMPARE(h.streams(), reopened ? 2 : 1);
        // A replaced stream must be cancelled too, or two would stay open.
        QCOMPARE(h.transport->opened[0]->cancelled, reopened);
        QCOMPARE(h.source.status(), status);
        QCOMPARE(h.source.failures(), 0);
    }

    // Three drops: back-off 0.5 s and 1 s, then a minute unavailable while the feeds poll
    // ("delayed"); then a new connection with the count at 0.
    void threeDropsRestAMinute()
    {
        Harness h;
        CountingFeed screen(h.source, 1s, {"AAPL"});
        h.goLive();
        h.fail();
        QCOMPARE(h.source.status(), QuoteStreamStatus::reconnecting);
        QCOMPARE(screen.polls, 1); // dropped from live: once at once
        // With a jitter of 0 the first back-off is exactly 500 ms, so the new stream is due at the
        // next millisecond and not before.
        h.clock.advance(499ms);
        QCOMPARE(h.streams(), 1);
        h.clock.advance(1ms);
        QCOMPARE(h.streams(), 2);
        // The second stream was never ready, and its end counts as failure two. The wait is then
        // half of 2 s.
        h.send("stream_end", R"({"reason": "maintenance"})");
        h.clock.advance(1s);
        QCOMPARE(h.streams(), 3);
        h.fail();
        QCOMPARE(h.source.status(), QuoteStreamStatus::unavailable);
        QCOMPARE(screen.feed.state(), QuoteFeedState::delayed);
        const int pollsBefore = screen.polls;
        h.clock.advance(59s);
        // A minute's rest with a 1 s poll interval: 59 polls in 59 s and still no new stream. The
        // 60th second opens the fourth.
        QCOMPARE(screen.polls - pollsBefore, 59);
        QCOMPARE(h.streams(), 3);
        h.clock.advance(1s);
        QCOMPARE(h.streams(), 4);
        QCOMPARE(h.source.status(), QuoteStreamStatus::connecting);
        QCOMPARE(h.source.failures(), 0);
    }

    void hiddenAppPausesStreamAndPollers()
    {
        Harness h;
        CountingFeed screen(h.source, 1s, {"AAPL"});
        h.goLive();
        h.source.setAppVisible(false);
        QVERIFY(h.stream().cancelled);
        QCOMPARE(screen.feed.state(), QuoteFeedState::paused);
        h.clock.advance(10s);
        // Ten intervals pass without a poll: a hidden app rests the fallback as well as the
        // stream.
        QCOMPARE(screen.polls, 0);
        h.source.setAppVisible(true);
        QCOMPARE(h.streams(), 2);
        QCOMPARE(screen.feed.state(), QuoteFeedState::connecting);
    }

    void closedMarketClosesStreamAndFeedsPollEveryMinute()
    {
        Harness h;
        CountingFeed screen(h.source, 1s, {"AAPL"});
        h.goLive();
        h.setMarket(false);
        QVERIFY(h.stream().cancelled);
        QCOMPARE(screen.feed.state(), QuoteFeedState::marketClosed);
        // The feed polls once at the moment of closing, then at 60 s steps; its own interval of 1
        // s holds only while the market is open.
        QCOMPARE(screen.polls, 1);
        h.clock.advance(59s);
        QCOMPARE(screen.polls, 1);
        h.clock.advance(1s);
        QCOMPARE(screen.polls, 2);
        h.setMarket(true);
        QCOMPARE(h.streams(), 2);
    }

    void snapshotSymbolsRemoveQuotes()
    {
        Harness h;
        auto claim = h.source.claim({"AAPL", "MSFT"});
        h.ready();
        // Keys are upper-cased like claimed symbols, and an entry that is not an object, such as
        // the 3 under "X", is skipped.
        h.snapshot(1, R"({"aapl": {"price": 1}, "MSFT": {"price": 2}, "X": 3})");
        QVERIFY(h.source.quote("msft"));
        QVERIFY(!h.source.quote("X"));
        // Without a "symbols" list a snapshot only adds or replaces; quotes it does not mention
        // stay.
        h.snapshot(2, "{}");
        QVERIFY(h.source.quote("MSFT"));
        // With a list, a quote whose symbol is not in it goes. The 7 is not text and is passed
        // over. AAPL keeps the price from the first snapshot because this one brings no new quote.
        h.snapshot(3, "{}", R"(["AAPL", 7])");
        QVERIFY(!h.source.quote("MSFT"));
        QCOMPARE(h.source.quote("AAPL")->price(), 1.0);
    }

    void quoteNotificationsAtMostEvery250Ms()
    {
        Harness h;
        auto claim = h.live();
        // Lets the notice for the opening snapshot and the pause after it pass, so the spy counts
        // only what follows.
        h.clock.advance(1s);
        QSignalSpy changed(&h.source, &QuoteSource::changed);
        // Ten quotes arrive at 0, 10 ... 90 ms with prices 2 to 11. The first is announced at
        // once, and the others wait together for 250 ms to be over.
        for (int seq = 2; seq < 12; ++seq) {
            h.quotes(seq, QStringLiteral(R"({"AAPL": {"price": %1}})").arg(seq));
            h.clock.advance(10ms);
        }
        QCOMPARE(changed.size(), 1);
        // 100 ms from the loop plus 150 make 250: one further notice covers all nine, and the last
        // price counts.
        h.clock.advance(150ms);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(h.source.quote("AAPL")->price(), 11.0);
        h.quotes(12, R"({"AAPL": {"price": 11}})"); // unchanged quote: nothing to hear
        h.clock.advance(1s);
        QCOMPARE(changed.size(), 2);
    }

    void feedShowsQuotesOnlyWhileLive()
    {
        Harness h;
        CountingFeed screen(h.source, 1s, {"aapl"});
        QCOMPARE(h.stream().symbols, QStringList {"AAPL"});
        h.goLive();
        QCOMPARE(screen.feed.quote("AAPL")->price(), 10.0);
        h.fail();
        QCOMPARE(screen.feed.state(), QuoteFeedState::reconnecting);
        // The source keeps the old quote through the drop; it is the feed that hides it, so a
        // price that no longer moves is not shown as live.
        QVERIFY(h.source.quote("AAPL"));
        QVERIFY(!screen.feed.quote("AAPL"));
        h.clock.advance(2s); // polls at once on the drop, then every second
        // One poll at the drop, one after 1 s and one after 2 s. The stream that reopens meanwhile
        // gets no "ready", so polling goes on.
        QCOMPARE(screen.polls, 3);
        screen.feed.configure(5s);
        h.clock.advance(4s);
        // At the old interval four more polls would have come by now; the new one replaces the
        // running timer.
        QCOMPARE(screen.polls, 3);
        screen.feed.stop();
        // stop() gives up the feed's claim, which was the only one, so the stream ends as well.
        QCOMPARE(h.source.status(), QuoteStreamStatus::idle);
        h.clock.advance(10s);
        QCOMPARE(screen.polls, 3);
    }

    // Under the test binding the client's source has no transport: it never connects and its
    // feeds poll.
    void clientSourceIsDisabledUnderTests()
    {
        ManualClock clock;
        auto api = std::make_unique<OrvexApi>(ApiOptions {"http://127.0.0.1:9", nullptr, &clock});
        QuoteSource &source = QuoteSource::of(*api);
        // of() hands out one source per client, so screens that ask separately share its stream.
        QCOMPARE(&QuoteSource::of(*api), &source);
        QCOMPARE(source.market(), &MarketStatusSource::of(*api));
        int polls = 0;
        QuoteFeed feed(
            *api, [&] { ++polls; }, 5s);
        feed.setSymbols({"AAPL"});
        feed.start();
        QCOMPARE(feed.state(), QuoteFeedState::polling);
        clock.advance(5s);
        // Starting in the polling state does not poll at once; the first comes after a full
        // interval.
        QCOMPARE(polls, 1);
        // QPointer turns null when the object is destroyed, which shows that the source dies with
        // its client.
        QPointer<QuoteSource> held(&source);
        api.reset();
        QVERIFY(!held);
        // Stopping has to work although the feed's source is already gone.
        feed.stop();
    }
};

ORVEX_TEST_MAIN(QuoteSourceTest)
#include "tst_quote_source.moc"
