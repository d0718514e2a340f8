/*
 * Cuts, joins, measures and converts signed 16-bit little-endian mono audio. The chunker and the
 * reassembler carry leftover bytes from call to call, so a stream may arrive in pieces of any
 * size. The timeline stores one loudness value per window as samples are appended, to be read back
 * later by frame position.
 */
#include "host/audio/pcm16.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace orvex::host {

namespace {

qint16 sampleAt(const char *data, qsizetype index)
{
    return qFromLittleEndian<qint16>(data + 2 * index);
}

} // namespace

QList<QByteArray> PCMFrameChunker::append(const QByteArray &bytes)
{
    buffer.append(bytes);
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (buffer.size() - at >= frameBytes) {
        frames.append(buffer.sliced(at, frameBytes));
        at += frameBytes;
    }
    if (at > 0)
        buffer = buffer.sliced(at);
    return frames;
}

int PCMFrameChunker::frameBytesFor(int inputRate)
{
    // 20 ms at 2 bytes a sample is 40 bytes per 1000 Hz: 16000 gives 640, while 11025 gives 441,
    // cut to 440 to keep samples whole.
    return int(qint64(inputRate) * 40 / 1000) / 2 * 2;
}

QByteArray PCM16Reassembler::push(const QByteArray &bytes)
{
    QByteArray whole;
    if (carry) {
        whole.reserve(bytes.size() + 1);
        whole.append(*carry);
        whole.append(bytes);
        carry.reset();
    } else {
        whole = bytes;
    }
    if (whole.size() % 2) {
        // The odd byte is the low half of a sample; the next push puts it in front.
        carry = whole.back();
        whole.chop(1);
    }
    return whole;
}

double PCM16::level(QByteArrayView pcm, double gain)
{
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = sampleAt(pcm.data(), i) / 32768.0;
        sum += sample * sample;
    }
    return std::min(gain * std::sqrt(sum / double(count)), 1.0);
}

void OutputLevelTimeline::append(std::span<const float> samples)
{
    for (const float sample : samples) {
        ++counted;
        sumSquares += double(sample) * sample;
        if (counted == windowFrames) {
            // Only full windows get a level: a remainder stays in sumSquares and counted, and
            // joins the next append.
            levels.push_back(std::min(std::sqrt(sumSquares / windowFrames) * gain, 1.0));
            sumSquares = 0.0;
            counted = 0;
        }
    }
}

void OutputLevelTimeline::clear()
{
    levels.clear();
    sumSquares = 0.0;
    counted = 0;
}

double OutputLevelTimeline::levelAt(qint64 position) const
{
    if (position < 0)
        return 0.0;
    // With 800-frame windows, position 1700 falls in window 2.
    const auto window = std::size_t(position / windowFrames);
    return window < levels.size() ? levels[window] : 0.0;
}

int OutputLevelTimeline::windowFramesFor(int outputRate)
{
    return std::max(1, int(std::lround(outputRate / 30.0)));
}

std::optional<std::vector<float>> makePlaybackBuffer(QByteArrayView pcm)
{
    const qsizetype frames = pcm.size() / 2;
    if (frames == 0)
        return std::nullopt;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    // The factor is 1/32768 as a float, so -32768 becomes -1.0.
    for (qsizetype i = 0; i < frames; ++i)
        samples[std::size_t(i)] = float(sampleAt(pcm.data(), i)) * 3.0517578e-5f;
    return samples;
}

} // namespace orvex::host
