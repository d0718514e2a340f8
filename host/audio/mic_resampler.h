#pragma once

#include "host/audio/stream_resampler.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvex::host {

// Microphone samples at the device's rate to 16-bit mono at the session's input rate. The
// converter is built by the first conversion, rebuilt when the device rate changes, and keeps
// its state between calls until reset.
class MicResampler {
public:
    // None for a rate no converter can produce.
    static std::optional<MicResampler> create(int outputRate);

    // 16-bit mono bytes at the output rate; empty for no samples, a rate that is not positive
    // or one no converter can take.
    QByteArray convert(std::span<const float> samples, double sampleRate);
    // Breaks the stream: the next conversion starts without history.
    void reset();

    int outputRate() const { return _outputRate; }
    // The source rate the current converter was built for; 0 before the first conversion.
    double converterSourceRate() const { return _converterSourceRate; }

    static constexpr int kMaxRate = 768000;

private:
    explicit MicResampler(int outputRate) : _outputRate(outputRate) { }

    int _outputRate;
    std::unique_ptr<StreamResampler> _converter;
    double _converterSourceRate = 0.0;
    std::vector<float> _converted;
};

} // namespace orvex::host
