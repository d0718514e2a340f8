#include "host/audio/mic_resampler.h"
#include "host/audio/pcm16.h"
#include "host/audio/qt_audio_backend.h"

#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>

// One second of live voice audio through the host's sample work, as a multiple of real time
// ("x_realtime": seconds of audio per second), beside a plain copy of the same device second.
namespace {

using namespace orvex::host;

constexpr int kDeviceRate = 48000;
constexpr int kTapFrames = 1024;

QAudioFormat deviceFormat()
{
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(kDeviceRate);
    return format;
}

// A second of 48 kHz float stereo from the microphone: a voice-like pair of tones.
QByteArray deviceSecond()
{
    QByteArray bytes(kDeviceRate * 2 * qsizetype(sizeof(float)), Qt::Uninitialized);
    auto *samples = reinterpret_cast<float *>(bytes.data());
    for (int i = 0; i < kDeviceRate; ++i) {
        const double t = double(i) / kDeviceRate;
        const auto value = float(0.3 * std::sin(2 * std::numbers::pi * 220 * t)
            + 0.1 * std::sin(2 * std::numbers::pi * 1870 * t));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return bytes;
}

// A second of the model's speech: 24 kHz 16-bit mono.
QByteArray speechSecond()
{
    QByteArray bytes(24000 * 2, Qt::Uninitialized);
    for (int i = 0; i < 24000; ++i)
        qToLittleEndian<qint16>(qint16(9000 * std::sin(2 * std::numbers::pi * 330 * i / 24000.0)),
            bytes.data() + 2 * i);
    return bytes;
}

// Capture: tap buffers of the device's frames to 20 ms frames of 16 kHz mono with their levels.
double captureSecond(const QByteArray &device, const QAudioFormat &format)
{
    auto resampler = *MicResampler::create(16000);
    PCMFrameChunker chunker {PCMFrameChunker::frameBytesFor(16000), {}};
    double levels = 0.0;
    const qsizetype tapBytes = kTapFrames * format.bytesPerFrame();
    for (qsizetype at = 0; at < device.size(); at += tapBytes) {
        const std::vector<float> samples = firstChannel(device.mid(at, tapBytes), format);
        for (const QByteArray &frame : chunker.append(resampler.convert(samples, kDeviceRate)))
            levels += PCM16::level(frame, 5.0);
    }
    return levels;
}

// Playback: speech in network chunks split at odd bytes to float buffers, metered per 1/30 s.
double playbackSecond(const QByteArray &speech)
{
    PCM16Reassembler reassembler;
    OutputLevelTimeline timeline;
    timeline.windowFrames = OutputLevelTimeline::windowFramesFor(24000);
    double frames = 0.0;
    for (qsizetype at = 0; at < speech.size(); at += 961) {
        const auto buffer = makePlaybackBuffer(reassembler.push(speech.mid(at, 961)));
        if (!buffer)
            continue;
        timeline.append(*buffer);
        frames += double(buffer->size());
    }
    return frames + double(timeline.levels.size());
}

void realTime(benchmark::State &state)
{
    state.counters["x_realtime"]
        = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void captureConversion(benchmark::State &state)
{
    const QByteArray device = deviceSecond();
    const QAudioFormat format = deviceFormat();
    for (auto _ : state)
        benchmark::DoNotOptimize(captureSecond(device, format));
    realTime(state);
}
BENCHMARK(captureConversion)->Unit(benchmark::kMicrosecond);

void playbackConversion(benchmark::State &state)
{
    const QByteArray speech = speechSecond();
    for (auto _ : state)
        benchmark::DoNotOptimize(playbackSecond(speech));
    realTime(state);
}
BENCHMARK(playbackConversion)->Unit(benchmark::kMicrosecond);

void captureAndPlayback(benchmark::State &state)
{
    const QByteArray device = deviceSecond();
    const QByteArray speech = speechSecond();
    const QAudioFormat format = deviceFormat();
    for (auto _ : state) {
        benchmark::DoNotOptimize(captureSecond(device, format));
        benchmark::DoNotOptimize(playbackSecond(speech));
    }
    realTime(state);
}
BENCHMARK(captureAndPlayback)->Unit(benchmark::kMicrosecond);

// The baseline: copying the device second once, in tap-sized pieces.
void copyBaseline(benchmark::State &state)
{
    const QByteArray device = deviceSecond();
    QByteArray copy(device.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), device.constData(), std::size_t(device.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    realTime(state);
}
BENCHMARK(copyBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
