/*
 * Turns float microphone samples at the device's rate into 16-bit little-endian bytes at a fixed
 * output rate, keeping one StreamResampler across calls so chunks join seamlessly.
 */
#include "host/audio/mic_resampler.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace orvex::host {

std::optional<MicResampler> MicResampler::create(int outputRate)
{
    if (outputRate <= 0 || outputRate > kMaxRate)
        return std::nullopt;
    return MicResampler(outputRate);
}

QByteArray MicResampler::convert(std::span<const float> samples, double sampleRate)
{
    if (samples.empty() || !(sampleRate > 0.0))
        return {};
    if (!_converter || _converterSourceRate != sampleRate) {
        const double whole = std::round(sampleRate);
        // A rate of 0.4 rounds to 0, and a converter with a zero step would never advance.
        if (whole < 1.0 || whole > kMaxRate)
            return {};
        _converter = std::make_unique<StreamResampler>(int(whole), _outputRate);
        _converterSourceRate = sampleRate;
    }
    _converted.clear();
    _converter->process(samples, _converted);
    // The filter waits for samples after its centre, so a short chunk can yield nothing yet.
    if (_converted.empty())
        return {};
    QByteArray bytes(qsizetype(_converted.size()) * 2, Qt::Uninitialized);
    char *out = bytes.data();
    for (const float sample : _converted) {
        // Full scale 1.0 gives 32768, one above what qint16 holds, hence the upper clamp.
        const float scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
        qToLittleEndian<qint16>(qint16(std::lrint(scaled)), out);
        out += 2;
    }
    return bytes;
}

void MicResampler::reset()
{
    if (_converter)
        _converter->reset();
}

} // namespace orvex::host
