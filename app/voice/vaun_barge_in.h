#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>

namespace orvex {

struct BargeInTuning {
    double baseThreshold = 0.08;
    double outputLevelFactor = 0.3;
    int minimumRunMs = 200;
    int cooldownMs = 1000;

    static BargeInTuning forEchoCancellation(bool on)
    {
        return on ? BargeInTuning {} : BargeInTuning {0.08, 0.5, 300, 1000};
    }
};

struct BargeInFrame {
    QByteArray pcm;
    double rms = 0;
    double outputLevel = 0;
    int durationMs = 0;
    bool playbackActive = false;
};

struct BargeInDecision {
    QList<QByteArray> forward;
    bool bargeIn = false;
};

// Decides, hands-free, when the user's voice interrupts the assistant: while it speaks, only a
// run of frames loud enough above its own output level gets through, and then all at once.
class ORVEX_APP_EXPORT BargeInGate {
public:
    explicit BargeInGate(BargeInTuning tuning = {}) : _tuning(tuning) { }

    BargeInDecision process(const BargeInFrame &frame);
    void reset();
    double thresholdFor(double outputLevel) const;
    const BargeInTuning &tuning() const { return _tuning; }

private:
    BargeInTuning _tuning;
    QList<QByteArray> _run;
    int _runMs = 0;
    int _cooldownMs = 0;
};

// Marks a model turn the user cut off, so that the rest of its audio is ignored.
class AbandonedTurnGuard {
public:
    bool abandoned() const { return _abandoned; }
    void abandon() { _abandoned = true; }
    void endTurn() { _abandoned = false; }

private:
    bool _abandoned = false;
};

} // namespace orvex
