#pragma once

#include "app/app_export.h"

#include <QPointF>
#include <QSizeF>

#include <array>

namespace orvex {

// Progress of t through the window a … b, clamped to 0 … 1.
ORVEX_APP_EXPORT double splashInterval(double a, double b, double t);

// A cubic Bézier easing through (0, 0), (a, b), (c, d) and (1, 1), solved for x as the
// animation curves of the splash are.
struct ORVEX_APP_EXPORT SplashCurve {
    double a, b, c, d;

    double transform(double x) const;
};

inline constexpr SplashCurve kSplashEaseOutBack {0.175, 0.885, 0.32, 1.275};
inline constexpr SplashCurve kSplashEaseOut {0.0, 0.0, 0.58, 1.0};
inline constexpr SplashCurve kSplashEaseIn {0.55, 0.055, 0.675, 0.19};

// How far the lock-up has come at flight time t.
struct SplashLockUpProgress {
    double logoIn = 0; // logo scale, overshooting a little
    double fade = 0; // logo and dimming opacity
    double textIn = 0; // wordmark and status opacity and slide
    double pulse = 0; // halo strength
};

ORVEX_APP_EXPORT SplashLockUpProgress splashLockUpProgress(double t);

// The flat tunnel: nine rings of ten panels rushing toward the viewer.
inline constexpr int kFlatTunnelRings = 9;
inline constexpr int kFlatTunnelPanelsPerRing = 10;
inline constexpr int kFlatTunnelImages = 6;

// Depth flown at flight time t. It drops back at the arrival instant (2.2 s) and grows slower
// from there on, so the rings slow down and recede as the lock-up comes in.
ORVEX_APP_EXPORT double flatTunnelTravel(double t);

// One panel of the flat tunnel: drawn centred on `centre`, turned by `rotation` radians.
struct FlatTunnelPanel {
    QPointF centre;
    double rotation = 0;
    QSizeF size;
    double opacity = 0;
    int image = 0;
};

using FlatTunnelFrame = std::array<FlatTunnelPanel, kFlatTunnelRings * kFlatTunnelPanelsPerRing>;

// Every panel of one frame over an area of `size`, in painting order (ring 8 first).
ORVEX_APP_EXPORT FlatTunnelFrame flatTunnelFrame(QSizeF size, double t);

} // namespace orvex
