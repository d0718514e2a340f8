/*
 * Translates between the UI program's channel messages and the live audio engine. handle checks
 * arguments and passes calls on, start and stop wait for the engine's completion, and eventMap
 * turns events into maps for the listener. The engine calls back on its own thread, so events and
 * answers are queued to this object's thread, which also keeps them in order.
 */
#include "host/audio/live_audio_channel.h"

#include "engine/platform_exception.h"
#include "host/bridge_arguments.h"
#include "host/bridge_channels.h"

#include <QFuture>
#include <QPromise>
#include <QSemaphore>
#include <qcoro/qcorofuture.h>

namespace orvex::host {

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 96000;
constexpr int kShutdownWaitMs = 500;

QString granted()
{
    return QStringLiteral("granted");
}

engine::PlatformException badArgs(const QString &message)
{
    return engine::PlatformException(QStringLiteral("bad_args"), message);
}

// A missing value gives the fallback. A plain narrowing would turn 4294983296 into 16000 and let
// it pass; clamped, it becomes 96001, which start refuses, and 5 becomes 7999.
int rateArgument(const QVariantMap &map, const QString &key, int fallback)
{
    const std::optional<qint64> value = arguments::integer(map, key);
    if (!value)
        return fallback;
    // Out-of-range values are refused by the caller; keep them out of range when narrowing.
    return int(std::clamp<qint64>(*value, kMinRate - 1, kMaxRate + 1));
}

} // namespace

LiveAudioChannel::LiveAudioChannel(engine::BinaryMessenger &messenger)
    : LiveAudioChannel(messenger, nullptr, granted)
{
}

LiveAudioChannel::LiveAudioChannel(engine::BinaryMessenger &messenger,
    std::unique_ptr<LiveAudioEngine> audioEngine, PermissionStatus permission)
    : _engine(std::move(audioEngine)),
      _permission(std::move(permission)),
      _methods(
          messenger, engine::BinaryMessenger::Side::Host, QStringLiteral("orvextolvin/live_audio")),
      _events(messenger, engine::BinaryMessenger::Side::Host,
          QStringLiteral("orvextolvin/live_audio/events"))
{
    if (!_engine) {
        // Made only along with the default engine. The engine gets a plain pointer to it, so this
        // object keeps it and lets the engine go first.
        _sessionEvents = std::make_unique<LogindSessionEvents>();
        _engine = LiveAudioEngine::create(_sessionEvents.get());
    }
    // Runs on the engine's thread: the map is built there, then handed to the main thread, in
    // the order the engine produced the events.
    QPointer<LiveAudioChannel> self(this);
    _engine->setOnEvent([self](const LiveAudioEvent &event) {
        const QVariantMap map = eventMap(event);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, map] {
                    // The sink is checked at delivery, so events that arrive while nobody listens
                    // are dropped, not kept for a later listener.
                    if (self && self->_sink.isActive())
                        self->_sink.success(map);
                },
                Qt::QueuedConnection);
    });
    forwardCalls(_methods, this, &LiveAudioChannel::handle);
    keepListener(_events, this, _sink);
}

LiveAudioChannel::~LiveAudioChannel()
{
    // The engine's thread hands events to this object: it stops first.
    _engine.reset();
}

QCoro::Task<QVariant> LiveAudioChannel::handle(engine::MethodCall call)
{
    const QString &method = call.method;
    // Both calls read the same status function, and a status other than "granted" is not an error
    // here; start is what refuses it.
    if (method == QLatin1String("permissionStatus") || method == QLatin1String("requestPermission"))
        co_return _permission();
    if (method == QLatin1String("start"))
        co_return co_await start(call.arguments);
    if (method == QLatin1String("setCapture")) {
        const std::optional<bool> enabled
            = arguments::boolean(arguments::map(call.arguments), QStringLiteral("enabled"));
        if (!enabled)
            throw badArgs(QStringLiteral("setCapture needs `enabled`."));
        // The engine only queues the change, so the answer means it was accepted, not that it has
        // taken effect. The same holds for play and interrupt.
        _engine->setCapture(*enabled);
        co_return QVariant();
    }
    if (method == QLatin1String("play")) {
        if (call.arguments.typeId() != QMetaType::QByteArray)
            throw badArgs(QStringLiteral("play needs PCM bytes."));
        _engine->play(call.arguments.toByteArray());
        co_return QVariant();
    }
    if (method == QLatin1String("interrupt")) {
        _engine->interrupt();
        co_return QVariant();
    }
    if (method == QLatin1String("stop"))
        co_return co_await stop();
    throw engine::MethodNotImplemented();
}

// Checks permission and arguments before the engine is touched, then suspends until the engine's
// completion arrives. The permission is read again on each start, so a change since the last one
// counts.
QCoro::Task<QVariant> LiveAudioChannel::start(const QVariant &args)
{
    if (_permission() != granted())
        throw engine::PlatformException(QStringLiteral("permission_denied"),
            QStringLiteral("Microphone access is not granted."));
    const QVariantMap map = arguments::map(args);
    LiveAudioConfiguration configuration;
    configuration.inputRate = rateArgument(map, QStringLiteral("inRate"), 16000);
    configuration.outputRate = rateArgument(map, QStringLiteral("outRate"), 24000);
    const std::optional<QString> ducking = arguments::text(map, QStringLiteral("ducking"));
    // A missing or unknown ducking name falls back to min, whereas a bad sample rate fails the
    // call.
    configuration.ducking = ducking ? duckingLevelFromString(*ducking).value_or(DuckingLevel::min)
                                    : DuckingLevel::min;
    for (const int rate : {configuration.inputRate, configuration.outputRate})
        if (rate < kMinRate || rate > kMaxRate)
            throw badArgs(QStringLiteral("Sample rates must be between 8000 and 96000."));

    // The answer takes the same hop to this thread as the events, so the start's "aec" event
    // reaches the UI program before the answer.
    auto promise = std::make_shared<QPromise<LiveAudioEngine::StartResult>>();
    promise->start();
    QFuture<LiveAudioEngine::StartResult> answer = promise->future();
    QPointer<LiveAudioChannel> self(this);
    _engine->start(configuration, [self, promise](const LiveAudioEngine::StartResult &result) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [promise, result] {
                    promise->addResult(result);
                    promise->finish();
                },
                Qt::QueuedConnection);
    });
    co_await answer;
    // If the completion is dropped before it finishes the promise, the promise's destructor
    // cancels and finishes the future. The wait then ends without a result, and result() would
    // have nothing to return.
    if (answer.resultCount() == 0)
        co_return QVariant();
    const LiveAudioEngine::StartResult result = answer.result();
    if (const auto *failure = std::get_if<LiveAudioFailure>(&result))
        throw engine::PlatformException(failure->code, failure->message);
    co_return QVariantMap {{QStringLiteral("aec"), std::get<bool>(result)}};
}

// Events the engine emits while stopping, such as the closing zero level, are queued to this
// thread before the completion and so reach the UI program before the answer.
QCoro::Task<QVariant> LiveAudioChannel::stop()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> stopped = promise->future();
    QPointer<LiveAudioChannel> self(this);
    _engine->stop([self, promise] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    co_await stopped;
    co_return QVariant();
}

void LiveAudioChannel::shutdown()
{
    // The engine's thread releases the semaphore directly, because a call queued to this thread
    // could not run while it is blocked here. It is shared since the release may come after the
    // wait has timed out and this function has returned.
    auto stopped = std::make_shared<QSemaphore>();
    _engine->stop([stopped] { stopped->release(); });
    stopped->tryAcquire(1, kShutdownWaitMs);
}

QVariantMap LiveAudioChannel::eventMap(const LiveAudioEvent &event)
{
    namespace e = live_audio_event;
    const QString type = QStringLiteral("type");
    // The last branch has no type check: whatever is not matched above is sent as "system_sleep",
    // so a new event type needs a branch of its own.
    return std::visit(
        [&type](const auto &value) -> QVariantMap {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, e::Mic>)
                return {{type, QStringLiteral("mic")},
                    {QStringLiteral("pcm"), QByteArray(value.pcm.constData(), value.pcm.size())},
                    {QStringLiteral("rms"), value.rms}};
            else if constexpr (std::is_same_v<T, e::OutLevel>)
                return {
                    {type, QStringLiteral("out_level")}, {QStringLiteral("level"), value.level}};
            else if constexpr (std::is_same_v<T, e::Error>)
                return {{type, QStringLiteral("error")}, {QStringLiteral("code"), value.code}};
            else if constexpr (std::is_same_v<T, e::Aec>)
                return {{type, QStringLiteral("aec")}, {QStringLiteral("enabled"), value.enabled}};
            else if constexpr (std::is_same_v<T, e::Drained>)
                return {{type, QStringLiteral("drained")}};
            else if constexpr (std::is_same_v<T, e::RouteChanged>)
                return {{type, QStringLiteral("route_changed")}};
            else if constexpr (std::is_same_v<T, e::SessionInactive>)
                return {{type, QStringLiteral("session_inactive")}};
            else
                return {{type, QStringLiteral("system_sleep")}};
        },
        event);
}

} // namespace orvex::host

#include "moc_live_audio_channel.cpp"
