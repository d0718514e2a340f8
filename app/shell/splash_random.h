#pragma once

#include "app/app_export.h"

#include <QtGlobal>

namespace orvex {

// The deterministic source behind the splash's made-up pictures and tunnel layout: one seed
// always yields the same sequence of draws, on every machine and in every build.
class ORVEX_APP_EXPORT SplashRandom {
public:
    explicit SplashRandom(quint64 seed) : _state(seed) { }

    // Uniform in [0, 1).
    double nextDouble();
    // Uniform in 0 … bound - 1; bound must be positive.
    int nextInt(int bound);

private:
    quint64 next();

    quint64 _state;
};

} // namespace orvex
