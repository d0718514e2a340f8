#pragma once

#include "host/audio/audio_graph.h"
#include "host/audio/audio_timers.h"
#include "host/audio/live_audio_types.h"
#include "host/audio/session_events.h"

#include <QObject>

#include <functional>
#include <memory>
#include <variant>

class QThread;

namespace orvex::host {

// Full-duplex voice audio: captures the microphone, converts it to 16-bit mono at the session's
// input rate in 20 ms frames with their levels, plays 16-bit mono speech at the output rate with
// a 30-per-second level meter, tells when everything queued has been heard, and rebuilds its
// graph when the audio route changes (at most 4 times in any 10 s).
//
// Every operation may be called from any thread: it only queues work on the engine's thread,
// where all state lives. Events and completions are called on that thread.
class LiveAudioEngine {
public:
    using EventHandler = std::function<void(const LiveAudioEvent &event)>;
    // Success carries whether echo cancellation runs.
    using StartResult = std::variant<bool, LiveAudioFailure>;
    using StartCompletion = std::function<void(const StartResult &result)>;

    struct Services {
        std::unique_ptr<AudioBackend> backend;
        std::unique_ptr<AudioTimers> timers;
        // Not owned; may be null. Must outlive the engine.
        SessionEvents *sessionEvents = nullptr;
    };
    enum class Threading {
        // Work runs on a thread of the engine's own (the host).
        OwnThread,
        // Work runs on the calling thread's event loop (tests).
        CallingThread,
    };

    LiveAudioEngine(Services services, Threading threading);
    ~LiveAudioEngine();
    LiveAudioEngine(const LiveAudioEngine &) = delete;
    LiveAudioEngine &operator=(const LiveAudioEngine &) = delete;

    // Set once, before the first start.
    void setOnEvent(EventHandler handler);

    // A start while running answers success at once and keeps the running configuration.
    void start(const LiveAudioConfiguration &configuration, StartCompletion completion);
    void setCapture(bool enabled);
    // 16-bit mono little-endian PCM at the output rate; dropped while stopped.
    void play(const QByteArray &pcm);
    // Drops all queued and playing speech.
    void interrupt();
    void stop(std::function<void()> completion = {});

    // The engine's Qt Multimedia devices, its own thread, session events from logind.
    static std::unique_ptr<LiveAudioEngine> create(SessionEvents *sessionEvents);

private:
    class Core;
    void post(std::function<void(Core &)> work);

    QThread *_thread = nullptr;
    Core *_core = nullptr;
};

} // namespace orvex::host
