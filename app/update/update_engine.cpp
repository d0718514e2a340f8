/*
 * Turns the host's update messages into typed events and sends the update commands to the host. A
 * raw value passes through decodeUpdateEvent, which accepts only a map and hands it to decode;
 * what decode cannot use is dropped, so the eventArrived signal carries complete events only.
 * Commands all go through send, which makes sure the event subscription exists before it calls the
 * method channel. Answers to commands and events travel on separate channels, so a completed
 * command says nothing about the events that follow it.
 */
#include "app/update/update_engine.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QDebug>

#include <algorithm>

namespace orvex {

namespace {

// Doubles are left out, so a build sent as 42.0 is no integer here and asInt yields nothing for
// it.
bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong
        || type == QMetaType::UInt;
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Integers pass straight through, and decimal text is accepted after trimming: " 42 " gives 42,
// while "4.2", "0x2A" and empty text give nothing.
std::optional<qint64> asInt(const QVariant &value)
{
    if (isInteger(value))
        return value.toLongLong();
    if (!isText(value))
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional(parsed) : std::nullopt;
}

// A present value of the wrong type: the host broke its side of the channel.
struct MalformedEvent {
    // The key whose value had the wrong type; decodeUpdateEvent quotes it in its warning.
    QString key;
};

// Keeps an absent key, which is allowed and gives nothing, apart from a present value that is not
// text, which throws and ends the decoding of the whole event.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return std::nullopt;
    if (!isText(*found))
        throw MalformedEvent {key};
    return found->toString();
}

// Build and version are required, and without them the candidate is refused without a warning. The
// other fields fall back: notes that are not text become empty, `required` counts only as a real
// boolean, and an absent or unknown channel name becomes stable. Only a channel that is present
// but not text throws.
std::optional<UpdateCandidate> candidateOf(const QVariantMap &map)
{
    const auto build = asInt(map.value(QStringLiteral("build")));
    if (!build)
        return std::nullopt;
    const QVariant version = map.value(QStringLiteral("version"));
    if (!isText(version) || version.toString().isEmpty())
        return std::nullopt;
    const QVariant notes = map.value(QStringLiteral("notes"));
    const QVariant required = map.value(QStringLiteral("required"));
    return UpdateCandidate {
        .version = version.toString(),
        .build = *build,
        .notes = isText(notes) ? notes.toString() : QString(),
        .required = required.typeId() == QMetaType::Bool && required.toBool(),
        .channel = tryParseUpdateChannel(optionalText(map, QStringLiteral("channel")))
                       .value_or(UpdateChannel::stable),
    };
}

std::optional<UpdateEngineEvent> decode(const QVariantMap &map)
{
    const QVariant type = map.value(QStringLiteral("type"));
    if (!isText(type))
        return std::nullopt;
    const QString name = type.toString();
    if (name == QLatin1String("found") || name == QLatin1String("ready")) {
        const auto candidate = candidateOf(map);
        if (!candidate)
            return std::nullopt;
        if (name == QLatin1String("found"))
            return UpdateFound {*candidate};
        return UpdateReady {*candidate};
    }
    if (name == QLatin1String("notFound"))
        return UpdateNotFound {};
    if (name == QLatin1String("installing"))
        return UpdateInstallStarted {};
    if (name == QLatin1String("progress")) {
        const QVariant received = map.value(QStringLiteral("received"));
        const QVariant expected = map.value(QStringLiteral("expected"));
        // Without a positive total there is no fraction to compute, so the progress is reported as
        // of unknown size; this also keeps the division below from dividing by zero.
        if (!isNumber(received) || !isNumber(expected) || expected.toDouble() <= 0)
            return UpdateDownloadProgress {};
        // 50 of 200 gives 0.25; 300 of 200 is held at 1.0, so listeners can rely on the range.
        return UpdateDownloadProgress {
            std::clamp(received.toDouble() / expected.toDouble(), 0.0, 1.0)};
    }
    // A kind that is not text drops the event, but an unreadable build only leaves the build
    // empty, so the failure itself is still reported.
    if (name == QLatin1String("error"))
        return UpdateFailed {parseUpdateErrorKind(optionalText(map, QStringLiteral("kind"))),
            asInt(map.value(QStringLiteral("build")))};
    return std::nullopt;
}

} // namespace

std::optional<UpdateEngineEvent> decodeUpdateEvent(const QVariant &raw)
{
    if (raw.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    try {
        return decode(raw.toMap());
    } catch (const MalformedEvent &malformed) {
        qWarning("Update event dropped: its \"%s\" is not text.", qPrintable(malformed.key));
        return std::nullopt;
    }
}

const QString MacUpdateEngine::kMethodChannel = QStringLiteral("orvextolvin/updates");
const QString MacUpdateEngine::kEventChannel = QStringLiteral("orvextolvin/updates/events");

MacUpdateEngine::MacUpdateEngine(engine::BinaryMessenger &messenger, QObject *parent)
    : UpdateEngine(parent),
      _messenger(messenger),
      _methods(std::make_unique<engine::MethodChannel>(
          messenger, engine::MethodChannel::Side::App, kMethodChannel))
{
}

// Defined here because the header only forward-declares the channel classes, and unique_ptr needs
// their full types to delete them.
MacUpdateEngine::~MacUpdateEngine() = default;

void MacUpdateEngine::listen()
{
    // A second subscription would deliver each event twice, so the pointer doubles as the "already
    // listening" mark.
    if (_events)
        return;
    _eventChannel = std::make_unique<engine::EventChannel>(
        _messenger, engine::EventChannel::Side::App, kEventChannel);
    _events = _eventChannel->listen({}, this);
    connect(_events, &engine::EventSubscription::eventArrived, this, [this](const QVariant &raw) {
        if (const auto decoded = decodeUpdateEvent(raw))
            Q_EMIT eventArrived(*decoded);
    });
    // Errors of the channel itself never reach the controller.
    connect(_events, &engine::EventSubscription::error, this,
        [](const QString &code, const QString &message, const QVariant &) {
            qWarning("Update event channel error %s: %s", qPrintable(code), qPrintable(message));
        });
}

// The parameters are taken by value so that they live in the coroutine's frame until the host has
// answered, after the caller's temporaries are gone.
QCoro::Task<> MacUpdateEngine::send(QString method, QVariant arguments)
{
    // Subscribing comes first so that events set off by this command find a listener.
    listen();
    QCoro::Task<QVariant> answer = _methods->invokeMethod(method, arguments);
    // The answer's value is discarded; an error thrown by the await passes on to whoever awaits
    // the command.
    co_await std::move(answer);
}

QCoro::Task<> MacUpdateEngine::configure(UpdateChannel channel)
{
    return send(QStringLiteral("configure"),
        QVariantMap {{QStringLiteral("channel"), updateChannelName(channel)}});
}

QCoro::Task<> MacUpdateEngine::check()
{
    return send(QStringLiteral("check"));
}

QCoro::Task<> MacUpdateEngine::download()
{
    return send(QStringLiteral("download"));
}

QCoro::Task<> MacUpdateEngine::decline(bool skip)
{
    return send(QStringLiteral("decline"), QVariantMap {{QStringLiteral("skip"), skip}});
}

QCoro::Task<> MacUpdateEngine::installOnQuit()
{
    return send(QStringLiteral("installOnQuit"));
}

QCoro::Task<> MacUpdateEngine::installAndRelaunch()
{
    return send(QStringLiteral("installAndRelaunch"));
}

QCoro::Task<> MacUpdateEngine::discard()
{
    return send(QStringLiteral("discard"));
}

} // namespace orvex

#include "moc_update_engine.cpp"
