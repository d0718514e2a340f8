#include "app/core/sse.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

// The reference: a parser of the bytes alone giving the same events for streams of LF-ended
// "event" and "data" lines, with no limit and no care for how UTF-8 is cut.
class ByteLevelParser {
public:
    qsizetype add(QByteArrayView chunk)
    {
        _pending.append(chunk);
        qsizetype events = 0;
        qsizetype at = 0;
        for (;;) {
            // A long line is searched once, not again with every chunk that extends it.
            const qsizetype from = std::max(at, _searched);
            const auto *end = static_cast<const char *>(std::memchr(
                _pending.constData() + from, '\n', std::size_t(_pending.size() - from)));
            if (!end) {
                _searched = _pending.size();
                break;
            }
            const QByteArrayView line(_pending.constData() + at, end);
            at += line.size() + 1;
            if (line.isEmpty()) {
                benchmark::DoNotOptimize(orvex::SseEvent::fromUtf8(
                    _name.isEmpty() ? QStringLiteral("message") : QString::fromUtf8(_name), _data));
                _name.clear();
                _data.clear();
                ++events;
            } else if (line.startsWith("data: ")) {
                _data.append(line.sliced(6));
            } else if (line.startsWith("event: ")) {
                _name = line.sliced(7).toByteArray();
            }
        }
        _pending.remove(0, at);
        _searched -= at;
        return events;
    }

private:
    QByteArray _pending;
    qsizetype _searched = 0;
    QByteArray _name;
    QByteArray _data;
};

qsizetype parseAllByBytes(const QByteArray &input)
{
    ByteLevelParser parser;
    qsizetype events = 0;
    for (qsizetype at = 0; at < input.size(); at += networkChunk)
        events += parser.add(
            QByteArrayView(input).sliced(at, std::min(networkChunk, input.size() - at)));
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

void largestAllowedEventByteLevelReference(benchmark::State &state)
{
    const QByteArray input = oneEvent(orvex::SseParser::maxEventLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAllByBytes(input));
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(largestAllowedEventByteLevelReference)->Unit(benchmark::kMillisecond);

void manySmallEventsByteLevelReference(benchmark::State &state)
{
    const QByteArray input = smallEvents(4 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAllByBytes(input));
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(manySmallEventsByteLevelReference)->Unit(benchmark::kMillisecond);

} // namespace
