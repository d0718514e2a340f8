#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvex::host {

// A streaming windowed-sinc resampler for one channel of float samples. Consecutive calls form
// one continuous stream: the filter history and the fractional position carry over, so a signal
// cut into pieces comes out as if it had been converted whole. It withholds the last few input
// samples of each call until the next one brings the samples its filter needs after them.
class StreamResampler {
public:
    StreamResampler(int inputRate, int outputRate);

    // Appends the output for `input` to `output`.
    void process(std::span<const float> input, std::vector<float> &output);
    // Starts a new stream: history and position are forgotten.
    void reset();

    // The most output samples `inputCount` more input samples can produce.
    std::size_t maxOutput(std::size_t inputCount) const;

private:
    float sampleAt(std::size_t centre, std::int64_t phaseNumerator) const;

    // Rates reduced by their greatest common divisor: output n sits at input time n * _step / _up.
    std::int64_t _up = 1;
    std::int64_t _step = 1;
    bool _passThrough = false;
    int _halfTaps = 0;
    // One row of 2 * _halfTaps coefficients per phase. With exact phases there is one row per
    // distinct fractional position; otherwise _phases + 1 rows that are interpolated between.
    int _phases = 0;
    bool _exactPhases = true;
    std::vector<float> _table;
    // Input not yet consumed, preceded by the history the filter reaches back into.
    std::vector<float> _buffer;
    // Time of the next output in units of 1/_up input samples, counted from _buffer[0].
    std::int64_t _position = 0;
};

} // namespace orvex::host
