#include "app/shell/splash_random.h"

namespace orvex {

// SplitMix64: tiny, fast and well spread, which is all a decorative picture needs.
quint64 SplashRandom::next()
{
    quint64 z = (_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplashRandom::nextDouble()
{
    return double(next() >> 11) * 0x1.0p-53;
}

int SplashRandom::nextInt(int bound)
{
    return int(nextDouble() * bound);
}

} // namespace orvex
