#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/audio/live_audio_engine.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvex::host {

// The host's end of the live voice audio protocol: "orvextolvin/live_audio" answers the UI
// program's calls (permission, start, capture switch, playback, interrupt, stop) and
// "orvextolvin/live_audio/events" streams the engine's events while the UI program listens.
class LiveAudioChannel : public QObject {
    Q_OBJECT
public:
    // The microphone permission: "granted", "denied", "restricted" or "notDetermined".
    using PermissionStatus = std::function<QString()>;

    // The process's engine over the default audio devices. Linux asks applications for no
    // microphone permission, so it always reads "granted".
    explicit LiveAudioChannel(engine::BinaryMessenger &messenger);
    LiveAudioChannel(engine::BinaryMessenger &messenger, std::unique_ptr<LiveAudioEngine> engine,
        PermissionStatus permission);
    ~LiveAudioChannel() override;

    // At termination: stops the engine, waiting for it at most 0.5 s.
    void shutdown();

    static QVariantMap eventMap(const LiveAudioEvent &event);

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    QCoro::Task<QVariant> start(const QVariant &arguments);
    QCoro::Task<QVariant> stop();

    std::unique_ptr<SessionEvents> _sessionEvents;
    std::unique_ptr<LiveAudioEngine> _engine;
    PermissionStatus _permission;
    engine::MethodChannel _methods;
    engine::EventChannel _events;
    engine::EventSink _sink;
};

} // namespace orvex::host
