#include "app/core/json_arena.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_feed.h"
#include "app/core/quote_source.h"
#include "app/core/sse.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

constexpr int kSymbols = 2000;
constexpr int kEventsPerSecond = 50;
constexpr int kFeeds = 4;

// Hands the stream's events to whoever writes into `channel`.
struct BenchTransport : QuoteStreamTransport {
    std::shared_ptr<StreamChannel<SseEvent>> channel;
    SseStream open(const QStringList &) override
    {
        channel = std::make_shared<StreamChannel<SseEvent>>(StreamControl {});
        return SseStream(channel);
    }
    QCoro::Task<bool> update(QString, QStringList) override { co_return true; }
};

QString symbolAt(int index)
{
    return QStringLiteral("S%1").arg(index, 4, 10, QLatin1Char('0'));
}

// The "quotes" member of one event: `count` symbols from `first` on, priced by `round`.
QByteArray quotesOf(int first, int count, int round)
{
    QByteArray text = "{";
    for (int i = 0; i < count; ++i) {
        const int index = (first + i) % kSymbols;
        const double price = 100.0 + index * 0.01 + round * 0.05;
        if (i > 0)
            text += ',';
        text += "\"" + symbolAt(index).toLatin1() + "\":{\"price\":" + QByteArray::number(price)
            + ",\"change\":" + QByteArray::number(round * 0.05)
            + ",\"change_percentage\":" + QByteArray::number(round * 0.01)
            + ",\"volume\":" + QByteArray::number(1000000 + round * 100) + "}";
    }
    return text + "}";
}

// One simulated second per iteration: 50 "quotes" events 20 ms apart, each moving
// `range(0)` of 2,000 symbols, read from the wire through the event parser into one source
// with four screen feeds whose listeners read their 500 quotes on every notification. The
// "loop_percent" counter is the event-loop time spent per second of simulated time.
void quoteSourceUnderLoad(benchmark::State &state)
{
    const int perEvent = int(state.range(0));
    ManualClock clock;
    MarketStatusSource market(
        []() -> QCoro::Task<MarketStatus> { co_return MarketStatus({.isOpen = true}); }, clock);
    auto *transport = new BenchTransport;
    QuoteSource source(
        market, std::unique_ptr<QuoteStreamTransport>(transport), [] { return 0.5; });

    std::vector<std::unique_ptr<QuoteFeed>> feeds;
    qint64 seen = 0;
    for (int f = 0; f < kFeeds; ++f) {
        QStringList symbols;
        for (int i = f * kSymbols / kFeeds; i < (f + 1) * kSymbols / kFeeds; ++i)
            symbols << symbolAt(i);
        auto feed = std::make_unique<QuoteFeed>(
            source, [] {}, 1s);
        feed->setSymbols(symbols);
        QObject::connect(feed.get(), &QuoteFeed::changed, [&seen, raw = feed.get(), symbols] {
            for (const QString &symbol : symbols)
                seen += raw->quote(symbol).has_value();
        });
        feed->start();
        feeds.push_back(std::move(feed));
    }

    SseParser parser;
    const auto deliver = [&](const QByteArray &bytes) {
        for (const SseEvent &event : parser.addBytes(bytes))
            transport->channel->add(event);
    };
    deliver("event: ready\ndata: {\"stream_id\":\"bench\"}\n\n");
    deliver("event: snapshot\ndata: {\"seq\":1,\"quotes\":" + quotesOf(0, kSymbols, 0) + "}\n\n");

    std::vector<QByteArray> payloads;
    for (int e = 0; e < kEventsPerSecond * 4; ++e)
        payloads.push_back(quotesOf(e * perEvent, perEvent, e + 1));
    qint64 seq = 1;
    std::size_t next = 0;
    for (auto _ : state) {
        for (int e = 0; e < kEventsPerSecond; ++e) {
            deliver("event: quotes\ndata: {\"seq\":" + QByteArray::number(++seq)
                + ",\"quotes\":" + payloads[next++ % payloads.size()] + "}\n\n");
            clock.advance(Millis(1000 / kEventsPerSecond));
        }
    }
    if (source.status() != QuoteStreamStatus::live)
        state.SkipWithError("the stream did not stay live");
    benchmark::DoNotOptimize(seen);
    state.counters["loop_percent"] = benchmark::Counter(double(state.iterations()) / 100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reference for one 2,000-symbol event: its JSON parsed from the bytes with one arena.
void quoteEventArenaParseReference(benchmark::State &state)
{
    const QByteArray data = "{\"seq\":2,\"quotes\":" + quotesOf(0, kSymbols, 1) + "}";
    for (auto _ : state) {
        boost::json::monotonic_resource arena;
        benchmark::DoNotOptimize(boost::json::parse(
            std::string_view(data.constData(), std::size_t(data.size())), &arena));
    }
}
BENCHMARK(quoteEventArenaParseReference)->Unit(benchmark::kMicrosecond);

// The same event as the source reads it: from the wire through the event parser to its object.
void quoteEventRead(benchmark::State &state)
{
    const QByteArray wire
        = "event: quotes\ndata: {\"seq\":2,\"quotes\":" + quotesOf(0, kSymbols, 1) + "}\n\n";
    SseParser parser;
    json::JsonArena arena;
    for (auto _ : state) {
        for (const SseEvent &event : parser.addBytes(wire))
            benchmark::DoNotOptimize(event.jsonObject(arena.next()));
    }
}
BENCHMARK(quoteEventRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK(quoteSourceUnderLoad)->Arg(40)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
