/*
 * Simulates the splash flight and supplies the matrices to draw it. The speed envelope from rush()
 * drives the motion: tick() integrates it into travel and roll, recycles and spins the rings, and
 * updates exposure, aberration and pulses. camera(), ringTransform() and sunTransform() only read
 * that state, so call them after the tick() for the same moment. Flight is toward -z, so the
 * camera's z is the negated travel.
 */
#include "app/shell/splash_scene_tunnel.h"

#include "app/shell/splash_random.h"

#include <QColor>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvex {

double splashSmooth(double a, double b, double t)
{
    // a and b must differ, or this divides by zero.
    const double x = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

QVector3D splashLinear(QRgb colour)
{
    auto channel = [](int value) { return float(std::pow(value / 255.0, 2.2)); };
    return {channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour))};
}

QMatrix4x4 SplashCamera::view() const
{
    QMatrix4x4 matrix;
    matrix.lookAt(position, target, up);
    return matrix;
}

QMatrix4x4 SplashCamera::projection(double aspect) const
{
    QMatrix4x4 matrix;
    matrix.perspective(float(qRadiansToDegrees(fieldOfViewRadians)), float(aspect),
        float(nearPlane), float(farPlane));
    return matrix;
}

SplashTunnel::SplashTunnel(quint64 seed)
{
    SplashRandom random(seed);
    // Materials and spins share one generator, so adding or reordering a draw changes the layout a
    // seed gives.
    for (int &material : _materials)
        material = random.nextInt(kMaterials);
    for (int i = 0; i < kRings; ++i) {
        // Ring 0 starts one spacing behind the camera at z = 3, and ring 15 at -42.
        _ringZ[size_t(i)] = kRingSpacing - kRingSpacing * i;
        _ringSpin[size_t(i)] = random.nextDouble() * std::numbers::pi;
    }
}

double SplashTunnel::rush(double t)
{
    // The rise ends before the fall starts, so at t = 2.3 this is 1 * (1 - 0.85 * 0.5) = 0.575.
    return splashSmooth(0.15, 1.6, t) * (1 - 0.85 * splashSmooth(1.9, 2.7, t));
}

void SplashTunnel::tick(double t, double dt)
{
    const double r = rush(t);
    _travel += (22 * r + 5) * dt;
    _roll += (2.6 * r * r + 0.25) * dt;
    const double camZ = -_travel;
    // Rings are tested against the camera's new position. At travel 0.1, ring 0 at 3 exceeds 2.9
    // and moves to -45, one spacing beyond ring 15, so the spacing stays even.
    for (int i = 0; i < kRings; ++i) {
        // A ring more than one spacing behind the camera moves to the far end.
        if (_ringZ[size_t(i)] > camZ + kRingSpacing)
            _ringZ[size_t(i)] -= kRings * kRingSpacing;
        _ringSpin[size_t(i)] += (i % 2 == 0 ? 1 : -1) * dt * (0.9 * r + 0.15);
    }
    _sunVisible = t < kArrival;
    _aberration = 0.75 * r + 0.12;
    _exposure = splashSmooth(0.0, 0.35, t) * (1 - 0.7 * splashSmooth(kArrival, 2.8, t));
    firePulses(t, r);
}

void SplashTunnel::firePulses(double t, double r)
{
    // True on one tick only, because firing then sets _lastPulse to kArrival or later.
    const bool strong = _lastPulse < kArrival && t >= kArrival;
    if (strong || (r > 0.3 && t - _lastPulse > 0.5 && t < kArrival)) {
        _lastPulse = t;
        _pulses.append(strong ? SplashPulse {0, 0.16, 0.07, t} : SplashPulse {0, 0.09, 0.03, t});
    }
    _pulses.removeIf([t](const SplashPulse &pulse) { return t - pulse.start > 1.1; });
    // Pulses are appended as they fire, so the first is the oldest. The cap matches the composite
    // shader's array of four.
    while (_pulses.size() > kMaxPulses)
        _pulses.removeFirst();
    for (SplashPulse &pulse : _pulses) {
        // Radius grows linearly to 1.3 at the expiry age of 1.1 s; at 0.55 s it is 0.65.
        pulse.radius = (t - pulse.start) / 1.1 * 1.3;
        pulse.strength *= 0.97;
    }
}

SplashCamera SplashTunnel::camera(double t) const
{
    const double r = rush(t);
    // Scales the sway with speed, from 0.25 at rest to 1.25 at full rush.
    const double k = 0.25 + r;
    SplashCamera camera;
    camera.position = QVector3D(
        float(0.7 * k * std::sin(2.1 * t)), float(0.55 * k * std::cos(1.7 * t)), float(-_travel));
    camera.target = camera.position
        + QVector3D(float(0.4 * k * std::sin(1.3 * t)), float(0.4 * k * std::cos(0.9 * t)), -10);
    camera.up = QVector3D(float(std::sin(_roll)), float(std::cos(_roll)), 0);
    camera.fieldOfViewRadians = qDegreesToRadians(52 + 34 * r);
    return camera;
}

// Panel 0 sits at (3.6, 0, 0) with its local y pointing along -x. The axes stay right-handed, so
// triangle winding is preserved.
QMatrix4x4 SplashTunnel::panelTransform(int panel)
{
    const double a = panel * 2 * std::numbers::pi / kPanelsPerRing;
    const float c = float(std::cos(a));
    const float s = float(std::sin(a));
    const float radius = float(kRadius);
    // Columns: local x along -z, local y (the face) toward the axis, local z along the ring.
    return QMatrix4x4(0, -c, -s, radius * c, //
        0, -s, c, radius * s, //
        -1, 0, 0, 0, //
        0, 0, 0, 1);
}

QSizeF SplashTunnel::panelExtent()
{
    // The factors leave gaps between neighbours: 2.76 of the 3.0 spacing, and about 1.45 of the
    // 1.62 arc.
    return {kRingSpacing * 0.92, 2 * std::numbers::pi * kRadius / kPanelsPerRing * 0.9};
}

QMatrix4x4 SplashTunnel::ringTransform(int ring) const
{
    QMatrix4x4 matrix;
    // Calls multiply on the right, so points spin about the z axis first and then move into place.
    matrix.translate(0, 0, float(_ringZ[size_t(ring)]));
    matrix.rotate(float(qRadiansToDegrees(_ringSpin[size_t(ring)])), 0, 0, 1);
    return matrix;
}

QMatrix4x4 SplashTunnel::sunTransform() const
{
    QMatrix4x4 matrix;
    // Tied to travel, the sun stays 44 units ahead of the camera and is never reached.
    matrix.translate(0, 0, float(-_travel - 44));
    return matrix;
}

} // namespace orvex
