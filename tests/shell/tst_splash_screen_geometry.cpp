/*
 * Checks the timing and layout functions behind the lock-up and the flat tunnel, which take a
 * flight time and return plain values. They keep no state between calls, so the tests may ask for
 * times in whatever order they like. splashInterval turns a time into progress within a window,
 * the curves bend such progress, and flatTunnelTravel supplies the distance from which
 * flatTunnelFrame places its rings. The arrival at 2.2 seconds is the moment to watch: the lock-up
 * is fading in while the flat tunnel changes its pace.
 */
#include "app/shell/splash_scene_tunnel.h"
#include "app/shell/splash_screen_geometry.h"
#include "tests/support/test_main.h"

#include <cmath>
#include <limits>

using namespace orvex;

// What the lock-up and the flat tunnel show at a given flight time, without a window.
class SplashScreenGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void intervalsClampToTheirWindow_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("progress");
        QTest::newRow("before") << 1.0 << 0.0;
        QTest::newRow("at the start") << 1.95 << 0.0;
        // (2.175 - 1.95) / (2.4 - 1.95) = 0.225 / 0.45 = 0.5.
        QTest::newRow("middle") << 2.175 << 0.5;
        QTest::newRow("at the end") << 2.4 << 1.0;
        QTest::newRow("after") << 9.0 << 1.0;
    }
    void intervalsClampToTheirWindow()
    {
        QFETCH(double, t);
        QFETCH(double, progress);
        QVERIFY(std::abs(splashInterval(1.95, 2.4, t) - progress) < 1e-12);
    }

    void curvesRunFromZeroToOneAndTheLogoOvershoots()
    {
        for (const SplashCurve &curve : {kSplashEaseOutBack, kSplashEaseOut, kSplashEaseIn}) {
            // QCOMPARE judges doubles relative to their size, so an expected 0 leaves no slack:
            // the curve must return 0 itself.
            QCOMPARE(curve.transform(0), 0.0);
            QCOMPARE(curve.transform(1), 1.0);
        }
        QVERIFY(kSplashEaseIn.transform(0.5) < 0.2);
        QVERIFY(kSplashEaseOut.transform(0.5) > 0.6);
        // The overshoot lies between the ends, so the curve is sampled in steps of 0.01 for its
        // highest value.
        double peak = 0;
        for (double x = 0; x <= 1; x += 0.01)
            peak = std::max(peak, kSplashEaseOutBack.transform(x));
        QVERIFY(peak > 1.05);
    }

    void theLockUpArrivesAroundTheArrival_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("fade");
        QTest::addColumn<double>("logoIn");
        QTest::addColumn<double>("textIn");
        QTest::newRow("flying") << 1.0 << 0.0 << 0.0 << 0.0;
        // A negative logoIn marks a row where the logo is still on its way: the test then asks
        // only for a value above 0 that is not yet 1.
        QTest::newRow("logo fading in") << 2.175 << 0.5 << -1.0 << 0.0;
        QTest::newRow("text starting") << 2.4 << 1.0 << -1.0 << 0.0;
        QTest::newRow("all in") << 3.0 << 1.0 << 1.0 << 1.0;
    }
    void theLockUpArrivesAroundTheArrival()
    {
        QFETCH(double, t);
        QFETCH(double, fade);
        QFETCH(double, logoIn);
        QFETCH(double, textIn);
        const SplashLockUpProgress progress = splashLockUpProgress(t);
        QVERIFY(std::abs(progress.fade - fade) < 1e-9);
        if (logoIn >= 0)
            QVERIFY(std::abs(progress.logoIn - logoIn) < 1e-9);
        else
            QVERIFY(progress.logoIn > 0 && progress.logoIn != 1);
        QVERIFY(std::abs(progress.textIn - textIn) < 1e-9);
    }

    void theStillLockUpHasItsFinalHalo()
    {
        QVERIFY(std::abs(splashLockUpProgress(3.2).pulse - 0.741) < 0.001);
    }

    void theFlatTunnelJumpsBackAtTheArrival_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("travel");
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("one second") << 1.0 << 1.1;
        // The rows fit t * (0.6 + 0.5t) before the arrival and t * (0.6 + 0.1t) from it on. At 2.2
        // that is 2.2 * 1.7 = 3.74 against 2.2 * 0.82 = 1.804, hence the jump back.
        QTest::newRow("just before arrival") << 2.19999999 << 3.74;
        QTest::newRow("arrival") << 2.2 << 1.804;
        QTest::newRow("later") << 3.0 << 2.7;
    }
    void theFlatTunnelJumpsBackAtTheArrival()
    {
        QFETCH(double, t);
        QFETCH(double, travel);
        QVERIFY2(std::abs(flatTunnelTravel(t) - travel) < 1e-6,
            qPrintable(QString::number(flatTunnelTravel(t))));
    }

    void aNonNumericFlightTimeTravelsSlowly()
    {
        // NaN has to come through as NaN and not turn into some ordinary distance.
        QVERIFY(std::isnan(flatTunnelTravel(std::numeric_limits<double>::quiet_NaN())));
    }

    void flatFramesPaintNineRingsOfTenFromTheFarEnd()
    {
        const QSizeF size(1240, 860);
        const double t = 1.0;
        const FlatTunnelFrame frame = flatTunnelFrame(size, t);
        const double radius = 0.55 * 1240;
        const double travel = flatTunnelTravel(t);
        for (int n = 0; n < int(frame.size()); ++n) {
            // Panels are stored ten to a ring, starting with ring 8 and ending with ring 0; n = 23
            // is panel 3 of ring 6.
            const int ring = 8 - n / 10;
            const int j = n % 10;
            const FlatTunnelPanel &panel = frame[size_t(n)];
            // std::fmod keeps the sign of its first argument, so 9 is added and the remainder
            // taken again. With a travel of 1.1, ring 1 gives -0.1, wraps to 8.9 and gets depth
            // 9.25. The 0.35 keeps the depth above 0 for the division below.
            double d = std::fmod(std::fmod(ring - travel, 9) + 9, 9) + 0.35;
            const double s = 1 / d;
            QCOMPARE(panel.image, (10 * ring + j) % 6);
            QVERIFY(std::abs(panel.size.width() - 0.42 * radius * s) < 1e-9);
            QCOMPARE(panel.size.height(), panel.size.width() / 2);
            QVERIFY(std::abs(QLineF(QPointF(620, 430), panel.centre).length() - radius * s) < 1e-6);
            QVERIFY(panel.opacity >= 0 && panel.opacity <= 1);
            const double glow = 0.7 * SplashTunnel::rush(t) + 0.5;
            // Depths can exceed 9, as ring 1 does here with 9.25; the factor is then negative and
            // the clamp makes the panel invisible.
            QVERIFY(std::abs(panel.opacity - std::clamp((1 - d / 9) * glow, 0.0, 1.0)) < 1e-9);
        }
        // Even rings turn one way, odd rings the other.
        const FlatTunnelFrame later = flatTunnelFrame(size, t + 0.1);
        QVERIFY(later[0].rotation > frame[0].rotation); // ring 8
        QVERIFY(later[10].rotation < frame[10].rotation); // ring 7
    }
};

ORVEX_TEST_MAIN(SplashScreenGeometryTest)
#include "tst_splash_screen_geometry.moc"
