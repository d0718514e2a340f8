#pragma once

#include "app/app_export.h"

#include <QList>
#include <QMatrix4x4>
#include <QRgb>
#include <QVector3D>

#include <array>

namespace orvex {

// smoothstep: 0 before a, 1 after b, an S-curve between.
ORVEX_APP_EXPORT double splashSmooth(double a, double b, double t);
// A colour's red, green and blue raised to the power 2.2, for lighting in linear space.
ORVEX_APP_EXPORT QVector3D splashLinear(QRgb colour);

// A screen-space ripple that widens from the centre of the picture.
struct SplashPulse {
    double radius = 0;
    double width = 0;
    double strength = 0;
    double start = 0; // flight time at which it fired
};

struct ORVEX_APP_EXPORT SplashCamera {
    QVector3D position;
    QVector3D target;
    QVector3D up;
    double fieldOfViewRadians = 0; // vertical
    double nearPlane = 0.1;
    double farPlane = 1000;

    QMatrix4x4 view() const;
    QMatrix4x4 projection(double aspect) const;
};

// The flight through the tunnel of market panels, without any drawing: sixteen rings of
// fourteen panels along the z axis, recycled ahead of the camera as it flies toward -z. Each
// display frame calls tick() and then draws with camera(); the renderer reads the rest.
class ORVEX_APP_EXPORT SplashTunnel {
public:
    static constexpr int kRings = 16;
    static constexpr int kPanelsPerRing = 14;
    static constexpr int kMaterials = 12;
    static constexpr double kRingSpacing = 3.0;
    static constexpr double kRadius = 3.6;
    static constexpr double kArrival = 2.2; // flight seconds
    static constexpr int kMaxPulses = 4;

    // Lays out the tunnel from the seeded source: each panel's material, ring by ring and panel
    // by panel, then each ring's starting spin.
    explicit SplashTunnel(quint64 seed = 84);

    // The speed envelope, 0 … 1: rises from 0.15 s to 1.6 s of flight, holds until 1.9 s and
    // falls to 0.15 by 2.7 s.
    static double rush(double t);

    // Advances the flight by dt seconds at flight time t.
    void tick(double t, double dt);
    SplashCamera camera(double t) const;

    // A panel's place on its ring: its face toward the axis, its long side along -z.
    static QMatrix4x4 panelTransform(int panel);
    // The extent of the plane every panel shares: along the axis and along the ring.
    static QSizeF panelExtent();
    int materialOf(int ring, int panel) const
    {
        return _materials[size_t(ring * kPanelsPerRing + panel)];
    }

    QMatrix4x4 ringTransform(int ring) const;
    QMatrix4x4 sunTransform() const;

    double ringZ(int ring) const { return _ringZ[size_t(ring)]; }
    double ringSpin(int ring) const { return _ringSpin[size_t(ring)]; }
    double travel() const { return _travel; }
    double roll() const { return _roll; }
    bool sunVisible() const { return _sunVisible; }
    double exposure() const { return _exposure; }
    double aberration() const { return _aberration; }
    const QList<SplashPulse> &pulses() const { return _pulses; }

private:
    void firePulses(double t, double r);

    std::array<int, kRings * kPanelsPerRing> _materials {};
    std::array<double, kRings> _ringZ {};
    std::array<double, kRings> _ringSpin {};
    double _travel = 0;
    double _roll = 0;
    double _lastPulse = -1;
    bool _sunVisible = true;
    double _exposure = 0;
    double _aberration = 0;
    QList<SplashPulse> _pulses;
};

} // namespace orvex
