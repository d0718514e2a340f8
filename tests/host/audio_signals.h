/*
 * Makes sine tones, as floats or as little-endian 16-bit bytes, and measures samples by level and
 * pitch. A tone goes from sineWave through rounding into pcm16; samplesOf turns such bytes back
 * into doubles, which rms and frequency read over a half-open index range. The functions keep no
 * state, and the caller must keep the range within the samples.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

// Generated tones and measurements of 16-bit mono PCM for the live audio tests.
namespace orvex::test {

inline std::vector<float> sineWave(double frequency, double amplitude, int rate, int count)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)]
            = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return samples;
}

inline QByteArray pcm16(const std::vector<qint16> &samples)
{
    QByteArray bytes(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return bytes;
}

inline QByteArray pcm16Tone(double frequency, double amplitude, int rate, int count)
{
    std::vector<qint16> samples;
    // Full scale is 32767, so an amplitude of 1.0 still fits a qint16; a larger one would not.
    for (const float value : sineWave(frequency, amplitude, rate, count))
        samples.push_back(qint16(std::lrint(value * 32767.0)));
    return pcm16(samples);
}

inline std::vector<double> samplesOf(const QByteArray &pcm)
{
    std::vector<double> samples;
    // An odd trailing byte is left out: 5 bytes give 2 samples.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        samples.push_back(qFromLittleEndian<qint16>(pcm.constData() + i) / 32768.0);
    return samples;
}

inline double rms(const std::vector<double> &samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += samples[i] * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Frequency from the rising zero crossings between two indices.
inline double frequency(
    const std::vector<double> &samples, std::size_t from, std::size_t to, int rate)
{
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0.0 && samples[i] >= 0.0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods: at rate 48000, crossings at 100, 148 and 196 give 2 * 48000
    // / 96 = 1000. With fewer than two there is no period to measure, so the result is 0.
    return crossings > 1 ? (crossings - 1) * double(rate) / double(last - first) : 0.0;
}

} // namespace orvex::test
