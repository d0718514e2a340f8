/*
 * Plays one narration address at a time for the UI, which steers it through channel calls and
 * hears back its position, completion and errors. The player and its output are made for each load
 * and dropped by unload(), while the rate outlives them. A seek that comes before the media can
 * take it waits in a member until the player reports that it is seekable. Positions are seconds on
 * the channel and milliseconds in the player.
 */
#include "host/narration/narration_player.h"

#include "engine/platform_exception.h"
#include "host/bridge_arguments.h"
#include "host/bridge_channels.h"
#include "host/ui_notifications.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <cmath>

namespace orvex::host {

namespace {

const QString kChannel = QStringLiteral("orvextolvin/narration_audio");
constexpr auto kPositionInterval = std::chrono::milliseconds(250);

double seconds(qint64 milliseconds)
{
    return double(milliseconds) / 1000.0;
}

} // namespace

NarrationPlayer::NarrationPlayer(engine::BinaryMessenger &messenger)
    : _messenger(messenger), _channel(messenger, engine::BinaryMessenger::Side::Host, kChannel)
{
    _positionTimer.setInterval(kPositionInterval);
    connect(&_positionTimer, &QTimer::timeout, this, &NarrationPlayer::sendPosition);
    forwardCalls(_channel, this, &NarrationPlayer::handle);
}

NarrationPlayer::~NarrationPlayer()
{
    unload();
}

std::optional<QUrl> NarrationPlayer::narrationUrl(const QString &text)
{
    // QUrl lower-cases the scheme, so it is compared as written.
    const QString scheme = text.section(QLatin1Char(':'), 0, 0);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // Strict mode refuses a malformed address rather than mending it.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

QCoro::Task<QVariant> NarrationPlayer::handle(engine::MethodCall call)
{
    const QVariantMap args = arguments::map(call.arguments);
    const QString &method = call.method;
    if (method == QLatin1String("play")) {
        const std::optional<QUrl> url
            = narrationUrl(arguments::text(args, QStringLiteral("url")).value_or(QString()));
        // Thrown before anything is touched, so an item already playing goes on.
        if (!url)
            throw engine::PlatformException(
                QStringLiteral("bad_url"), QStringLiteral("Narration audio URL is invalid."));
        // Each play sets the rate afresh: one without a rate plays at 1.0.
        _rate = float(arguments::number(args, QStringLiteral("rate")).value_or(1.0));
        // The same address keeps its player, so a paused item resumes where it stood; another
        // address replaces it.
        if (!_loadedUrl || *_loadedUrl != *url)
            load(*url);
        else
            reloadIfEnded();
        // Comes after the load, which clears any waiting seek. A missing or zero position leaves
        // the item where it is.
        if (const auto position = arguments::number(args, QStringLiteral("position"));
            position && std::isfinite(*position) && *position > 0)
            seek(*position);
        _player->setPlaybackRate(_rate);
        _player->play();
        co_return QVariant();
    }
    if (method == QLatin1String("pause")) {
        if (_player)
            _player->pause();
        co_return QVariant();
    }
    if (method == QLatin1String("seek")) {
        const double position = arguments::number(args, QStringLiteral("position")).value_or(0.0);
        // Infinite or undefined positions are ignored, as is a seek with nothing loaded; a
        // negative one, such as -3, goes to the start.
        if (std::isfinite(position) && _player) {
            reloadIfEnded();
            seek(std::max(position, 0.0));
        }
        co_return QVariant();
    }
    if (method == QLatin1String("setRate")) {
        _rate = float(arguments::number(args, QStringLiteral("rate")).value_or(1.0));
        // A paused player takes the rate at its next "play".
        if (_player && _player->playbackState() == QMediaPlayer::PlayingState)
            _player->setPlaybackRate(_rate);
        co_return QVariant();
    }
    if (method == QLatin1String("stop")) {
        unload();
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

void NarrationPlayer::load(const QUrl &url)
{
    // Drops the previous player and its waiting seek, so neither can affect the new item.
    unload();
    _output = std::make_unique<QAudioOutput>();
    _output->setVolume(1.0f);
    _output->setMuted(false);
    _player = std::make_unique<QMediaPlayer>();
    _player->setAudioOutput(_output.get());
    QMediaPlayer *player = _player.get();
    connect(player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) {
            // Positions go out every 250 ms, and only while the item plays.
            if (state == QMediaPlayer::PlayingState)
                _positionTimer.start();
            else
                _positionTimer.stop();
        });
    // A seek asked for while the media loads is made once the media can take it.
    connect(player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        // The exchange empties the waiting seek as it is used, so a later change of seekability
        // does not repeat it.
        if (seekable && _pendingSeekMs)
            _player->setPosition(*std::exchange(_pendingSeekMs, std::nullopt));
    });
    connect(
        player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) {
                // The item stays loaded; the next play starts it from its start.
                _player->stop();
                send(QStringLiteral("completed"));
            }
        });
    connect(player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &description) {
            send(QStringLiteral("error"),
                QVariantMap {{QStringLiteral("message"),
                    description.isEmpty() ? QStringLiteral("Narration audio failed to load.")
                                          : description}});
        });
    // Set after the connections, so that no signal from the loading is missed.
    _player->setSource(url);
    _loadedUrl = url;
}

// May be called with nothing loaded, as the destructor and "stop" do.
void NarrationPlayer::unload()
{
    // Stopped by hand, because the handler that stops it is disconnected before the player stops.
    _positionTimer.stop();
    _pendingSeekMs.reset();
    if (_player) {
        // Keeps the signals of the stopping player from reaching the UI.
        disconnect(_player.get(), nullptr, this, nullptr);
        _player->stop();
        _player.reset();
    }
    // The player uses this output, so it goes after the player.
    _output.reset();
    _loadedUrl.reset();
}

// Rewinding a finished stream can leave the media backend stalled before its end, so an
// ended item is loaded afresh before it plays or seeks again.
void NarrationPlayer::reloadIfEnded()
{
    // Needs a loaded player; both callers check for one first.
    if (_player->mediaStatus() != QMediaPlayer::EndOfMedia)
        return;
    // A copy, because load() first clears the member through unload(), and a reference to it would
    // be left with no address to load.
    const QUrl url = *_loadedUrl;
    load(url);
}

void NarrationPlayer::seek(double position)
{
    // 12.5 seconds become 12500 milliseconds.
    const auto milliseconds = qint64(std::llround(position * 1000.0));
    // While the media cannot seek, only the latest position is kept; an earlier waiting one is
    // overwritten.
    if (_player->isSeekable())
        _player->setPosition(milliseconds);
    else
        _pendingSeekMs = milliseconds;
}

void NarrationPlayer::sendPosition()
{
    if (!_player)
        return;
    QVariantMap position {{QStringLiteral("position"), seconds(_player->position())}};
    // The duration is 0 until the player knows it, and is then left out of the message. Once
    // known, 61500 ms is sent as 61.5.
    if (_player->duration() > 0)
        position.insert(QStringLiteral("duration"), seconds(_player->duration()));
    send(QStringLiteral("position"), position);
}

void NarrationPlayer::send(const QString &method, const QVariant &arguments)
{
    notifyUi(_messenger, kChannel, method, arguments);
}

} // namespace orvex::host

#include "moc_narration_player.cpp"
