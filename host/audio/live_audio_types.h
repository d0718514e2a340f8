#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace orvex::host {

// How strongly voice processing lowers other applications' audio while the session runs.
enum class DuckingLevel { systemDefault, min, mid, max };

std::optional<DuckingLevel> duckingLevelFromString(const QString &raw);
QString duckingLevelName(DuckingLevel level);

// The settings of one start of the live audio engine.
struct LiveAudioConfiguration {
    int inputRate = 16000;
    int outputRate = 24000;
    DuckingLevel ducking = DuckingLevel::min;
};

struct LiveAudioFailure {
    QString code;
    QString message;
};

// What the engine reports to its owner, on the engine's thread.
namespace live_audio_event {
struct Mic {
    QByteArray pcm;
    double rms = 0.0;
};
struct OutLevel {
    double level = 0.0;
};
struct Error {
    QString code;
};
struct Aec {
    bool enabled = false;
};
struct Drained { };
struct RouteChanged { };
struct SessionInactive { };
struct SystemSleep { };
} // namespace live_audio_event

using LiveAudioEvent
    = std::variant<live_audio_event::Mic, live_audio_event::OutLevel, live_audio_event::Error,
        live_audio_event::Aec, live_audio_event::Drained, live_audio_event::RouteChanged,
        live_audio_event::SessionInactive, live_audio_event::SystemSleep>;

} // namespace orvex::host
