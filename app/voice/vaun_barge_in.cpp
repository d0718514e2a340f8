/*
 * While the assistant plays audio, microphone frames are held until loudness has lasted long
 * enough, then released together; the cooldown that follows passes frames straight through.
 */
#include "app/voice/vaun_barge_in.h"

#include <algorithm>

namespace orvex {

double BargeInGate::thresholdFor(double outputLevel) const
{
    // With the default tuning an output level of 0.5 gives 0.08 + 0.3 × 0.5 = 0.23; a negative
    // level counts as zero.
    return _tuning.baseThreshold + _tuning.outputLevelFactor * std::max(outputLevel, 0.0);
}

BargeInDecision BargeInGate::process(const BargeInFrame &frame)
{
    if (_cooldownMs > 0) {
        _cooldownMs = std::max(0, _cooldownMs - frame.durationMs);
        return {{frame.pcm}, false};
    }
    if (!frame.playbackActive) {
        _run.clear();
        _runMs = 0;
        return {{frame.pcm}, false};
    }
    // A level that is not a number does not count as quiet.
    if (frame.rms < thresholdFor(frame.outputLevel)) {
        _run.clear();
        _runMs = 0;
        return {};
    }
    _run.push_back(frame.pcm);
    _runMs += frame.durationMs;
    if (_runMs < _tuning.minimumRunMs)
        return {};
    BargeInDecision decision {std::exchange(_run, {}), true};
    _runMs = 0;
    _cooldownMs = _tuning.cooldownMs;
    return decision;
}

void BargeInGate::reset()
{
    _run.clear();
    _runMs = 0;
    _cooldownMs = 0;
}

} // namespace orvex
