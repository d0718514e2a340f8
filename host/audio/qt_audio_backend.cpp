/*
 * Runs capture and playback on the default Qt Multimedia devices. assemble() checks the devices
 * and the playback format, builds a QtAudioGraph and starts it, sink first; a graph is returned
 * only if both streams started. Captured bytes go through firstChannel() to the captured callback,
 * while scheduled samples wait in a PlaybackStream that the sink pulls from. A stream that stops
 * and a changed default route both end in configurationChanged, and the graph does not restart
 * itself.
 */
#include "host/audio/qt_audio_backend.h"

#include "host/audio/playback_stream.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcLiveAudio)

namespace orvex::host {

namespace {

const QString kEngineStartFailed = QStringLiteral("engine_start_failed");
// Qt 6.4 announces no device changes of the sound server, so the graph looks itself.
constexpr auto kRouteCheckInterval = std::chrono::milliseconds(500);

QString deviceErrorText(QAudio::Error error, const QString &device)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("The %1 could not be opened.").arg(device);
    case QAudio::IOError:
        return QStringLiteral("The %1 stopped passing audio.").arg(device);
    case QAudio::UnderrunError:
    // NoError can arrive here: start() also fails a sink that is stopped without an error, or a
    // source that returned no device.
    case QAudio::FatalError:
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("The %1 failed.").arg(device);
}

// The format captured in: the device's own rate and channels, as float samples when it offers
// them.
QAudioFormat captureFormat(const QAudioDevice &input)
{
    QAudioFormat format = input.preferredFormat();
    QAudioFormat asFloat = format;
    asFloat.setSampleFormat(QAudioFormat::Float);
    // In the fallback the samples keep the device's own type, which firstChannel() normalises.
    return input.isFormatSupported(asFloat) ? asFloat : format;
}

// The output rate is the device's preferred one, not the playback rate, so an assembled graph's
// route and a later defaultRoute() compare equal while nothing changes.
AudioRoute routeOf(
    const QAudioDevice &input, const QAudioFormat &capture, const QAudioDevice &output)
{
    return {input.id(), double(capture.sampleRate()), capture.channelCount(), output.id(),
        double(output.preferredFormat().sampleRate())};
}

AudioRoute defaultRoute()
{
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    return routeOf(input, captureFormat(input), QMediaDevices::defaultAudioOutput());
}

class QtAudioGraph : public AudioGraph {
public:
    // _route is declared before _lastSeenRoute, so it is copied before route is moved from.
    QtAudioGraph(AudioRoute route, AudioGraphCallbacks callbacks, int outputRate)
        : _route(route),
          _lastSeenRoute(std::move(route)),
          _callbacks(std::move(callbacks)),
          _outputRate(outputRate)
    {
    }

    // Signals are cut before stopping, because stop() moves a stream to StoppedState and would
    // otherwise call configurationChanged during destruction.
    ~QtAudioGraph() override
    {
        _routeCheck.stop();
        if (_source) {
            QObject::disconnect(_source.get(), nullptr, nullptr, nullptr);
            _source->stop();
        }
        if (_sink) {
            QObject::disconnect(_sink.get(), nullptr, nullptr, nullptr);
            _sink->stop();
        }
    }

    // Starts playback and capture; a failure names the device that failed.
    std::optional<LiveAudioFailure> start(const QAudioDevice &input, const QAudioFormat &capture,
        const QAudioDevice &output, const QAudioFormat &playback)
    {
        // The state handlers are connected further down, after both devices run, so a failure to
        // start is told by the return value alone.
        _sink = std::make_unique<QAudioSink>(output, playback);
        _sink->start(&_stream);
        if (_sink->error() != QAudio::NoError || _sink->state() == QAudio::StoppedState)
            return LiveAudioFailure {kEngineStartFailed,
                deviceErrorText(_sink->error(), QStringLiteral("audio output"))};

        _source = std::make_unique<QAudioSource>(input, capture);
        QIODevice *captured = _source->start();
        if (!captured || _source->error() != QAudio::NoError)
            return LiveAudioFailure {kEngineStartFailed,
                deviceErrorText(_source->error(), QStringLiteral("microphone"))};
        QObject::connect(captured, &QIODevice::readyRead, captured, [this, captured, capture] {
            std::vector<float> samples = firstChannel(captured->readAll(), capture);
            if (!samples.empty())
                _callbacks.captured(std::move(samples), capture.sampleRate());
        });

        // A device that fails stops its stream. A device that goes away has its stream moved by
        // the sound server, and the default route changes: both count as a route change.
        auto stopped = [this](QAudio::State state) {
            if (state == QAudio::StoppedState)
                _callbacks.configurationChanged();
        };
        QObject::connect(_source.get(), &QAudioSource::stateChanged, _source.get(), stopped);
        QObject::connect(_sink.get(), &QAudioSink::stateChanged, _sink.get(), stopped);
        QObject::connect(&_routeCheck, &QTimer::timeout, &_routeCheck, [this] {
            const AudioRoute now = defaultRoute();
            if (now == _lastSeenRoute)
                return;
            // Stored before the callback, so one change is reported once and not again every 500
            // ms.
            _lastSeenRoute = now;
            _callbacks.configurationChanged();
        });
        _routeCheck.start(kRouteCheckInterval);
        return std::nullopt;
    }

    bool aecEnabled() const override { return false; }
    AudioRoute route() const override { return _route; }

    // Idle streams count as running; only a stopped or missing one does not.
    bool isRunning() const override
    {
        return _source && _sink && _source->state() != QAudio::StoppedState
            && _sink->state() != QAudio::StoppedState;
    }

    void schedule(std::vector<float> samples) override { _stream.enqueue(samples); }
    // The sink keeps pulling silence, and playerPosition() is empty until the next schedule().
    void stopPlayer() override { _stream.clear(); }

    std::optional<qint64> playerPosition() const override
    {
        if (!_sink || !_stream.inBurst())
            return std::nullopt;
        // At 24000 Hz, 2500000 us are 60000 frames; with a burst start of 48000 the position is
        // 12000, half a second in. It is negative while silence handed out earlier is still
        // playing.
        const qint64 heard = _sink->processedUSecs() * _outputRate / 1000000;
        return heard - _stream.burstStart();
    }

private:
    AudioRoute _route;
    AudioRoute _lastSeenRoute;
    AudioGraphCallbacks _callbacks;
    int _outputRate;
    QTimer _routeCheck;
    // Declared before _sink, so it is destroyed after the sink that reads from it.
    PlaybackStream _stream;
    std::unique_ptr<QAudioSink> _sink;
    std::unique_ptr<QAudioSource> _source;
};

} // namespace

std::vector<float> firstChannel(const QByteArray &bytes, const QAudioFormat &format)
{
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0)
        return {};
    // An incomplete last frame is dropped: 20 bytes of stereo float, 8 per frame, give 2 samples.
    const qsizetype frames = bytes.size() / frameBytes;
    std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);
    const char *data = bytes.constData();
    if (format.sampleFormat() == QAudioFormat::Float) {
        // Copied by memcpy, since the bytes need not be aligned for float.
        for (qsizetype i = 0; i < frames; ++i)
            std::memcpy(&samples[std::size_t(i)], data + i * frameBytes, sizeof(float));
    } else {
        for (qsizetype i = 0; i < frames; ++i)
            samples[std::size_t(i)] = format.normalizedSampleValue(data + i * frameBytes);
    }
    return samples;
}

bool QtAudioBackend::hasInputDevice() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

AudioRoute QtAudioBackend::currentRoute() const
{
    return defaultRoute();
}

std::variant<std::unique_ptr<AudioGraph>, LiveAudioFailure> QtAudioBackend::assemble(
    const LiveAudioConfiguration &configuration, bool useVoiceProcessing,
    AudioGraphCallbacks callbacks)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    QAudioFormat playback;
    playback.setSampleFormat(QAudioFormat::Float);
    playback.setChannelCount(1);
    playback.setSampleRate(configuration.outputRate);
    // A missing output skips this check and is reported below as missing, not as a bad format.
    if (!output.isNull() && !output.isFormatSupported(playback))
        return LiveAudioFailure {
            QStringLiteral("bad_format"), QStringLiteral("Unsupported playback format.")};

    // Asking for voice processing is no failure: the graph still runs and aecEnabled() answers
    // false.
    if (useVoiceProcessing)
        qCInfo(lcLiveAudio) << "LiveAudio: voice processing unavailable, running without echo "
                               "cancellation: this platform offers none to applications";

    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        return LiveAudioFailure {kEngineStartFailed, QStringLiteral("No microphone is available.")};
    if (output.isNull())
        return LiveAudioFailure {
            kEngineStartFailed, QStringLiteral("No audio output is available.")};
    const QAudioFormat capture = captureFormat(input);
    auto graph = std::make_unique<QtAudioGraph>(
        routeOf(input, capture, output), std::move(callbacks), configuration.outputRate);
    // On failure the graph is destroyed on return, which stops a sink that had already started.
    if (auto failure = graph->start(input, capture, output, playback))
        return *failure;
    return graph;
}

} // namespace orvex::host
