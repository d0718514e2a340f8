#include "host/audio/stream_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace orvex::host {

namespace {

// Zero crossings of the sinc on each side of the centre at the cutoff frequency, and the Kaiser
// window's shape: about 70 dB of stop-band attenuation with a transition band of a few percent.
constexpr double kZeroCrossings = 12.0;
constexpr double kKaiserBeta = 7.0;
// The pass band ends a little below the lower Nyquist frequency so the transition band ends
// near it.
constexpr double kCutoffFraction = 0.92;
// Rate pairs with more distinct phases than this interpolate between this many rows instead.
constexpr std::int64_t kMaxExactPhases = 1024;
constexpr int kInterpolatedPhases = 256;
// Filter lengths are kept a multiple of this so the dot product runs in whole blocks.
constexpr int kBlock = 8;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double quarterSquare = x * x / 4.0;
    for (int k = 1; k < 50 && term > sum * 1e-12; ++k) {
        term *= quarterSquare / (double(k) * k);
        sum += term;
    }
    return sum;
}

float dot(const float *samples, const float *coefficients, int count)
{
    float partial[kBlock] = {};
    for (int i = 0; i < count; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            partial[j] += samples[i + j] * coefficients[i + j];
    float sum = 0.0f;
    for (float value : partial)
        sum += value;
    return sum;
}

} // namespace

StreamResampler::StreamResampler(int inputRate, int outputRate)
{
    const std::int64_t divisor = std::gcd(std::int64_t(inputRate), std::int64_t(outputRate));
    _up = outputRate / divisor;
    _step = inputRate / divisor;
    _passThrough = _up == _step;
    if (_passThrough) {
        reset();
        return;
    }

    // Cutoff in cycles per input sample, below the Nyquist frequency of the lower rate.
    const double cutoff = 0.5 * std::min(1.0, double(outputRate) / inputRate) * kCutoffFraction;
    _halfTaps = int(std::ceil(kZeroCrossings / (2.0 * cutoff)));
    _halfTaps = (_halfTaps + kBlock / 2 - 1) / (kBlock / 2) * (kBlock / 2);
    const int taps = 2 * _halfTaps;

    _exactPhases = _up <= kMaxExactPhases;
    _phases = _exactPhases ? int(_up) : kInterpolatedPhases;
    const int rows = _exactPhases ? _phases : _phases + 1;
    _table.assign(std::size_t(rows) * taps, 0.0f);
    const double windowNorm = besselI0(kKaiserBeta);
    for (int row = 0; row < rows; ++row) {
        const double fraction = double(row) / _phases;
        for (int k = 0; k < taps; ++k) {
            // Tap k weighs the input sample at (centre - _halfTaps + 1 + k); its distance from
            // the output's time is x input samples.
            const double x = fraction - (k - _halfTaps + 1);
            const double arg = 2.0 * cutoff * x;
            const double sinc
                = arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            const double ratio = x / (_halfTaps + 1);
            const double window = std::abs(ratio) >= 1.0
                ? 0.0
                : besselI0(kKaiserBeta * std::sqrt(1.0 - ratio * ratio)) / windowNorm;
            _table[std::size_t(row) * taps + k] = float(2.0 * cutoff * sinc * window);
        }
    }
    reset();
}

void StreamResampler::reset()
{
    // The history before the stream's first sample is silence, so the first output lines up with
    // the first input sample.
    _buffer.assign(_passThrough ? 0 : std::size_t(std::max(0, _halfTaps - 1)), 0.0f);
    _position = std::int64_t(_buffer.size()) * _up;
}

std::size_t StreamResampler::maxOutput(std::size_t inputCount) const
{
    const auto available = std::int64_t(_buffer.size() + inputCount) * _up - _position;
    return available <= 0 ? 0 : std::size_t(available / _step + 2);
}

float StreamResampler::sampleAt(std::size_t centre, std::int64_t phaseNumerator) const
{
    const int taps = 2 * _halfTaps;
    const float *samples = _buffer.data() + centre - (_halfTaps - 1);
    if (_exactPhases)
        return dot(samples, _table.data() + std::size_t(phaseNumerator) * taps, taps);
    const double scaled = double(phaseNumerator) * _phases / _up;
    const int row = std::min(int(scaled), _phases - 1);
    const float weight = float(scaled - row);
    const float lower = dot(samples, _table.data() + std::size_t(row) * taps, taps);
    const float upper = dot(samples, _table.data() + std::size_t(row + 1) * taps, taps);
    return lower + weight * (upper - lower);
}

void StreamResampler::process(std::span<const float> input, std::vector<float> &output)
{
    if (_passThrough) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    _buffer.insert(_buffer.end(), input.begin(), input.end());
    output.reserve(output.size() + maxOutput(0));
    for (;;) {
        const auto centre = std::size_t(_position / _up);
        if (centre + std::size_t(_halfTaps) >= _buffer.size())
            break;
        output.push_back(sampleAt(centre, _position % _up));
        _position += _step;
    }
    // Keep what the next output's filter still reaches back to.
    const auto next = std::int64_t(_position / _up);
    const auto drop = std::clamp<std::int64_t>(next - (_halfTaps - 1), 0, _buffer.size());
    _buffer.erase(_buffer.begin(), _buffer.begin() + drop);
    _position -= drop * _up;
}

} // namespace orvex::host
