/*
 * Measures what an answer costs in the ask views: streamed token by token, opened from a stored
 * conversation, and decoded without a view. The streaming and decoding runs share one list of
 * token events and read the thread's CPU clock, so time spent asleep in the event loop doesn't
 * count. Each result stands beside a simpler job on the same content, a single Markdown rendering
 * or a plain JSON parse. Views lay out their text through the event loop, so a full rendering is
 * timed only up to the point where settle returns.
 */
#include "app/ask/ask_event_decoder.h"
#include "app/ask/ask_thread.h"
#include "base/clock.h"
#include "bench/bench_timing.h"
#include "tests/ask/ask_test_support.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int kTokens = 300;
constexpr int kTokenLength = 20;
constexpr orvex::Millis kTokenGap {20};

// Counts the calling thread only; work done on other threads is left out. The value has no useful
// zero point, so callers subtract two readings: 2 s and 500,000 ns read as 2000.5 ms.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// 300 pieces of 20 characters: an answer of 6,000 characters with Markdown in it.
QStringList answerTokens()
{
    // Each piece is 20 characters with its line breaks: paragraphs and short lists.
    static const QString pieces[] = {
        QStringLiteral("Orders at **ALPN** r"),
        QStringLiteral("ose for a third qt.\n"),
        QStringLiteral("- Backlog is up 14% "),
        QStringLiteral("on the year, with a\n"),
        QStringLiteral("- rates steady since"),
        QStringLiteral(" [[stock:EMB]] ok.\n\n"),
    };
    QStringList tokens;
    // The six pieces repeat 50 times. Some end inside a word ("r" then "ose"), so the text is
    // often cut at an awkward place while it streams. Cutting and padding hold each token at 20
    // characters even if a piece is edited.
    for (int index = 0; index < kTokens; ++index)
        tokens << pieces[index % std::size(pieces)]
                      .left(kTokenLength)
                      .leftJustified(kTokenLength, u' ');
    return tokens;
}

QList<orvex::SseEvent> tokenEvents()
{
    // Serializing through Boost.JSON escapes the line breaks in the pieces, which may not stand
    // raw inside a JSON string.
    QList<orvex::SseEvent> events;
    for (const QString &token : answerTokens())
        events << orvex::SseEvent(QStringLiteral("token"),
            QString::fromStdString(
                boost::json::serialize(boost::json::object {{"text", token.toStdString()}})));
    return events;
}

const orvex::AskRequest &benchRequest()
{
    // Built on the first call and then shared, so decoding does not pay for a new request with
    // each event.
    static const orvex::AskRequest request
        = orvex::PanelAskRequest {QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"),
            QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"),
            QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), QStringLiteral("Why?"), false,
            std::nullopt};
    return request;
}

// Returns only once the view reports its layout done, so the view must have been given its text
// before. Waiting for events lets the thread sleep instead of spinning, which would add CPU time
// to the result.
void settle(const orvex::ResearchMarkdown &view)
{
    QCoreApplication::processEvents();
    while (!view.isLaidOut())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Rendering the final answer once, as a finished thread shows it.
double renderOnceMs(const QString &text)
{
    // Keeps the fastest of three rounds, since disturbances and cold caches only ever add time.
    // The start value is just larger than any real round.
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        orvex::ManualClock clock;
        orvex::ResearchMarkdown view(QString(), nullptr, nullptr, false, {}, clock);
        view.resize(448, 100);
        view.show();
        // The clock starts after the view is built and shown, so only setting the text and laying
        // it out count.
        const double start = threadCpuMs();
        view.setData(text, false);
        settle(view);
        best = std::min(best, threadCpuMs() - start);
    }
    return best;
}

// The answer arriving as 300 token events 20 ms apart in an open thread view: all work from the
// first token to the settled view, and the longest handling of one event.
void streamIntoThread(benchmark::State &state)
{
    const QList<orvex::SseEvent> events = tokenEvents();
    const QString answer = answerTokens().join(QString());
    double totalMs = 0;
    // The maximum over all rounds, not an average, so a single slow event shows.
    double worstEventMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Everything is made anew for each round, so no text carries over. Locals are destroyed in
        // reverse order, so the view goes before the controller and the clock it was given.
        orvex::ManualClock clock;
        orvex::test::ScriptedAskSource source;
        orvex::AskThreadController controller;
        orvex::AskThread view(
            controller, {.heading = QStringLiteral("Why?"), .stop = [] {}}, {}, clock);
        view.resize(480, 800);
        view.show();
        // Handles the events of showing the empty view now, so that they don't fall into the first
        // token's time.
        QCoreApplication::processEvents();
        controller.attach(orvex::createAskCall(source.opener(), benchRequest()));
        double spent = 0;
        for (const orvex::SseEvent &event : events) {
            const double start = threadCpuMs();
            source.channel->add(event);
            // Moves the manual clock without waiting: 300 tokens make 6 s of simulated time. The
            // events pending after that are handled inside this token's measurement.
            clock.advance(kTokenGap);
            QCoreApplication::processEvents();
            const double one = threadCpuMs() - start;
            worstEventMs = std::max(worstEventMs, one);
            spent += one;
        }
        const double start = threadCpuMs();
        source.send(QStringLiteral("done"), QStringLiteral(R"({"status": "completed"})"));
        // The live view is found by its object name, which must match the one AskThread sets. This
        // last stretch goes into the total but not into the worst event.
        settle(*view.findChild<orvex::ResearchMarkdown *>(QStringLiteral("ask-thread-live")));
        spent += threadCpuMs() - start;
        totalMs += spent;
        ++rounds;
    }
    state.counters["cpu_ms"] = totalMs / rounds;
    state.counters["worst_event_ms"] = worstEventMs;
    // Against rendering the final text once, measured beside it.
    state.counters["x_render_once"] = totalMs / rounds / renderOnceMs(answer);
}

// Decoding the token events, against parsing their data with Boost.JSON alone.
void decodeEvents(benchmark::State &state)
{
    // Made before the loop, so building the events isn't timed.
    const QList<orvex::SseEvent> events = tokenEvents();
    double decodeMs = 0;
    double parseMs = 0;
    for (auto _ : state) {
        double start = threadCpuMs();
        for (const orvex::SseEvent &event : events)
            benchmark::DoNotOptimize(orvex::decodeAskEvent(benchRequest(), event));
        decodeMs += threadCpuMs() - start;
        // Both passes run in each iteration over the same events, so a change in machine speed
        // affects them alike.
        start = threadCpuMs();
        for (const orvex::SseEvent &event : events)
            benchmark::DoNotOptimize(boost::json::parse(
                std::string_view(event.utf8Data().constData(), size_t(event.utf8Data().size()))));
        parseMs += threadCpuMs() - start;
    }
    // The figure is for one pass over all 300 events, not for one event: 30 ms over 100 iterations
    // gives 300 µs, or 1 µs an event.
    state.counters["decode_us"] = decodeMs * 1e3 / double(state.iterations());
    state.counters["parse_us"] = parseMs * 1e3 / double(state.iterations());
    state.counters["x_json_parse"] = decodeMs / parseMs;
}

// A stored conversation of 60 messages: questions, and answers with a table and three
// evidence chips each.
QList<boost::json::object> storedConversation()
{
    QList<boost::json::object> messages;
    // Each turn adds a question and its answer, so 30 turns give the 60 messages.
    for (int index = 0; index < 30; ++index) {
        messages.append({{"role", "user"},
            {"content",
                QStringLiteral("[ALPN] Question %1: is the backlog still growing?")
                    .arg(index)
                    .toStdString()}});
        const QString answer = QStringLiteral(
            "**Short answer:** the evidence leans yes.\n\n"
            "- Orders at [[stock:ALPN]] rose for a third quarter, backlog up 14%.\n"
            "- Freight rates stopped falling in spring.\n\n"
            "| Signal | Latest | Trend |\n|---|---|---|\n| Orders | +9% | rising |\n"
            "| Rates | flat | steady |\n| Margin | 18.2% | up |\n\n"
            "Watch the next two order reports (%1) before adding.")
                                   .arg(index);
        boost::json::array evidence;
        for (const char *label : {"ALPN quarterly orders", "Freight rate index", "Peers"})
            evidence.push_back({{"label", label}, {"tool", "financials"}, {"status", "available"}});
        messages.append({{"role", "assistant"}, {"id", "m" + std::to_string(index)},
            {"content", answer.toStdString()}, {"turn_status", "completed"},
            {"evidence", std::move(evidence)}, {"tool_calls", boost::json::array {}}});
    }
    return messages;
}

// Opening the stored conversation in the rail's thread view until its first paint, against
// rendering the same Markdown once in one view.
void openStoredSession(benchmark::State &state)
{
    const QList<boost::json::object> messages = storedConversation();
    QStringList texts;
    for (const boost::json::object &message : messages)
        texts << QString::fromStdString(std::string(message.at("content").as_string()));
    // The blank line keeps messages apart as Markdown blocks; without it a question would run on
    // into the paragraph before it.
    const QString joined = texts.join(QStringLiteral("\n\n"));
    orvex::ManualClock clock;
    measureAgainst(
        state,
        [&] {
            // Building and showing the view count here, unlike in renderOnceMs, because the thread
            // view on the other side is also built from nothing.
            orvex::ResearchMarkdown view(QString(), nullptr, nullptr, false, {}, clock);
            view.resize(448, 100);
            view.show();
            view.setData(joined, false);
            settle(view);
            benchmark::DoNotOptimize(view.grab());
        },
        [&] {
            orvex::AskThreadController controller;
            orvex::AskThread view(controller,
                {.messages = messages, .scopeLabel = QStringLiteral("$ALPN"), .stop = [] {}}, {},
                clock);
            view.resize(480, 800);
            view.show();
            // One pass over the pending events instead of settle: the measurement ends at the
            // first paint, which grab forces, and leaves out anything laid out later.
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(view.grab());
        });
}

BENCHMARK(openStoredSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(streamIntoThread)->Unit(benchmark::kMillisecond)->Iterations(5);
// Decoding is short, so the library picks the number of iterations that fills half a second; the
// view benchmarks are slow and run a fixed five.
BENCHMARK(decodeEvents)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace
