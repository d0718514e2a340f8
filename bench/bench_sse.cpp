#include "app/core/sse.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype networkChunk = 64 * 1024;

// Feeds `input` in network-sized chunks; an over-long event is refused by every chunk after
// it crosses the limit, which is part of the work measured.
qsizetype parseAll(const QByteArray &input)
{
    orvex::SseParser parser;
    qsizetype events = 0;
    for (qsizetype at = 0; at < input.size(); at += networkChunk) {
        try {
            events += parser
                          .addBytes(QByteArrayView(input).sliced(
                              at, std::min(networkChunk, input.size() - at)))
                          .size();
        } catch (const orvex::SseFormatError &) {
        }
    }
    return events;
}

QByteArray smallEvents(qsizetype total)
{
    // 200 bytes each: "event: quote\n" (13) + "data: " (6) + payload + "\n\n" (2).
    const QByteArray event = "event: quote\ndata: " + QByteArray(179, 'q') + "\n\n";
    QByteArray input;
    input.reserve(total);
    while (input.size() + event.size() <= total)
        input += event;
    return input;
}

QByteArray oneEvent(qsizetype total)
{
    return "data: " + QByteArray(total - 8, 'x') + "\n\n";
}

void run(benchmark::State &state, const QByteArray &input)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAll(input));
    state.SetBytesProcessed(state.iterations() * input.size());
    state.SetComplexityN(input.size());
}

void manySmallEvents(benchmark::State &state)
{
    run(state, smallEvents(state.range(0)));
}
BENCHMARK(manySmallEvents)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Past 1,048,576 characters the event is refused and every later chunk is rejected at once.
void oneLargeEvent(benchmark::State &state)
{
    run(state, oneEvent(state.range(0)));
}
BENCHMARK(oneLargeEvent)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The largest event that is delivered.
void largestAllowedEvent(benchmark::State &state)
{
    run(state, oneEvent(orvex::SseParser::maxEventLength));
}
BENCHMARK(largestAllowedEvent)->Unit(benchmark::kMillisecond);

} // namespace
