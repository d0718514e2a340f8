#include "app/core/sse.h"
#include "app/research/orvex_research_sse_parser.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kChunk = 16 * 1024;
constexpr int kEvents = 20000;

// A scripted run as the research stream sends it: 20,000 persisted events of about 2 KB each,
// CR LF line ends, text with two- to four-byte UTF-8 characters.
const QByteArray &scriptedRun()
{
    static const QByteArray bytes = [] {
        const QByteArray text
            = QStringLiteral("Umsatz je Aktie stieg um 12 % – Marge 23,5 € je Stück; "
                             "利益率は改善した 📈 while the bear case cites slower orders. ")
                  .toUtf8();
        QByteArray filler;
        while (filler.size() < 1800)
            filler += text;
        QByteArray run;
        run.reserve(qsizetype(kEvents) * 2100);
        for (int sequence = 1; sequence <= kEvents; ++sequence) {
            const QByteArray number = QByteArray::number(sequence);
            run += "id: " + number + "\r\ndata: {\"version\":1,\"revision\":" + number
                + ",\"event\":{\"sequence\":" + number
                + ",\"type\":\"stage.started\",\"payload\":{\"note\":\"" + filler + "\"}}}\r\n\r\n";
            if (sequence % 50 == 0)
                run += ": keep-alive\r\n\r\n";
        }
        return run;
    }();
    return bytes;
}

template<typename Parser>
qsizetype parseInChunks(const QByteArray &input)
{
    Parser parser;
    qsizetype events = 0;
    for (qsizetype at = 0; at < input.size(); at += kChunk)
        events
            += parser
                   .addBytes(QByteArrayView(input).sliced(at, std::min(kChunk, input.size() - at)))
                   .size();
    return events;
}

template<typename Parser>
void parse(benchmark::State &state)
{
    const QByteArray &input = scriptedRun();
    for (auto _ : state) {
        const qsizetype events = parseInChunks<Parser>(input);
        if (events != kEvents)
            state.SkipWithError("events lost");
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}

// The research stream's own parser (UTF-16 text, limits counted in characters).
void researchSseParser(benchmark::State &state)
{
    parse<orvex::OrvexResearchSseParser>(state);
}
BENCHMARK(researchSseParser)->Unit(benchmark::kMillisecond);

// The backend client's parser on the same bytes: the reference the research parser is held to
// (at most three times its time).
void backendClientSseParser(benchmark::State &state)
{
    parse<orvex::SseParser>(state);
}
BENCHMARK(backendClientSseParser)->Unit(benchmark::kMillisecond);

} // namespace
