/*
 * Drives SplashTunnel without a window by handing it flight times and frame lengths, then checks
 * its numbers. A tick takes two separate inputs: the flight time, which sets speed, exposure,
 * pulses and camera sway, and the frame length, which adds up into travel, roll and ring spin.
 * Tests therefore have to tick in time order when they look at pulses or rings, while rush,
 * panelTransform and panelExtent are static and need no flight first. The tunnel lies along the z
 * axis and the camera flies towards negative z, so its z is minus the travel.
 */
#include "app/shell/splash_scene_tunnel.h"
#include "tests/support/test_main.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace orvex;

namespace {

// 1/60 has no exact binary form, so summed frame times drift slightly; that is why the checks on
// them carry small tolerances.
constexpr double kFrame = 1.0 / 60;

// Flies the tunnel from flight time 0 to `until` in display frames.
void flyTo(SplashTunnel &tunnel, double until, double step = kFrame)
{
    // The first tick has length 0, so the frame lengths add up to the time reached. The 1e-9 keeps
    // a last frame that rounding pushed just past `until`. For 2.19 the last tick falls near
    // 2.183, still before the arrival at 2.2.
    for (double t = 0; t <= until + 1e-9; t += step)
        tunnel.tick(t, t == 0 ? 0 : step);
}

} // namespace

// The flight through the 3-D tunnel, without drawing: speed envelope, ring recycling, pulses,
// exposure and camera.
class SplashSceneTunnelTest : public QObject {
    Q_OBJECT
private slots:
    void rushFollowsItsEnvelope_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("rush");
        QTest::newRow("before the start") << 0.0 << 0.0;
        QTest::newRow("still resting at 0.15 s") << 0.15 << 0.0;
        // 0.875 is the middle of the climb from 0.15 to 1.6, hence exactly 0.5.
        QTest::newRow("half way up") << 0.875 << 0.5;
        QTest::newRow("full at 1.6 s") << 1.6 << 1.0;
        QTest::newRow("holding at 1.9 s") << 1.9 << 1.0;
        // 2.3 is half way from 1.9 to 2.7, so half of the 0.85 drop towards cruising speed is
        // gone: 0.575.
        QTest::newRow("slowing at 2.3 s") << 2.3 << 1.0 - 0.85 * 0.5;
        QTest::newRow("cruising from 2.7 s") << 2.7 << 0.15;
        QTest::newRow("cruising later") << 4.0 << 0.15;
    }
    void rushFollowsItsEnvelope()
    {
        QFETCH(double, t);
        QFETCH(double, rush);
        QVERIFY2(std::abs(SplashTunnel::rush(t) - rush) < 1e-9,
            qPrintable(QString::number(SplashTunnel::rush(t))));
    }

    void exposureFadesInAndDipsAtArrival_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("exposure");
        QTest::newRow("black at the start") << 0.0 << 0.0;
        QTest::newRow("full at 0.35 s") << 0.35 << 1.0;
        QTest::newRow("full before arrival") << 2.2 << 1.0;
        QTest::newRow("dimmed from 2.8 s") << 2.8 << 0.3;
    }
    void exposureFadesInAndDipsAtArrival()
    {
        QFETCH(double, t);
        QFETCH(double, exposure);
        SplashTunnel tunnel;
        // A single tick straight to t is enough, because exposure and aberration depend on the
        // flight time alone and not on the frames before it.
        tunnel.tick(t, 0);
        QVERIFY(std::abs(tunnel.exposure() - exposure) < 1e-9);
        QVERIFY(std::abs(tunnel.aberration() - (0.75 * SplashTunnel::rush(t) + 0.12)) < 1e-9);
    }

    void theArrivalFiresOneStrongPulseAndHidesTheSun()
    {
        SplashTunnel tunnel;
        flyTo(tunnel, 2.19);
        QVERIFY(tunnel.sunVisible());
        // The width tells the two kinds of pulse apart: 0.09 for ordinary ones, 0.16 for the one
        // at the arrival.
        for (const SplashPulse &pulse : tunnel.pulses())
            QCOMPARE(pulse.width, 0.09);
        const qsizetype before = tunnel.pulses().size();

        // This tick steps over 2.2, so the arrival has to be noticed by crossing it; no frame
        // lands on it exactly.
        tunnel.tick(2.21, 0.02);
        QVERIFY(!tunnel.sunVisible());
        QCOMPARE(tunnel.pulses().back().width, 0.16);
        QVERIFY(std::abs(tunnel.pulses().back().strength - 0.07 * 0.97) < 1e-12);
        // At most one more, not exactly one more, since an old pulse may run out in the same tick.
        QVERIFY(tunnel.pulses().size() <= before + 1);

        // Never again, and no ordinary pulse after the arrival.
        int strong = 0;
        for (double t = 2.22; t < 4.0; t += kFrame) {
            const qsizetype live = tunnel.pulses().size();
            tunnel.tick(t, kFrame);
            // A count that never grows shows that no pulse starts. By 4.0 the list must be empty,
            // as the arrival pulse from 2.21 has outlived its 1.1 seconds by 3.31.
            QVERIFY(tunnel.pulses().size() <= live);
            for (const SplashPulse &pulse : tunnel.pulses())
                strong += pulse.width == 0.16 && pulse.start != 2.21;
        }
        QCOMPARE(strong, 0);
        QVERIFY(tunnel.pulses().isEmpty());
    }

    void ordinaryPulsesKeepTheirSpacingAndFade()
    {
        SplashTunnel tunnel;
        QList<double> starts;
        for (double t = 0; t < 2.2; t += kFrame) {
            tunnel.tick(t, kFrame);
            QVERIFY(tunnel.pulses().size() <= SplashTunnel::kMaxPulses);
            for (const SplashPulse &pulse : tunnel.pulses()) {
                QVERIFY(t - pulse.start <= 1.1);
                // The ring of a pulse grows evenly to 1.3 over its 1.1 seconds of life; at an age
                // of 0.55 it stands at 0.65.
                QVERIFY(std::abs(pulse.radius - (t - pulse.start) / 1.1 * 1.3) < 1e-12);
                // A pulse keeps its exact start time from tick to tick, so comparing doubles for
                // equality is enough to count it once.
                if (!starts.contains(pulse.start))
                    starts.append(pulse.start);
            }
        }
        QVERIFY(starts.size() >= 2);
        for (qsizetype i = 0; i < starts.size(); ++i) {
            QVERIFY(SplashTunnel::rush(starts[i]) > 0.3);
            if (i > 0)
                QVERIFY(starts[i] - starts[i - 1] > 0.5);
        }
    }

    void aStillFrameMovesNothingButWhatFollowsTime()
    {
        SplashTunnel tunnel;
        flyTo(tunnel, 1.0);
        const double travel = tunnel.travel();
        const double roll = tunnel.roll();
        const double spin = tunnel.ringSpin(3);
        const SplashCamera before = tunnel.camera(1.0);

        // Time jumps by 0.3 seconds while the frame length is 0. What adds up per frame has to
        // stay put; the sideways sway follows the time passed to camera().
        tunnel.tick(1.3, 0);
        QCOMPARE(tunnel.travel(), travel);
        QCOMPARE(tunnel.roll(), roll);
        QCOMPARE(tunnel.ringSpin(3), spin);
        QVERIFY(tunnel.camera(1.3).position.x() != before.position.x());
        QCOMPARE(tunnel.camera(1.3).position.z(), before.position.z());
    }

    void ringsBehindTheCameraMoveAheadOncePerTick()
    {
        SplashTunnel tunnel;
        // One long frame flies past several rings; each moves once, by exactly 48.
        QList<double> before;
        for (int i = 0; i < SplashTunnel::kRings; ++i)
            before.append(tunnel.ringZ(i));
        // Flight time 0 keeps the tunnel at its resting speed of 5 a second, so two seconds give
        // exactly 10. The camera is then at -10, and rings above -7 are recycled: those starting
        // at 3, 0, -3 and -6, the first of which lands on -45.
        tunnel.tick(0.0, 2.0); // travel 10
        for (int i = 0; i < SplashTunnel::kRings; ++i) {
            const double moved = before[i] - tunnel.ringZ(i);
            QVERIFY2(moved == 0 || moved == 48, qPrintable(QString::number(moved)));
            QCOMPARE(moved == 48, before[i] > -10 + 3);
        }
    }

    void withOrdinaryFramesTheRingsStayEvenlySpacedAroundTheCamera()
    {
        SplashTunnel tunnel;
        for (double t = 0; t < 4.0; t += kFrame) {
            tunnel.tick(t, kFrame);
            const double camZ = -tunnel.travel();
            QList<double> zs;
            for (int i = 0; i < SplashTunnel::kRings; ++i) {
                zs.append(tunnel.ringZ(i));
                // A ring may trail the camera by at most 3 before it jumps 48 ahead, which puts it
                // just beyond 45 in front. As 48 is a whole multiple of the spacing of 3, the jump
                // leaves no gap and no overlap.
                QVERIFY(tunnel.ringZ(i) <= camZ + 3.0 + 1e-9);
                QVERIFY(tunnel.ringZ(i) > camZ - 45.0 - 3.0 - 1e-9);
            }
            std::sort(zs.begin(), zs.end());
            for (qsizetype i = 1; i < zs.size(); ++i)
                QVERIFY(std::abs(zs[i] - zs[i - 1] - 3.0) < 1e-9);
        }
    }

    void theSunLeadsTheCameraAndANonNumberHidesIt()
    {
        SplashTunnel tunnel;
        flyTo(tunnel, 0.5);
        // Column 3 of the matrix holds the translation; the sun stays 44 ahead however far the
        // camera has flown.
        QCOMPARE(tunnel.sunTransform().column(3).z(), float(-tunnel.travel() - 44));
        // Ordered comparisons with NaN are false, so the sun may show only when a comparison
        // holds, not when one fails.
        tunnel.tick(std::numeric_limits<double>::quiet_NaN(), 0);
        QVERIFY(!tunnel.sunVisible());
    }

    void theCameraSwaysRollsAndWidensWithTheRush()
    {
        SplashTunnel tunnel;
        tunnel.tick(0, 0.5); // travel 2.5, roll 0.125
        const double t = 1.7;
        // At 1.7 the rush is 1, so k is 1.25 and the view is at its 86 degrees. The camera takes
        // its sway from this t, but its depth and roll from the earlier tick.
        const double k = 0.25 + SplashTunnel::rush(t);
        const SplashCamera camera = tunnel.camera(t);
        QVERIFY(qFuzzyCompare(camera.position.x(), float(0.7 * k * std::sin(2.1 * t))));
        QVERIFY(qFuzzyCompare(camera.position.y(), float(0.55 * k * std::cos(1.7 * t))));
        QCOMPARE(camera.position.z(), -2.5f);
        const QVector3D look = camera.target - camera.position;
        QVERIFY(qFuzzyCompare(look.x(), float(0.4 * k * std::sin(1.3 * t))));
        QCOMPARE(look.z(), -10.0f);
        QVERIFY(qFuzzyCompare(camera.up.x(), float(std::sin(0.125))));
        QVERIFY(qFuzzyCompare(camera.fieldOfViewRadians, qDegreesToRadians(86.0)));
        QCOMPARE(camera.nearPlane, 0.1);
        QCOMPARE(camera.farPlane, 1000.0);
    }

    void panelsFaceTheAxisWithTheirLongSideAlongIt()
    {
        for (int j = 0; j < SplashTunnel::kPanelsPerRing; ++j) {
            const double a = j * 2 * std::numbers::pi / SplashTunnel::kPanelsPerRing;
            const QMatrix4x4 m = SplashTunnel::panelTransform(j);
            const QVector3D centre = m.map(QVector3D(0, 0, 0));
            QVERIFY(qFuzzyCompare(centre.length(), 3.6f));
            QVERIFY(std::abs(centre.x() - 3.6 * std::cos(a)) < 1e-5);
            QVERIFY(std::abs(centre.y() - 3.6 * std::sin(a)) < 1e-5);
            // The panel's own y axis is its face and must point at the tunnel's axis; its own x
            // axis, the long side, must run along -z in the direction of flight.
            const QVector3D face = m.mapVector(QVector3D(0, 1, 0));
            QVERIFY(qFuzzyCompare(QVector3D::dotProduct(face, -centre.normalized()), 1.0f));
            QVERIFY(qFuzzyCompare(m.mapVector(QVector3D(1, 0, 0)).z(), -1.0f));
        }
        // A length of 2.76 against a ring spacing of 3 leaves a gap of 0.24 between one ring's
        // panels and the next.
        QVERIFY(qFuzzyCompare(SplashTunnel::panelExtent().width(), 2.76));
        QVERIFY(std::abs(SplashTunnel::panelExtent().height() - 1.4541086) < 1e-6);
    }

    void theLayoutComesFromTheSeed()
    {
        const SplashTunnel a(84);
        const SplashTunnel b(84);
        const SplashTunnel other(85);
        bool differs = false;
        for (int ring = 0; ring < SplashTunnel::kRings; ++ring) {
            // The depths are the same for any of these seeds, starting 3 behind the camera; the
            // seed decides spins and materials.
            QCOMPARE(a.ringZ(ring), 3.0 - 3.0 * ring);
            QVERIFY(a.ringSpin(ring) >= 0 && a.ringSpin(ring) < std::numbers::pi);
            QCOMPARE(a.ringSpin(ring), b.ringSpin(ring));
            for (int panel = 0; panel < SplashTunnel::kPanelsPerRing; ++panel) {
                QVERIFY(a.materialOf(ring, panel) >= 0 && a.materialOf(ring, panel) < 12);
                QCOMPARE(a.materialOf(ring, panel), b.materialOf(ring, panel));
                // One differing panel is enough, since two seeds may well agree on single panels.
                differs |= a.materialOf(ring, panel) != other.materialOf(ring, panel);
            }
        }
        QVERIFY(differs);
    }

    void linearColoursUseGamma22()
    {
        // The colour is read as alpha, red, green, blue. Red 0x1C is 28, and (28 / 255) to the
        // power 2.2 is about 0.0078; checking red and blue would also catch swapped channels.
        const QVector3D colour = splashLinear(0xFF1C1009);
        QVERIFY(qFuzzyCompare(colour.x(), float(std::pow(0x1C / 255.0, 2.2))));
        QVERIFY(qFuzzyCompare(colour.z(), float(std::pow(0x09 / 255.0, 2.2))));
    }
};

ORVEX_TEST_MAIN(SplashSceneTunnelTest)
#include "tst_splash_scene_tunnel.moc"
