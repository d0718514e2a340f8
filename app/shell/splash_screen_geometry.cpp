/*
 * Turns a flight time into positions, sizes and opacities for the lock-up and the flat tunnel.
 * Everything here is computed from the arguments alone, so the same time gives the same frame.
 */
#include "app/shell/splash_screen_geometry.h"

#include "app/shell/splash_scene_tunnel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvex {

namespace {

// One coordinate of the curve at parameter m, with the ends fixed at 0 and 1 and p and q as the
// inner control values.
double cubicAt(double p, double q, double m)
{
    return 3 * p * (1 - m) * (1 - m) * m + 3 * q * (1 - m) * m * m + m * m * m;
}

} // namespace

double splashInterval(double a, double b, double t)
{
    // Needs b greater than a. For 1.95 to 2.65, t = 2.3 gives 0.5.
    return std::clamp((t - a) / (b - a), 0.0, 1.0);
}

double SplashCurve::transform(double x) const
{
    if (!(x > 0)) // not a number too
        return 0;
    if (x >= 1)
        return 1;
    double start = 0;
    double end = 1;
    // Bisects for the parameter whose x is within 0.001 of the wanted one, then returns y there.
    // For kSplashEaseOut and x = 0.5 the first estimate is 0.3425, so the search moves to the
    // upper half. It relies on x rising along the curve, which holds with a and c in 0 … 1.
    for (;;) {
        const double mid = (start + end) / 2;
        const double estimate = cubicAt(a, c, mid);
        if (std::abs(x - estimate) < 0.001)
            return cubicAt(b, d, mid);
        if (estimate < x)
            start = mid;
        else
            end = mid;
    }
}

SplashLockUpProgress splashLockUpProgress(double t)
{
    // Windows from 0.25 s before to 0.75 s after the tunnels arrive.
    return {
        .logoIn = kSplashEaseOutBack.transform(splashInterval(1.95, 2.65, t)),
        .fade = splashInterval(1.95, 2.4, t),
        .textIn = kSplashEaseOut.transform(splashInterval(2.4, 2.95, t)),
        .pulse = 0.85 + 0.15 * std::sin(3.2 * t),
    };
}

double flatTunnelTravel(double t)
{
    // At 2.2 s the depth falls from about 3.74 to 1.80.
    const double k = t < SplashTunnel::kArrival ? 1.0 : 0.2;
    return 0.6 * t + 0.5 * t * t * k;
}

FlatTunnelFrame flatTunnelFrame(QSizeF size, double t)
{
    const double r = SplashTunnel::rush(t);
    const QPointF c(size.width() / 2, size.height() / 2);
    const double radius = 0.55 * std::max(size.width(), size.height());
    const double travel = flatTunnelTravel(t);
    const double glow = (0.7 * r + 0.3) + 0.2;
    const double spinScale = r + 0.3;
    FlatTunnelFrame frame;
    size_t n = 0;
    for (int i = kFlatTunnelRings - 1; i >= 0; --i) {
        // fmod keeps the sign of its first argument, so adding the ring count and wrapping again
        // brings the depth into 0 … 9: ring 0 at travel 1 goes from -1 to 8. The added 0.35 keeps
        // 1 / d finite.
        const double d = std::fmod(std::fmod(i - travel, kFlatTunnelRings) + kFlatTunnelRings,
                             kFlatTunnelRings)
            + 0.35;
        const double s = 1 / d;
        // Slightly negative for depths beyond 9, hence the inner clamp below.
        const double fade = 1 - d / kFlatTunnelRings;
        const double opacity = std::clamp(std::clamp(fade, 0.0, 1.0) * glow, 0.0, 1.0);
        const double spin = (i % 2 == 0 ? 0.5 : -0.5) * t * spinScale;
        const double w = 0.42 * radius * s;
        for (int j = 0; j < kFlatTunnelPanelsPerRing; ++j) {
            const double a = j * 2 * std::numbers::pi / kFlatTunnelPanelsPerRing + spin;
            // The picture depends on ring and panel number, not on depth, so a panel keeps its
            // picture when its ring wraps round.
            frame[n++] = {
                .centre = c + QPointF(std::cos(a), std::sin(a)) * radius * s,
                .rotation = a + std::numbers::pi / 2,
                .size = QSizeF(w, w / 2),
                .opacity = opacity,
                .image = (kFlatTunnelPanelsPerRing * i + j) % kFlatTunnelImages,
            };
        }
    }
    return frame;
}

} // namespace orvex
