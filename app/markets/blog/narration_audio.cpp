/*
 * Plays narration by sending commands over a method channel to the host, and turns the host's
 * reports into status signals. Each messenger carries one NarrationChannel, shared by the players
 * that come and go on it; its current pointer decides which player hears a report. Commands pass
 * through send() and invoke() without the caller waiting, so a failure comes back as a status as
 * well.
 */
#include "app/markets/blog/narration_audio.h"

#include "base/task_runner.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <cmath>

namespace orvex {

namespace {

std::optional<double> seconds(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Missing, null and non-numeric values all give nothing, so an unknown time is not mistaken
    // for 0.
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return number;
}

// Both parameters are held by value because the coroutine can outlive its caller. With no player,
// or with a method that is not recognised, the report is dropped and the host still gets an empty
// answer.
QCoro::Task<QVariant> deliver(QPointer<ChannelNarrationAudio> player, engine::MethodCall call)
{
    if (player) {
        if (const auto report = narrationStatusFromHost(call.method, call.arguments))
            Q_EMIT player->status(*report);
    }
    co_return QVariant();
}

// The channel's one end on the program's side, kept with the messenger: players come and go,
// and the newest receives the host's reports.
class NarrationChannel : public QObject {
public:
    static NarrationChannel &of(engine::BinaryMessenger &host)
    {
        const QString name = QStringLiteral("narration-channel");
        // The class has no Q_OBJECT, so it is found by name as a plain QObject. The cast holds
        // only while no other direct child of the messenger uses this name.
        if (auto *found = host.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return *static_cast<NarrationChannel *>(found);
        return *new NarrationChannel(host, name);
    }

    engine::MethodChannel channel;
    // Clears itself when the player is destroyed.
    QPointer<ChannelNarrationAudio> current;

private:
    NarrationChannel(engine::BinaryMessenger &host, const QString &name)
        : QObject(&host),
          channel(host, engine::BinaryMessenger::Side::App,
              QLatin1String(ChannelNarrationAudio::kChannel))
    {
        // Without the name, of() would not find this object and would create another channel on
        // each call.
        setObjectName(name);
        channel.setMethodCallHandler(
            [this](engine::MethodCall call) { return deliver(current, std::move(call)); });
    }
};

// Stops the host's playback once the player is gone; nobody waits for the answer.
QCoro::Task<> stopOn(QPointer<engine::BinaryMessenger> host)
{
    // Holds only the messenger, since the player is already being destroyed when this starts.
    if (!host)
        co_return;
    try {
        co_await NarrationChannel::of(*host).channel.invokeMethod(QStringLiteral("stop"));
    } catch (...) {
    }
}

} // namespace

// Translates one host call into a status, or nothing for an unknown method. Position and duration
// are read separately, so a report with position 12.5 and no duration still gives the position. An
// error without a message gets a general sentence.
std::optional<NarrationAudioStatus> narrationStatusFromHost(
    const QString &method, const QVariant &arguments)
{
    const QVariantMap map = arguments.toMap();
    if (method == QLatin1String("position"))
        return NarrationAudioStatus {
            seconds(map, QStringLiteral("position")), seconds(map, QStringLiteral("duration"))};
    if (method == QLatin1String("completed"))
        return NarrationAudioStatus {.completed = true};
    if (method == QLatin1String("error")) {
        const QString message = map.value(QStringLiteral("message")).toString();
        return NarrationAudioStatus {.error
            = message.isEmpty() ? QStringLiteral("Narration audio failed to load.") : message};
    }
    return std::nullopt;
}

// The newest player takes the reports over from any earlier one. With a null host the player stays
// silent, because send() then does nothing.
ChannelNarrationAudio::ChannelNarrationAudio(engine::BinaryMessenger *host, QObject *parent)
    : NarrationAudio(parent), _host(host)
{
    if (host)
        NarrationChannel::of(*host).current = this;
}

ChannelNarrationAudio::~ChannelNarrationAudio()
{
    if (!_host)
        return;
    NarrationChannel &channel = NarrationChannel::of(*_host);
    // Cleared only if still its own: when a second player was created before this one went,
    // current already points to that one and must stay.
    if (channel.current == this)
        channel.current = nullptr;
    // Spawned without this as its owner, because the request has to go on after the player is
    // gone.
    spawn(stopOn(_host), ignoreFailure);
}

void ChannelNarrationAudio::play(const QString &url, double position, double rate)
{
    send(QStringLiteral("play"),
        {{QStringLiteral("url"), url}, {QStringLiteral("rate"), rate},
            {QStringLiteral("position"), position}});
}

void ChannelNarrationAudio::pause()
{
    send(QStringLiteral("pause"));
}

void ChannelNarrationAudio::seek(double position)
{
    send(QStringLiteral("seek"), {{QStringLiteral("position"), position}});
}

void ChannelNarrationAudio::setRate(double rate)
{
    send(QStringLiteral("setRate"), {{QStringLiteral("rate"), rate}});
}

// Does nothing once the messenger is gone. Commands are not awaited here, so the caller learns of
// a failure only through status.
void ChannelNarrationAudio::send(const QString &method, const QVariantMap &arguments)
{
    if (_host)
        spawn(this, invoke(method, arguments), ignoreFailure);
}

// Reached only through send(), which has checked the messenger. Method and arguments are copies
// because the coroutine may still need them after the caller has returned.
QCoro::Task<> ChannelNarrationAudio::invoke(QString method, QVariantMap arguments)
{
    QPointer<ChannelNarrationAudio> self(this);
    try {
        // A command without arguments, such as pause, sends a null value rather than an empty map.
        co_await NarrationChannel::of(*_host).channel.invokeMethod(
            method, arguments.isEmpty() ? QVariant() : QVariant(arguments));
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &failure) {
        // The player may have been destroyed while the host was answering.
        if (self)
            Q_EMIT self->status({.error = failure.message().isEmpty()
                    ? QStringLiteral("Narration audio failed to play.")
                    : failure.message()});
    }
}

} // namespace orvex

#include "moc_narration_audio.cpp"
