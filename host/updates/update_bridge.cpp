/*
 * Translates between the updater's callbacks and the UI program's method calls and events. A
 * "configure" call starts the updater; later calls either start a check or answer a prompt. Each
 * prompt's reply is kept as a pending member until a method call takes it, an error drops it or
 * the updater withdraws it. The pending members therefore tell which phase an update is in, and a
 * repeated check reads them to decide what to announce again.
 */
#include "host/updates/update_bridge.h"

#include "engine/platform_exception.h"
#include "host/bridge_arguments.h"
#include "host/bridge_channels.h"
#include "host/updates/appcast_updater.h"
#include "host/updates/install_settings.h"

#include <QRegularExpression>

namespace orvex::host {

namespace {

const QString kType = QStringLiteral("type");

engine::PlatformException unconfigured()
{
    return engine::PlatformException(QStringLiteral("unconfigured"),
        QStringLiteral("Updates are not configured for this build"));
}

// A version text that is wholly a decimal integer fitting 64 bits.
std::optional<qint64> buildNumber(const QString &version)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(version).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = version.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// A build number that is not a number converts to 0, which startUpdaterIfAllowed() refuses as
// unconfigured.
UpdateBridge::UpdateBridge(engine::BinaryMessenger &messenger)
    : UpdateBridge(messenger,
        Setup {InstallSettings::defaultPath(),
            QStringLiteral(ORVEXTOLVIN_BUILD_NUMBER).toLongLong(),
            [](const UpdateFeed &feed, UpdateUserDriver &driver) -> std::unique_ptr<Updater> {
                return std::make_unique<AppcastUpdater>(
                    feed, AppcastUpdater::installedBuild(), driver);
            }})
{
}

UpdateBridge::UpdateBridge(engine::BinaryMessenger &messenger, Setup setup)
    : _setup(std::move(setup)),
      _methods(
          messenger, engine::BinaryMessenger::Side::Host, QStringLiteral("orvextolvin/updates")),
      _events(messenger, engine::BinaryMessenger::Side::Host,
          QStringLiteral("orvextolvin/updates/events"))
{
    forwardCalls(_methods, this, &UpdateBridge::handle);
    keepListener(_events, this, _sink);
}

UpdateBridge::~UpdateBridge() = default;

// The call is taken by value, so the reference to its method name stays valid for the coroutine's
// whole life. Exceptions thrown here end up in the returned task.
QCoro::Task<QVariant> UpdateBridge::handle(engine::MethodCall call)
{
    const QString &method = call.method;
    const QVariantMap args = arguments::map(call.arguments);
    if (method == QLatin1String("configure")) {
        const auto channel = arguments::text(args, QStringLiteral("channel"));
        // An unknown or absent channel keeps the previous one. Since allowedChannels() reads this
        // member when asked, a later "configure" changes the channel even though the updater is
        // already running.
        if (channel == QLatin1String("stable") || channel == QLatin1String("beta"))
            _channel = *channel;
        startUpdaterIfAllowed();
    } else if (method == QLatin1String("check")) {
        if (!_updater)
            throw unconfigured();
        check();
    } else if (method == QLatin1String("download")) {
        take(_foundReply, UpdateChoice::install);
    } else if (method == QLatin1String("decline")) {
        const bool skip = arguments::boolean(args, QStringLiteral("skip")).value_or(false);
        take(_foundReply, skip ? UpdateChoice::skip : UpdateChoice::dismiss);
    } else if (method == QLatin1String("installOnQuit")) {
        take(_readyReply, UpdateChoice::dismiss);
    } else if (method == QLatin1String("installAndRelaunch")) {
        // Without a pending ready prompt, the updater is asked to check again. If it then offers
        // an update at the installing stage, showUpdateFound() sees the flag and accepts it
        // without asking the UI.
        if (_readyReply) {
            take(_readyReply, UpdateChoice::install);
        } else {
            if (!_updater)
                throw unconfigured();
            _installWhenFound = true;
            _updater->checkForUpdates();
        }
    } else if (method == QLatin1String("discard")) {
        // The member is emptied before the call because cancelling may lead the updater back into
        // this driver, whose methods assign _cancelDownload; the function must not be destroyed
        // while it runs.
        if (auto cancel = std::exchange(_cancelDownload, nullptr))
            cancel();
        take(_foundReply, UpdateChoice::dismiss);
        take(_readyReply, UpdateChoice::dismiss);
        // A dismissed staged update would still install at quit; a discarded one must not.
        if (_updater)
            _updater->discardUpdate();
        _item.reset();
        _installWhenFound = false;
    } else {
        throw engine::MethodNotImplemented();
    }
    co_return QVariant();
}

// Does nothing once an updater runs, so "configure" may be repeated.
void UpdateBridge::startUpdaterIfAllowed()
{
    if (_updater)
        return;
    const std::optional<UpdateFeed> feed = InstallSettings::read(_setup.settingsFile).updateFeed();
    if (!feed || _setup.buildNumber <= 0)
        throw unconfigured();
    // The updater stays local until start() succeeds. After a failure it is destroyed, _updater
    // remains null, and the next "configure" tries again with freshly read settings.
    std::unique_ptr<Updater> updater = _setup.makeUpdater(*feed, *this);
    if (const std::optional<UpdaterError> failure = updater->start())
        throw engine::PlatformException(QStringLiteral("start_failed"), failure->message);
    _updater = std::move(updater);
}

// When the updater cannot check now, the UI still hears back: the offer or staged update in
// progress is announced again; a check under way answers for itself.
void UpdateBridge::check()
{
    if (_updater->canCheckForUpdates()) {
        _updater->checkForUpdates();
        return;
    }
    if (!_item)
        return;
    // The ready prompt is tested first, being the later phase. A download under way has no found
    // reply any more, but its cancel function still marks it as found.
    if (_readyReply)
        emitEvent(candidate(QStringLiteral("ready")));
    else if (_foundReply || _cancelDownload)
        emitEvent(candidate(QStringLiteral("found")));
}

// Answers a prompt at most once; with nothing pending it does nothing, so late or repeated calls
// from the UI are harmless. The slot is cleared before the reply runs, because the reply may make
// the updater show its next prompt at once, and clearing afterwards would erase that new one.
void UpdateBridge::take(std::optional<ChoiceReply> &pending, UpdateChoice choice)
{
    if (!pending)
        return;
    const ChoiceReply reply = std::move(*pending);
    pending.reset();
    reply(choice);
}

// Queued delivery lets the current updater callback or method call finish before the UI hears of
// it, and keeps events in order. The event is copied into the lambda, the listener is looked up at
// delivery, and Qt drops the call if the bridge is gone by then.
void UpdateBridge::emitEvent(const QVariantMap &event)
{
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (_sink.isActive())
                _sink.success(event);
        },
        Qt::QueuedConnection);
}

// Needs _item to be set; callers check it or assign it first.
QVariantMap UpdateBridge::candidate(const QString &type) const
{
    return {{kType, type}, {QStringLiteral("version"), _item->displayVersion},
        {QStringLiteral("build"), _item->version}, {QStringLiteral("notes"), _item->description},
        {QStringLiteral("required"), _item->critical},
        {QStringLiteral("channel"),
            _item->channel.isEmpty() ? QStringLiteral("stable") : _item->channel}};
}

// The order matters: a network cause wins over any code, and the listed codes are matched before
// the 4000 range. So 4009 is "verification", 4000 is "installation" and 1000 is "unknown".
QString UpdateBridge::kind(const UpdaterError &error)
{
    using Domain = UpdaterError::Domain;
    if (error.domain == Domain::Network || error.networkCause)
        return QStringLiteral("network");
    if (error.domain != Domain::Updater)
        return QStringLiteral("unknown");
    switch (error.code) {
    case 1:
    case 2:
    case 3000:
    case 3001:
    case 3002:
    case 4006:
    case 4009:
        return QStringLiteral("verification");
    case 2000:
    case 2001:
        return QStringLiteral("network");
    default:
        break;
    }
    return error.code >= 4000 && error.code <= 4999 ? QStringLiteral("installation")
                                                    : QStringLiteral("unknown");
}

// The item is stored before anything else because candidate() reads it. Only the installing stage
// counts as ready; an update merely downloaded is announced as found, like one not yet downloaded.
void UpdateBridge::showUpdateFound(const AppcastItem &item, UpdateStage stage, ChoiceReply reply)
{
    _item = item;
    if (stage == UpdateStage::installing) {
        if (_installWhenFound) {
            _installWhenFound = false;
            reply(UpdateChoice::install);
            emitEvent({{kType, QStringLiteral("installing")}});
        } else {
            _readyReply = std::move(reply);
            emitEvent(candidate(QStringLiteral("ready")));
        }
        return;
    }
    _foundReply = std::move(reply);
    emitEvent(candidate(QStringLiteral("found")));
}

void UpdateBridge::showUpdateNotFound()
{
    _installWhenFound = false;
    emitEvent({{kType, QStringLiteral("notFound")}});
}

void UpdateBridge::showUpdaterError(const UpdaterError &error)
{
    QVariantMap event {{kType, QStringLiteral("error")}, {QStringLiteral("kind"), kind(error)},
        {QStringLiteral("message"), error.message}};
    // The build is sent as an integer here, and left out when the version is not one, whereas
    // candidate() passes the version text unchanged.
    if (_item)
        if (const std::optional<qint64> build = buildNumber(_item->version))
            event.insert(QStringLiteral("build"), *build);
    // The prompts are dropped unanswered, so a later "download" or "decline" finds nothing to act
    // on.
    _foundReply.reset();
    _readyReply.reset();
    _cancelDownload = nullptr;
    _installWhenFound = false;
    emitEvent(event);
}

void UpdateBridge::showDownloadInitiated(std::function<void()> cancel)
{
    _cancelDownload = std::move(cancel);
    _expectedBytes = 0;
    _receivedBytes = 0;
    // No real percentage equals -1, so even the first 0 % is reported.
    _lastPercent = -1;
    emitEvent({{kType, QStringLiteral("progress")}, {QStringLiteral("received"), qint64(0)},
        {QStringLiteral("expected"), qint64(0)}});
}

void UpdateBridge::showDownloadExpectedContentLength(quint64 length)
{
    _expectedBytes = length;
}

// Takes the size of the newly arrived chunk, not a running total. Events go out only when the
// whole percentage changes: of 1000 bytes, 500 give 50, and 4 more still give 50 and stay silent.
// With no known length the bytes are counted but not reported.
void UpdateBridge::showDownloadReceivedData(quint64 length)
{
    _receivedBytes += length;
    if (_expectedBytes == 0)
        return;
    const int percent = int(std::min<quint64>(_receivedBytes * 100 / _expectedBytes, 100));
    if (percent == _lastPercent)
        return;
    _lastPercent = percent;
    emitEvent(
        {{kType, QStringLiteral("progress")}, {QStringLiteral("received"), qint64(_receivedBytes)},
            {QStringLiteral("expected"), qint64(_expectedBytes)}});
}

// From here on there is no download to cancel, and check() stops announcing the update as found.
void UpdateBridge::showDownloadDidStartExtractingUpdate()
{
    _cancelDownload = nullptr;
}

void UpdateBridge::showReadyToInstallAndRelaunch(ChoiceReply reply)
{
    _readyReply = std::move(reply);
    if (_item)
        emitEvent(candidate(QStringLiteral("ready")));
}

void UpdateBridge::showInstallingUpdate()
{
    emitEvent({{kType, QStringLiteral("installing")}});
}

// The ready reply and the item survive, so a staged update can still be announced and answered.
void UpdateBridge::dismissUpdateInstallation()
{
    _foundReply.reset();
    _cancelDownload = nullptr;
}

QSet<QString> UpdateBridge::allowedChannels() const
{
    return _channel == QLatin1String("beta") ? QSet<QString> {QStringLiteral("beta")}
                                             : QSet<QString> {};
}

} // namespace orvex::host

#include "moc_update_bridge.cpp"
