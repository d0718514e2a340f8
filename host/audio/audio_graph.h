#pragma once

#include "host/audio/live_audio_types.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvex::host {

// What a graph captures from and plays into, as it was when the graph started.
struct AudioRoute {
    QByteArray inputDevice;
    double inputSampleRate = 0.0;
    int inputChannels = 0;
    QByteArray outputDevice;
    double outputSampleRate = 0.0;

    bool operator==(const AudioRoute &) const = default;
};

// One built and started audio graph: capture from the input device and a player into the output
// device. Destroying it tears it down.
class AudioGraph {
public:
    virtual ~AudioGraph() = default;

    // Whether echo cancellation runs on the capture.
    virtual bool aecEnabled() const = 0;
    // The route recorded when the graph started.
    virtual AudioRoute route() const = 0;
    // False once capture or playback has stopped on its own (a device went away or failed).
    virtual bool isRunning() const = 0;

    // Queues float samples at the output rate; a player at rest starts a new burst with them.
    virtual void schedule(std::vector<float> samples) = 0;
    // Drops everything queued; the next schedule starts a new burst.
    virtual void stopPlayer() = 0;
    // Frames of the current burst that have been heard, negative before its first frame; none
    // while the player has no time to report.
    virtual std::optional<qint64> playerPosition() const = 0;
};

struct AudioGraphCallbacks {
    // The first channel of each captured buffer and its sample rate.
    std::function<void(std::vector<float> samples, double sampleRate)> captured;
    // The route or format may have changed, or the graph stopped on its own.
    std::function<void()> configurationChanged;
};

// The platform's audio devices, as the live audio engine uses them. Called on the engine's
// thread only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual bool hasInputDevice() const = 0;
    // The route a graph built now would take.
    virtual AudioRoute currentRoute() const = 0;
    // Builds and starts a graph with voice processing when asked and available.
    virtual std::variant<std::unique_ptr<AudioGraph>, LiveAudioFailure> assemble(
        const LiveAudioConfiguration &configuration, bool useVoiceProcessing,
        AudioGraphCallbacks callbacks)
        = 0;
};

} // namespace orvex::host
