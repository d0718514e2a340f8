/*
 * Times taking a long run's event stream, frame by frame, into an observation state, next to
 * merely parsing the same frames' JSON. Both benchmarks read one scripted run of 20,000 frames,
 * built on first use and then shared unchanged. Argument 0 measures the first 1,000 frames and
 * argument 1 the last 1,000, so a cost that grows with the length of the run shows as a gap
 * between the two. For the late window the state is first brought forward through the earlier
 * frames, outside the timed loop.
 */
#include "app/research/orvex_research_frame_validation.h"
#include "app/research/orvex_research_reducer.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QString>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace json = boost::json;

namespace {

constexpr int kRunLength = 20000;
constexpr int kWindow = 1000;
const QString kRunId = QStringLiteral("11111111-1111-4111-8111-111111111111");

constexpr std::array<const char *, 11> kNodes {"evidence", "analyst.fundamentals",
    "analyst.valuation", "analyst.sentiment", "analyst.news_catalysts", "analyst.technical_market",
    "debate", "research_chair", "proposal", "risk", "final_dossier"};

// The serial is zero-padded to twelve digits, so 5 ends in 000000000005. The text is 36 characters
// long and fits the buffer with its terminator.
std::string uuidOf(int serial)
{
    char text[40];
    std::snprintf(text, sizeof text, "aaaaaaaa-0000-4000-8000-%012d", serial);
    return text;
}

// The data of event `sequence` of a long run: each node in turn starts, commits an artifact of
// its own and reports the budget, so the seen artifacts grow all along the run.
std::string frameData(int sequence)
{
    // Sequence 5 gives step 1 and node index 1, so analyst.fundamentals commits an artifact.
    const int step = (sequence - 1) % 3;
    const char *node = kNodes[std::size_t((sequence - 1) / 3) % kNodes.size()];
    const char *type = step == 0 ? "stage.started"
        : step == 1              ? "artifact.committed"
                                 : "budget.updated";
    json::object payload {{"attempt", 1}, {"model", "provider/model-large"},
        {"input_tokens", 18234}, {"output_tokens", 2291}, {"cost_micro_usd", 48211},
        {"note", "Stage progress for the sample run; figures in micro-USD."}};
    if (step == 1)
        payload["artifact_id"] = uuidOf(sequence);
    // Event and stage serials are offset by one and two million, which keeps them apart from the
    // artifact ids, whose serial is the sequence itself.
    json::object event {{"id", uuidOf(1000000 + sequence)}, {"run_id", kRunId.toStdString()},
        {"sequence", sequence}, {"generation", 1}, {"type", type},
        {"created_at", "2024-03-01T10:15:42.123Z"}, {"node_key", node},
        {"stage_id", uuidOf(2000000 + sequence)}, {"schema_version", 1},
        {"payload", std::move(payload)}};
    return json::serialize(
        json::object {{"version", 1}, {"revision", sequence}, {"event", std::move(event)}});
}

// data[i] and frames[i] hold the same event, sequence i + 1, once as text and once as a frame.
struct ScriptedRun {
    std::vector<std::string> data;
    std::vector<orvex::OrvexResearchStreamFrame> frames;
    orvex::OrvexResearchObservationState start = orvex::initialOrvexResearchObservation(
        orvex::OrvexResearchRunView {.id = kRunId}, {}, {});
};

const ScriptedRun &scriptedRun()
{
    static const ScriptedRun run = [] {
        ScriptedRun built;
        for (int sequence = 1; sequence <= kRunLength; ++sequence) {
            built.data.push_back(frameData(sequence));
            built.frames.push_back(
                orvex::OrvexResearchStreamFrame::fromSse(json::parse(built.data.back()).as_object(),
                    QStringLiteral("message"), QString::number(sequence)));
        }
        return built;
    }();
    return run;
}

// What the controller does with each frame: validate it, apply it and take the owed work.
orvex::OrvexResearchObservationState reduced(
    orvex::OrvexResearchObservationState state, const orvex::OrvexResearchStreamFrame &frame)
{
    // A rejected frame ends the process, so no timing is reported for a run that was only partly
    // applied.
    const auto validated = orvex::validateOrvexResearchStreamEventFrame(kRunId, frame);
    if (!validated)
        std::abort();
    state = orvex::applyOrvexResearchFrame(state, *validated, state.epoch());
    return orvex::takeOrvexResearchWork(state).first;
}

// The state just before the window at `first` (0-based frame index).
orvex::OrvexResearchObservationState stateBefore(int first)
{
    const ScriptedRun &run = scriptedRun();
    orvex::OrvexResearchObservationState state = run.start;
    // For a `first` of 19,000 this applies sequences 1 to 19,000, of which 6,333 commit an
    // artifact.
    for (int i = 0; i < first; ++i)
        state = reduced(state, run.frames[std::size_t(i)]);
    return state;
}

int windowStart(const benchmark::State &state)
{
    return state.range(0) == 0 ? 0 : kRunLength - kWindow;
}

// The reference: each frame's data parsed with Boost.JSON.
void parseFrameJson(benchmark::State &state)
{
    const ScriptedRun &run = scriptedRun();
    const int first = windowStart(state);
    for (auto _ : state) {
        for (int i = first; i < first + kWindow; ++i)
            benchmark::DoNotOptimize(json::parse(run.data[std::size_t(i)]));
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}
BENCHMARK(parseFrameJson)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void validateAndReduce(benchmark::State &state)
{
    const ScriptedRun &run = scriptedRun();
    const int first = windowStart(state);
    const orvex::OrvexResearchObservationState before = stateBefore(first);
    for (auto _ : state) {
        // The same frames are fed again in each iteration, so each one restarts from the state
        // before the window. This copy is part of the measured time.
        orvex::OrvexResearchObservationState observed = before;
        for (int i = first; i < first + kWindow; ++i)
            observed = reduced(observed, run.frames[std::size_t(i)]);
        benchmark::DoNotOptimize(observed.cursor());
    }
    // Counted before the window is applied, to show how much history the timed frames start with.
    state.counters["seen"] = double(before.seenArtifacts().size());
    state.SetItemsProcessed(state.iterations() * kWindow);
}
BENCHMARK(validateAndReduce)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
