/*
 * Replaces the audio devices and the clock with objects that a test drives by hand. The backend,
 * the graphs it assembles and the test share one FakeAudioWorld: the test sets routes and failures
 * there, and the graphs report their creation and teardown to it. Captured samples and
 * configuration changes go from the test through the graph's callbacks to the code that asked for
 * the graph. Time is shared in the same way: ManualAudioTimers and its Control hold the same
 * entries and clock, so timers made by either side of the test move together.
 */
#pragma once

#include "host/audio/audio_graph.h"
#include "host/audio/audio_timers.h"
#include "tests/host/posted_events.h"

#include <QThread>

#include <deque>
#include <memory>

// An audio platform the tests control: devices, graph start failures, captured buffers, the
// player's position and route changes; and timers that move only when a test advances them.
namespace orvex::test {

using host::AudioRoute;
using host::LiveAudioFailure;

struct FakeAudioWorld;

class FakeAudioGraph : public host::AudioGraph {
public:
    FakeAudioGraph(
        FakeAudioWorld &world, AudioRoute route, host::AudioGraphCallbacks callbacks, bool aec);
    ~FakeAudioGraph() override;

    bool aecEnabled() const override { return _aec; }
    AudioRoute route() const override { return _route; }
    bool isRunning() const override { return running; }
    void schedule(std::vector<float> samples) override { scheduled.push_back(std::move(samples)); }
    // Drops what was scheduled and forgets the position, as a stopped player has none. The count
    // also goes up when nothing was scheduled.
    void stopPlayer() override
    {
        scheduled.clear();
        position.reset();
        ++playerStops;
    }
    std::optional<qint64> playerPosition() const override { return position; }

    // What the platform would do.
    void capture(const std::vector<float> &samples, double rate)
    {
        _callbacks.captured(samples, rate);
    }
    void changeConfiguration() { _callbacks.configurationChanged(); }
    // Returned by value, so a test can keep the callbacks and call them after the graph is gone.
    host::AudioGraphCallbacks callbacks() const { return _callbacks; }

    bool running = true;
    std::vector<std::vector<float>> scheduled;
    std::optional<qint64> position;
    int playerStops = 0;

private:
    // A plain reference that the destructor still writes through, so the world must outlive each
    // graph.
    FakeAudioWorld &_world;
    AudioRoute _route;
    host::AudioGraphCallbacks _callbacks;
    bool _aec;
};

struct FakeAudioWorld {
    bool inputDevice = true;
    // A graph copies the route when it is assembled. Changing it here afterwards changes what the
    // backend reports, while a graph already built keeps its old route.
    AudioRoute route {"mic", 48000, 2, "speaker", 48000};
    bool voiceProcessing = false;
    // Outcomes of the next graph starts, oldest first; success when empty.
    std::deque<LiveAudioFailure> failures;
    // Every assembly: whether voice processing was asked for.
    std::vector<bool> assemblies;
    std::vector<host::LiveAudioConfiguration> configurations;
    // The graph built last, or null once that one is destroyed. It is not owned here: the graph
    // sets and clears it itself.
    FakeAudioGraph *graph = nullptr;
    int teardowns = 0;
    // Tearing a graph down blocks its thread this long (a stuck audio stack).
    int teardownMs = 0;
};

inline FakeAudioGraph::FakeAudioGraph(
    FakeAudioWorld &world, AudioRoute route, host::AudioGraphCallbacks callbacks, bool aec)
    : _world(world), _route(std::move(route)), _callbacks(std::move(callbacks)), _aec(aec)
{
    _world.graph = this;
}

inline FakeAudioGraph::~FakeAudioGraph()
{
    // A replacement may be built before the old graph goes. If B has registered itself by the time
    // A is destroyed, the pointer must stay on B.
    if (_world.graph == this)
        _world.graph = nullptr;
    ++_world.teardowns;
    if (_world.teardownMs > 0)
        QThread::msleep(_world.teardownMs);
}

class FakeAudioBackend : public host::AudioBackend {
public:
    explicit FakeAudioBackend(std::shared_ptr<FakeAudioWorld> world) : _world(std::move(world)) { }

    bool hasInputDevice() const override { return _world->inputDevice; }
    AudioRoute currentRoute() const override { return _world->route; }
    std::variant<std::unique_ptr<host::AudioGraph>, LiveAudioFailure> assemble(
        const host::LiveAudioConfiguration &configuration, bool useVoiceProcessing,
        host::AudioGraphCallbacks callbacks) override
    {
        // Recorded before the failure check, so attempts that fail are listed too.
        _world->assemblies.push_back(useVoiceProcessing);
        _world->configurations.push_back(configuration);
        if (!_world->failures.empty()) {
            LiveAudioFailure failure = _world->failures.front();
            _world->failures.pop_front();
            return failure;
        }
        // Echo cancellation is on only when the caller asks for it and the world offers it; asking
        // for it in a world without it still gives a graph, with aecEnabled() false.
        return std::make_unique<FakeAudioGraph>(*_world, _world->route, std::move(callbacks),
            useVoiceProcessing && _world->voiceProcessing);
    }

private:
    std::shared_ptr<FakeAudioWorld> _world;
};

// Timers that fire only inside advance(), in order of their due time, each seeing its own time.
class ManualAudioTimers : public host::AudioTimers {
public:
    struct Entry {
        double due = 0.0;
        double interval = 0.0; // 0 for a one-shot
        std::uint64_t order = 0;
        std::function<void()> fire;
        // Cleared when a one-shot fires or when its handle is destroyed; advance() then drops the
        // entry.
        bool alive = true;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    ManualAudioTimers()
        : _entries(std::make_shared<Entries>()), _now(std::make_shared<double>(100.0))
    {
    }

    double uptimeSeconds() const override { return *_now; }
    std::unique_ptr<host::AudioTimer> once(
        std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return add(delay.count() / 1000.0, 0.0, std::move(fire));
    }
    // The first tick is due at once, not after one interval: made at 100.0 with 20 ms, it ticks at
    // 100.00, 100.02, 100.04, and even advance(0) fires the first.
    std::unique_ptr<host::AudioTimer> repeat(
        std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        return add(0.0, interval.count() / 1000.0, std::move(tick));
    }

    // A handle the test keeps to move time after the engine has taken the timers.
    struct Control {
        std::shared_ptr<Entries> entries;
        std::shared_ptr<double> now;

        // Fires everything due up to the target, then sets the clock to it. From 100.0, with a 20
        // ms repeat and a 30 ms one-shot, advance(0.05) fires the repeat at 100.00 and 100.02, the
        // one-shot at 100.03 and the repeat at 100.04, and ends at 100.05.
        void advance(double seconds)
        {
            const double target = *now + seconds;
            for (;;) {
                // Repeated in each round, because a callback may add timers or destroy handles; a
                // timer cancelled by an earlier callback must not fire.
                std::erase_if(*entries, [](const auto &entry) { return !entry->alive; });
                auto next = std::min_element(
                    entries->begin(), entries->end(), [](const auto &a, const auto &b) {
                        // Timers due at the same time fire in the order they were made.
                        return a->due < b->due || (a->due == b->due && a->order < b->order);
                    });
                // The small slack lets a timer due exactly at the target fire despite rounding in
                // the summed times.
                if (next == entries->end() || (*next)->due > target + 1e-9)
                    break;
                // A copy of the pointer, since the callback may add a timer and so move the
                // vector's storage under the iterator.
                const std::shared_ptr<Entry> entry = *next;
                *now = std::max(*now, entry->due);
                // Settled before the callback runs, so that a callback which destroys its own
                // handle has the last word. The next due time counts from the last one, which
                // keeps repeats from drifting.
                if (entry->interval > 0.0)
                    entry->due += entry->interval;
                else
                    entry->alive = false;
                entry->fire();
            }
            *now = target;
        }
        int active() const
        {
            return int(std::count_if(
                entries->begin(), entries->end(), [](const auto &entry) { return entry->alive; }));
        }
    };
    Control control() const { return {_entries, _now}; }

private:
    class Handle : public host::AudioTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) { }
        // Only marks the entry, so a handle may be destroyed while advance() is walking the list.
        ~Handle() override { _entry->alive = false; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    std::unique_ptr<host::AudioTimer> add(double delay, double interval, std::function<void()> fire)
    {
        auto entry = std::make_shared<Entry>(
            Entry {*_now + delay, interval, _nextOrder++, std::move(fire), true});
        _entries->push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    std::shared_ptr<Entries> _entries;
    std::shared_ptr<double> _now;
    std::uint64_t _nextOrder = 0;
};

} // namespace orvex::test
