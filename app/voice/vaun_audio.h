#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace orvex::engine {
class BinaryMessenger;
class EventChannel;
class EventSubscription;
} // namespace orvex::engine

namespace orvex {

enum class MicPermission { notDetermined, granted, denied, restricted };

class ORVEX_APP_EXPORT LiveAudioException : public std::exception {
public:
    LiveAudioException(QString code, QString message);
    const QString &code() const { return _code; }
    const QString &message() const { return _message; }
    QString toString() const;
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _code;
    QString _message;
    QByteArray _what;
};

struct LiveMicFrame {
    QByteArray pcm;
    double rms = 0;
};
struct LiveOutLevel {
    double level = 0;
};
struct LiveDrained { };
struct LiveRouteChanged { };
struct LiveAecChanged {
    bool enabled = false;
};
struct LiveSessionInactive { };
struct LiveSystemSleep { };
struct LiveAudioError {
    QString code;
};
using LiveAudioEvent = std::variant<LiveMicFrame, LiveOutLevel, LiveDrained, LiveRouteChanged,
    LiveAecChanged, LiveSessionInactive, LiveSystemSleep, LiveAudioError>;

// One map of the host's event channel; nothing for a malformed one.
ORVEX_APP_EXPORT std::optional<LiveAudioEvent> decodeLiveAudioEvent(const QVariant &value);

// The host's duplex voice audio as the session uses it (a fake stands in for tests).
class ORVEX_APP_EXPORT LiveAudio {
public:
    using Listener = std::function<void(const LiveAudioEvent &)>;
    virtual ~LiveAudio() = default;

    virtual QCoro::Task<MicPermission> permissionStatus() = 0;
    virtual QCoro::Task<MicPermission> requestPermission() = 0;
    // True when echo cancellation is on.
    virtual QCoro::Task<bool> start() = 0;
    virtual QCoro::Task<> setCapture(bool enabled) = 0;
    virtual QCoro::Task<> play(QByteArray pcm) = 0;
    virtual QCoro::Task<> interrupt() = 0;
    virtual QCoro::Task<> stop() = 0;
    // One listener at a time; an empty one stops listening.
    virtual void listen(Listener listener) = 0;
};

// The UI program's end of "orvextolvin/live_audio" and its event channel.
class ORVEX_APP_EXPORT PlatformLiveAudio : public QObject, public LiveAudio {
    Q_OBJECT
public:
    // Without a messenger every call fails as "unavailable".
    explicit PlatformLiveAudio(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void setMessenger(engine::BinaryMessenger *messenger);
    ~PlatformLiveAudio() override;

    QCoro::Task<MicPermission> permissionStatus() override;
    QCoro::Task<MicPermission> requestPermission() override;
    QCoro::Task<bool> start() override;
    QCoro::Task<> setCapture(bool enabled) override;
    QCoro::Task<> play(QByteArray pcm) override;
    QCoro::Task<> interrupt() override;
    QCoro::Task<> stop() override;
    void listen(Listener listener) override;
    // Stops the host's audio; a failure of it is ignored.
    QCoro::Task<> dispose();

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});

    QPointer<engine::BinaryMessenger> _messenger;
    Listener _listener;
    std::unique_ptr<engine::EventChannel> _events;
    QPointer<engine::EventSubscription> _subscription;
};

} // namespace orvex
