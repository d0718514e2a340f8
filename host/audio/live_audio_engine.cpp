/*
 * Runs live voice capture and playback, normally on a thread of its own. The public methods only
 * queue work for Core, which holds the state, so calls take effect one after another without
 * locks. Captured samples pass through the resampler and the chunker and leave as Mic events;
 * incoming PCM becomes buffers for the graph, while a level timer follows what has been heard.
 * When the route changes or the graph stops by itself, Core replaces the graph, and graph ids keep
 * callbacks of the old one out.
 */
#include "host/audio/live_audio_engine.h"

#include "host/audio/mic_resampler.h"
#include "host/audio/pcm16.h"
#include "host/audio/qt_audio_backend.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <deque>

Q_LOGGING_CATEGORY(lcLiveAudio, "orvex.host.liveaudio")

namespace orvex::host {

using namespace std::chrono_literals;
namespace event = live_audio_event;

namespace {

constexpr double kMicGain = 5.0;
constexpr double kOutputGain = 6.0;
// Integer division makes this 33 ms, about 30 levels a second.
constexpr auto kLevelInterval = std::chrono::milliseconds(1000 / 30);
constexpr auto kRebuildDelay = 150ms;
constexpr double kRebuildWindowSeconds = 10.0;
constexpr std::size_t kMaxRebuildAttempts = 5;

const QString kEngineStartFailed = QStringLiteral("engine_start_failed");

} // namespace

// All of the engine's state, on the engine's thread.
class LiveAudioEngine::Core : public QObject {
public:
    explicit Core(Services services)
        : _backend(std::move(services.backend)),
          _timers(std::move(services.timers)),
          _sessionEvents(services.sessionEvents)
    {
    }

    ~Core() override
    {
        // A dying engine tells nobody: its owner is going too.
        onEvent = nullptr;
        shutdown();
    }

    EventHandler onEvent;

    // With a graph already running this only reports its echo cancellation; the new configuration
    // is ignored until a stop. Otherwise the state of the previous session is reset before the
    // graph is built, and _running stays false if that fails.
    void start(const LiveAudioConfiguration &configuration, const StartCompletion &completion)
    {
        if (_running && _graph) {
            completion(_graph->aecEnabled());
            return;
        }
        if (!_backend->hasInputDevice()) {
            completion(LiveAudioFailure {
                QStringLiteral("no_input_device"), QStringLiteral("No microphone is available.")});
            return;
        }
        _config = configuration;
        _resampler = MicResampler::create(_config.inputRate);
        if (!_resampler) {
            completion(LiveAudioFailure {
                QStringLiteral("bad_format"), QStringLiteral("Unsupported capture format.")});
            return;
        }
        _chunker = PCMFrameChunker {PCMFrameChunker::frameBytesFor(_config.inputRate), {}};
        _reassembler.carry.reset();
        _timeline.windowFrames = OutputLevelTimeline::windowFramesFor(_config.outputRate);
        _timeline.gain = kOutputGain;
        _timeline.clear();
        _captureEnabled = true;
        _rebuildTimes.clear();

        auto built = buildGraph();
        if (auto *failure = std::get_if<LiveAudioFailure>(&built)) {
            completion(*failure);
            return;
        }
        // install emits the Aec event, so it goes out before the completion below; the channel
        // relies on that order.
        install(std::move(std::get<BuiltGraph>(built)));
        _running = true;
        observeSession();
        completion(_graph->aecEnabled());
    }

    // Switching either way drops the unfinished frame and the resampler's state, so sound from
    // before the switch is not joined to sound from after it.
    void setCapture(bool enabled)
    {
        _captureEnabled = enabled;
        _chunker.buffer.clear();
        if (_resampler)
            _resampler->reset();
    }

    void play(const QByteArray &pcm)
    {
        if (!_running || !_graph)
            return;
        auto buffer = makePlaybackBuffer(_reassembler.push(pcm));
        if (!buffer)
            return;
        // No pending buffer means a new burst, and frame counts restart at 0. Buffers of 480 and
        // 240 frames then give ends of 480 and 720, which levelTick compares with the player's
        // position.
        const bool idle = _pending == 0;
        if (idle) {
            _timeline.clear();
            _scheduledFrames = 0;
        }
        _timeline.append(*buffer);
        ++_pending;
        _scheduledFrames += qint64(buffer->size());
        _bufferEnds.push_back(_scheduledFrames);
        // The samples are moved away here, so the timeline and the frame count have to read them
        // first.
        _graph->schedule(std::move(*buffer));
        if (idle)
            startLevelTimer();
    }

    // Playback ends without a Drained event, which is left for bursts heard to the end or cut off
    // by a rebuild; only a zero level is sent if the meter was running.
    void interrupt()
    {
        _reassembler.carry.reset();
        resetPlayback();
    }

    // Also works when nothing is running: shutdown copes with a missing graph, and the completion
    // is called either way.
    void stop(const std::function<void()> &completion)
    {
        shutdown();
        if (completion)
            completion();
    }

private:
    void emitEvent(const LiveAudioEvent &value)
    {
        if (onEvent)
            onEvent(value);
    }

    struct BuiltGraph {
        std::unique_ptr<AudioGraph> graph;
        int id = 0;
    };
    using BuildResult = std::variant<BuiltGraph, LiveAudioFailure>;

    // Callbacks carry the id of the graph they were made for and only queue work, so a late
    // buffer or notice of a replaced graph is recognised and dropped.
    BuildResult assemble(bool useVoiceProcessing)
    {
        // Failed attempts use up a number too: if the try with voice processing was 1, the retry
        // is 2, and a late callback from try 1 no longer matches _graphId.
        const int id = ++_graphCounter;
        QPointer<Core> self(this);
        auto later = [self](std::function<void(Core &)> work) {
            if (self)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, work = std::move(work)] {
                        if (self)
                            work(*self);
                    },
                    Qt::QueuedConnection);
        };
        AudioGraphCallbacks callbacks {
            [later, id](std::vector<float> samples, double sampleRate) {
                later([id, samples = std::move(samples), sampleRate](
                          Core &core) { core.capture(samples, sampleRate, id); });
            },
            [later, id] { later([id](Core &core) { core.routeChanged(id); }); }};
        auto built = _backend->assemble(_config, useVoiceProcessing, std::move(callbacks));
        if (auto *failure = std::get_if<LiveAudioFailure>(&built))
            return *failure;
        return BuiltGraph {std::move(std::get<std::unique_ptr<AudioGraph>>(built)), id};
    }

    // Voice processing first; a graph that does not start with it gets one try without it.
    BuildResult buildGraph()
    {
        auto built = assemble(true);
        // Only a failed engine start is worth a second try; other failures are returned as they
        // are.
        if (auto *failure = std::get_if<LiveAudioFailure>(&built);
            failure && failure->code == kEngineStartFailed) {
            qCInfo(lcLiveAudio).noquote()
                << "LiveAudio: engine did not start with voice processing (" + failure->message
                    + "); retrying without it";
            return assemble(false);
        }
        return built;
    }

    // The event is sent for each installed graph, because a rebuilt one may differ in echo
    // cancellation from the one before.
    void install(BuiltGraph built)
    {
        _graph = std::move(built.graph);
        _graphId = built.id;
        emitEvent(event::Aec {_graph->aecEnabled()});
    }

    void capture(const std::vector<float> &samples, double sampleRate, int graphId)
    {
        // Buffers are queued, so some still arrive after a stop, a capture switch or a rebuild;
        // they are dropped before they can reach the resampler.
        if (!_running || !_captureEnabled || !_graph || _graphId != graphId || !_resampler)
            return;
        const QByteArray pcm = _resampler->convert(samples, sampleRate);
        if (pcm.isEmpty())
            return;
        for (const QByteArray &frame : _chunker.append(pcm))
            emitEvent(event::Mic {frame, PCM16::level(frame, kMicGain)});
    }

    // Heard buffers complete in order; the meter then reports the level at the player's
    // position.
    void levelTick()
    {
        const std::optional<qint64> position = _graph ? _graph->playerPosition() : std::nullopt;
        while (position && !_bufferEnds.empty() && *position >= _bufferEnds.front()) {
            _bufferEnds.pop_front();
            // completeBuffer has already dropped the timer and sent the zero level and Drained, so
            // no further level may follow.
            if (completeBuffer())
                return;
        }
        emitEvent(event::OutLevel {position ? _timeline.levelAt(*position) : 0.0});
    }

    // True when that was the last pending buffer.
    bool completeBuffer()
    {
        if (_pending == 0)
            return false;
        if (--_pending > 0)
            return false;
        // Ends the burst in the player, so that its position restarts with the next schedule just
        // as _scheduledFrames does in play.
        if (_graph)
            _graph->stopPlayer();
        stopLevelTimer();
        emitEvent(event::Drained {});
        return true;
    }

    void startLevelTimer()
    {
        if (!_levelTimer)
            _levelTimer = _timers->repeat(kLevelInterval, [this] { levelTick(); });
    }

    void stopLevelTimer()
    {
        // Without a running timer nothing is sent, so resetPlayback can call this at any time
        // without a stray zero level.
        if (!_levelTimer)
            return;
        _levelTimer.reset();
        emitEvent(event::OutLevel {0.0});
    }

    // Forgets the burst and silences the player but sends no Drained event; a caller that needs
    // one sends it itself, as rebuild does.
    void resetPlayback()
    {
        _pending = 0;
        _bufferEnds.clear();
        _scheduledFrames = 0;
        if (_graph)
            _graph->stopPlayer();
        _timeline.clear();
        stopLevelTimer();
    }

    void routeChanged(int graphId)
    {
        if (!_running || !_graph || _graphId != graphId)
            return;
        // Assigning drops a timer that is still waiting, so a run of notices leads to one check:
        // notices at 0, 50 and 100 ms give a single check at 250 ms.
        _rebuildWork = _timers->once(kRebuildDelay, [this, graphId] { rebuildCheck(graphId); });
    }

    void rebuildCheck(int graphId)
    {
        _rebuildWork.reset();
        if (!_running || !_graph || _graphId != graphId)
            return;
        const bool graphRunning = _graph->isRunning();
        // A notice only says that something may have changed. A graph that still runs on the
        // current route is left alone, while a stopped one goes on to be rebuilt.
        if (graphRunning && _backend->currentRoute() == _graph->route())
            return;
        const double now = _timers->uptimeSeconds();
        std::erase_if(
            _rebuildTimes, [now](double at) { return !(at > now - kRebuildWindowSeconds); });
        _rebuildTimes.push_back(now);
        // The current attempt is already counted, so within 10 seconds four rebuilds run and the
        // fifth is refused. A graph that still runs is then kept; a stopped one ends the session
        // with an error.
        if (_rebuildTimes.size() >= kMaxRebuildAttempts) {
            if (graphRunning) {
                qCInfo(lcLiveAudio)
                    << "LiveAudio: too many configuration changes; keeping the running engine";
            } else {
                shutdown();
                emitEvent(event::Error {QStringLiteral("route_unstable")});
            }
            return;
        }
        rebuild();
    }

    // The old graph is destroyed before the new one is built. Queued sound is lost, so a cut-off
    // burst is reported as Drained once the new graph is in place, ahead of RouteChanged. The
    // capture switch is left as it was, so a muted microphone stays muted. If no graph can be
    // built, the session ends with an error.
    void rebuild()
    {
        // Read before resetPlayback sets _pending to 0.
        const bool wasPlaying = _pending > 0;
        _reassembler.carry.reset();
        resetPlayback();
        _graph.reset();
        if (_resampler)
            _resampler->reset();
        _chunker.buffer.clear();
        auto built = buildGraph();
        if (auto *failure = std::get_if<LiveAudioFailure>(&built)) {
            shutdown();
            emitEvent(event::Error {failure->code});
            return;
        }
        install(std::move(std::get<BuiltGraph>(built)));
        if (wasPlaying)
            emitEvent(event::Drained {});
        emitEvent(event::RouteChanged {});
    }

    void observeSession()
    {
        // One set of connections per session is enough; a second would report each event twice.
        // shutdown clears the list, so the next start connects again.
        if (!_sessionEvents || !_sessionConnections.empty())
            return;
        _sessionConnections.push_back(connect(
            _sessionEvents, &SessionEvents::sessionResignedActive, this,
            [this] { captureOff(event::SessionInactive {}); }, Qt::QueuedConnection));
        _sessionConnections.push_back(connect(
            _sessionEvents, &SessionEvents::willSleep, this,
            [this] { captureOff(event::SystemSleep {}); }, Qt::QueuedConnection));
    }

    // Only capture stops: the graph and playback go on, and capture stays off until
    // setCapture(true) or a new start.
    void captureOff(const LiveAudioEvent &reason)
    {
        _captureEnabled = false;
        emitEvent(reason);
    }

    // Can be repeated, and start may follow it. resetPlayback comes before the graph is dropped
    // because it still stops that graph's player, and it may send a last zero level.
    void shutdown()
    {
        _rebuildWork.reset();
        _reassembler.carry.reset();
        resetPlayback();
        _graph.reset();
        _running = false;
        _chunker.buffer.clear();
        for (const auto &connection : _sessionConnections)
            disconnect(connection);
        _sessionConnections.clear();
    }

    std::unique_ptr<AudioBackend> _backend;
    std::unique_ptr<AudioTimers> _timers;
    QPointer<SessionEvents> _sessionEvents;

    LiveAudioConfiguration _config;
    bool _running = false;
    bool _captureEnabled = true;
    std::unique_ptr<AudioGraph> _graph;
    // The number of the installed graph, while _graphCounter is the last number handed out; they
    // differ during a build and after a failed one.
    int _graphId = 0;
    int _graphCounter = 0;
    std::optional<MicResampler> _resampler;
    PCMFrameChunker _chunker;
    PCM16Reassembler _reassembler;
    int _pending = 0;
    // Where each pending buffer ends, in frames from the start of the burst.
    std::deque<qint64> _bufferEnds;
    qint64 _scheduledFrames = 0;
    std::unique_ptr<AudioTimer> _levelTimer;
    OutputLevelTimeline _timeline;
    std::vector<QMetaObject::Connection> _sessionConnections;
    // Set while a check is waiting after a configuration notice.
    std::unique_ptr<AudioTimer> _rebuildWork;
    std::vector<double> _rebuildTimes;
};

// Without a thread of its own the Core stays on the calling thread, and work is still queued, so
// that thread needs a running event loop.
LiveAudioEngine::LiveAudioEngine(Services services, Threading threading)
{
    _core = new Core(std::move(services));
    if (threading == Threading::OwnThread) {
        _thread = new QThread;
        _thread->setObjectName(QStringLiteral("live-audio"));
        _core->moveToThread(_thread);
        // The graph's devices belong to the engine thread: they are torn down there, when the
        // thread finishes.
        QObject::connect(_thread, &QThread::finished, _core, &QObject::deleteLater);
        _thread->start(QThread::TimeCriticalPriority);
    }
}

LiveAudioEngine::~LiveAudioEngine()
{
    if (!_thread) {
        delete _core;
        return;
    }
    // Ending the event loop emits finished, which has the Core deleted on that thread before
    // wait() returns.
    _thread->quit();
    if (_thread->wait(2000))
        delete _thread;
    // else the audio stack hangs; the thread is left to the process's exit rather than
    // destroyed while it runs.
}

// Queued even when called from the Core's own thread, so work runs in the order it was posted.
// Work still waiting when the Core is destroyed is discarded with it.
void LiveAudioEngine::post(std::function<void(Core &)> work)
{
    QMetaObject::invokeMethod(
        _core, [core = _core, work = std::move(work)] { work(*core); }, Qt::QueuedConnection);
}

// The handler is called on the engine's thread. It is set through the queue as well, so setting it
// before start is enough to receive the first events.
void LiveAudioEngine::setOnEvent(EventHandler handler)
{
    post([handler = std::move(handler)](Core &core) { core.onEvent = handler; });
}

void LiveAudioEngine::start(const LiveAudioConfiguration &configuration, StartCompletion completion)
{
    post([configuration, completion = std::move(completion)](
             Core &core) { core.start(configuration, completion); });
}

void LiveAudioEngine::setCapture(bool enabled)
{
    post([enabled](Core &core) { core.setCapture(enabled); });
}

void LiveAudioEngine::play(const QByteArray &pcm)
{
    post([pcm](Core &core) { core.play(pcm); });
}

void LiveAudioEngine::interrupt()
{
    post([](Core &core) { core.interrupt(); });
}

void LiveAudioEngine::stop(std::function<void()> completion)
{
    post([completion = std::move(completion)](Core &core) { core.stop(completion); });
}

std::unique_ptr<LiveAudioEngine> LiveAudioEngine::create(SessionEvents *sessionEvents)
{
    return std::make_unique<LiveAudioEngine>(Services {std::make_unique<QtAudioBackend>(),
                                                 std::make_unique<QtAudioTimers>(), sessionEvents},
        Threading::OwnThread);
}

} // namespace orvex::host
