/*
 * Bridges the voice session to the platform's live audio through two channels: a method channel
 * for commands and an event channel for what comes back. Commands all go through invoke, which
 * turns platform failures into LiveAudioException. Incoming values are decoded into typed events,
 * and malformed or unknown ones are dropped before the listener sees them. Both directions need a
 * messenger: without one, commands throw and listen only stores the listener.
 */
#include "app/voice/vaun_audio.h"

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

namespace orvex {

namespace {

const QString kMethods = QStringLiteral("orvextolvin/live_audio");
const QString kEvents = QStringLiteral("orvextolvin/live_audio/events");

// Anything unexpected, including a missing or non-text answer, reads as notDetermined, never as
// granted.
MicPermission permissionOf(const QVariant &answer)
{
    const QString text = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    if (text == QLatin1String("granted"))
        return MicPermission::granted;
    if (text == QLatin1String("denied"))
        return MicPermission::denied;
    if (text == QLatin1String("restricted"))
        return MicPermission::restricted;
    return MicPermission::notDetermined;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

// A missing key yields an invalid variant, which fails isNumber and so gives the fallback too.
double numberOr(const QVariantMap &map, const QString &key, double fallback)
{
    const auto value = map.value(key);
    return isNumber(value) ? value.toDouble() : fallback;
}

} // namespace

// toString() reads _code and _message, so both must be initialized before _what.
LiveAudioException::LiveAudioException(QString code, QString message)
    : _code(std::move(code)), _message(std::move(message)), _what(toString().toUtf8())
{
}

QString LiveAudioException::toString() const
{
    return _message.isEmpty() ? QStringLiteral("LiveAudioException(%1)").arg(_code)
                              : QStringLiteral("LiveAudioException(%1): %2").arg(_code, _message);
}

// Fields differ in how strict they are. A mic event without bytes or an aec event without a bool
// is dropped, while a missing rms or level becomes 0.0. A value that is not a map, or has no known
// type, gives nullopt.
std::optional<LiveAudioEvent> decodeLiveAudioEvent(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("mic")) {
        const QVariant pcm = map.value(QStringLiteral("pcm"));
        if (pcm.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return LiveMicFrame {pcm.toByteArray(), numberOr(map, QStringLiteral("rms"), 0.0)};
    }
    if (type == QLatin1String("out_level"))
        return LiveOutLevel {numberOr(map, QStringLiteral("level"), 0.0)};
    if (type == QLatin1String("drained"))
        return LiveDrained {};
    if (type == QLatin1String("route_changed"))
        return LiveRouteChanged {};
    if (type == QLatin1String("aec")) {
        const QVariant enabled = map.value(QStringLiteral("enabled"));
        if (enabled.typeId() != QMetaType::Bool)
            return std::nullopt;
        return LiveAecChanged {enabled.toBool()};
    }
    if (type == QLatin1String("session_inactive"))
        return LiveSessionInactive {};
    if (type == QLatin1String("system_sleep"))
        return LiveSystemSleep {};
    if (type == QLatin1String("error")) {
        const QVariant code = map.value(QStringLiteral("code"));
        // An error without a usable code is still delivered, with an empty code, so that the
        // failure itself is not lost.
        return LiveAudioError {code.typeId() == QMetaType::QString ? code.toString() : QString()};
    }
    return std::nullopt;
}

PlatformLiveAudio::PlatformLiveAudio(engine::BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), _messenger(messenger)
{
}

PlatformLiveAudio::~PlatformLiveAudio() = default;

void PlatformLiveAudio::setMessenger(engine::BinaryMessenger *messenger)
{
    // invoke reads this pointer on each call, so the next command already uses the new messenger.
    _messenger = messenger;
}

// The one path for commands. A missing messenger and a method the platform does not implement look
// the same to callers: code "unavailable". Platform errors keep their own code and message, and
// other exceptions pass through. The arguments are taken by value so that they live in the
// coroutine's frame across the await.
QCoro::Task<QVariant> PlatformLiveAudio::invoke(QString method, QVariant arguments)
{
    if (!_messenger)
        throw LiveAudioException(QStringLiteral("unavailable"),
            QStringLiteral("Live audio needs the OrvexTolvin Mac app."));
    // Made anew for each call and kept in this frame until the reply arrives.
    engine::MethodChannel channel(*_messenger, engine::BinaryMessenger::Side::App, kMethods);
    try {
        co_return co_await channel.invokeMethod(method, arguments);
    } catch (const engine::MethodNotImplemented &) {
        throw LiveAudioException(QStringLiteral("unavailable"),
            QStringLiteral("Live audio needs the OrvexTolvin Mac app."));
    } catch (const engine::PlatformException &failure) {
        throw LiveAudioException(failure.code(), failure.message());
    }
}

QCoro::Task<MicPermission> PlatformLiveAudio::permissionStatus()
{
    co_return permissionOf(co_await invoke(QStringLiteral("permissionStatus")));
}

QCoro::Task<MicPermission> PlatformLiveAudio::requestPermission()
{
    co_return permissionOf(co_await invoke(QStringLiteral("requestPermission")));
}

QCoro::Task<bool> PlatformLiveAudio::start()
{
    const QVariantMap rates {{QStringLiteral("inRate"), 16000}, {QStringLiteral("outRate"), 24000}};
    const QVariant answer = co_await invoke(QStringLiteral("start"), rates);
    const QVariant aec = answer.toMap().value(QStringLiteral("aec"));
    // False means that the answer did not confirm aec, not that starting failed; a failed start
    // throws from invoke.
    co_return answer.typeId() == QMetaType::QVariantMap &&aec.typeId()
        == QMetaType::Bool &&aec.toBool();
}

QCoro::Task<> PlatformLiveAudio::setCapture(bool enabled)
{
    const QVariantMap capture {{QStringLiteral("enabled"), enabled}};
    co_await invoke(QStringLiteral("setCapture"), capture);
}

QCoro::Task<> PlatformLiveAudio::play(QByteArray pcm)
{
    co_await invoke(QStringLiteral("play"), pcm);
}

QCoro::Task<> PlatformLiveAudio::interrupt()
{
    co_await invoke(QStringLiteral("interrupt"));
}

QCoro::Task<> PlatformLiveAudio::stop()
{
    co_await invoke(QStringLiteral("stop"));
}

// Stops the audio but swallows LiveAudioException, so teardown also completes where no messenger
// was ever set. Other exceptions still reach the caller.
QCoro::Task<> PlatformLiveAudio::dispose()
{
    try {
        co_await stop();
    } catch (const LiveAudioException &) {
    }
}

// Replaces the listener every time but subscribes at most once. An empty listener silences
// delivery and leaves an existing subscription in place.
void PlatformLiveAudio::listen(Listener listener)
{
    _listener = std::move(listener);
    // With no messenger yet, the listener is stored but nothing is subscribed; listen has to be
    // called again once there is one.
    if (!_listener || _subscription || !_messenger)
        return;
    // Made once on first use and shared by every later listener.
    _events = std::make_unique<engine::EventChannel>(
        *_messenger, engine::BinaryMessenger::Side::App, kEvents);
    _subscription = _events->listen({}, this);
    // The handler looks up _listener at each event, so a replacement takes effect without
    // reconnecting. Using this object as the context ends the connection when it is destroyed.
    connect(_subscription, &engine::EventSubscription::eventArrived, this,
        [this](const QVariant &value) {
            const auto event = decodeLiveAudioEvent(value);
            if (event && _listener)
                _listener(*event);
        });
}

} // namespace orvex

#include "moc_vaun_audio.cpp"
