/*
 * Checks when the launch splash starts its flight, begins to fade and is gone, on a manual clock
 * so that no real time passes. The table-driven test feeds a script of launch events to play(),
 * which steps the clock by one millisecond and notes when each change first shows. The other tests
 * drive SplashLaunch directly for taps, repeated calls, opacity and the limit on launch time. A
 * launch has to be started before time is advanced.
 */
#include "app/shell/splash_screen_launch.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// A launch stepped millisecond by millisecond, with the content settling, a tunnel drawing (or
// failing) and the desktop turning animations off at given launch times. -1 means never.
struct Run {
    int settleAtMs = -1;
    int tunnelFramesFromMs = -1;
    int sceneFailsAtMs = -1;
    // 0 has reduced motion on from construction; a positive time switches it on during the launch.
    int reduceMotionAtMs = -1;
};

// Launch times at which each change was first seen; -1 if it did not happen before play() stopped.
struct Outcome {
    int leftAtMs = -1;
    int flightStartMs = -1;
    int goneAtMs = -1;
};

// At the top of each pass the clock stands at ms: events for that time go in first, then the state
// is read, and the clock moves last. The default length covers the latest end the table allows,
// 5000 + 16 + 450 + 16 = 5482 ms.
Outcome play(const Run &run, int untilMs = 6000)
{
    ManualClock clock;
    SplashLaunch launch(clock, 3000ms, 5000ms, run.reduceMotionAtMs == 0);
    launch.start();
    Outcome outcome;
    for (int ms = 0; ms <= untilMs; ++ms) {
        if (ms == run.settleAtMs)
            launch.settle();
        if (ms == run.sceneFailsAtMs)
            launch.failScene();
        if (ms > 0 && ms == run.reduceMotionAtMs)
            launch.setReduceMotion(true);
        // The tunnel draws at 60 frames a second from its first frame.
        if (run.tunnelFramesFromMs >= 0 && ms >= run.tunnelFramesFromMs
            && (ms - run.tunnelFramesFromMs) % 16 == 0)
            launch.startFlight();
        // The start is worked back from the elapsed flight: a reading of 0.004 s at 304 ms gives
        // 304 - 4 = 300. Rounding keeps a floating-point product just under 4 from being cut to 3.
        if (outcome.flightStartMs < 0 && launch.flightSeconds() > 0)
            outcome.flightStartMs = ms - int(std::lround(launch.flightSeconds() * 1000));
        // Tests for not showing, so that a jump straight to gone would count as leaving too.
        if (outcome.leftAtMs < 0 && launch.phase() != SplashPhase::showing)
            outcome.leftAtMs = ms;
        if (outcome.goneAtMs < 0 && launch.phase() == SplashPhase::gone)
            outcome.goneAtMs = ms;
        clock.advance(1ms);
    }
    return outcome;
}

} // namespace

// The launch splash's timing: when the flight starts and when the splash leaves.
class SplashLaunchTest : public QObject {
    Q_OBJECT
private slots:
    void leavesWhenSettledAndFlownLongEnough_data()
    {
        QTest::addColumn<int>("settleAt");
        QTest::addColumn<int>("tunnelFrom");
        QTest::addColumn<int>("sceneFailsAt");
        QTest::addColumn<int>("reduceMotionAt");
        // The flight starts at the first tunnel frame or the scene's failure, otherwise at 1200
        // ms. That can fall within the fade: leaving at 800 ends near 1250, so 1200 still counts,
        // while leaving at 500 is over near 950 and gives -1.
        QTest::addColumn<int>("flightStart");
        // Flight start plus 3000 ms, or settling if that is later, but 5000 at most: 300 + 3000 =
        // 3300, whereas settling at 4600 comes after 1200 + 3000 = 4200. Reduced motion drops the
        // wait for the flight.
        QTest::addColumn<int>("leftAt");
        // Leaving waits for the next launch-clock frame (16 ms) unless settling itself ends it.
        QTest::newRow("tunnel from 0.3 s, settled at 0.5 s")
            << 500 << 300 << -1 << -1 << 300 << 3300;
        QTest::newRow("tunnel never draws, settled at 0.5 s")
            << 500 << -1 << -1 << -1 << 1200 << 4200;
        QTest::newRow("settled late at 4.6 s") << 4600 << -1 << -1 << -1 << 1200 << 4600;
        QTest::newRow("never settled") << -1 << 300 << -1 << -1 << 300 << 5000;
        QTest::newRow("scene fails at 0.2 s") << 100 << -1 << 200 << -1 << 200 << 3200;
        QTest::newRow("reduced motion leaves on settling") << 500 << -1 << -1 << 0 << -1 << 500;
        QTest::newRow("reduced motion, never settled") << -1 << -1 << -1 << 0 << 1200 << 5000;
        // The desktop's answer may come mid-flight.
        QTest::newRow("animations turned off at 0.8 s, settled at 0.5 s")
            << 500 << -1 << -1 << 800 << 1200 << 800;
    }
    void leavesWhenSettledAndFlownLongEnough()
    {
        QFETCH(int, settleAt);
        QFETCH(int, tunnelFrom);
        QFETCH(int, sceneFailsAt);
        QFETCH(int, reduceMotionAt);
        QFETCH(int, flightStart);
        QFETCH(int, leftAt);
        const Outcome outcome = play({settleAt, tunnelFrom, sceneFailsAt, reduceMotionAt});
        QCOMPARE(outcome.flightStartMs, flightStart);
        QVERIFY2(outcome.leftAtMs >= leftAt && outcome.leftAtMs <= leftAt + 16,
            qPrintable(QString::number(outcome.leftAtMs)));
        // The fade takes 450 ms and may run on to the next 16 ms frame.
        QVERIFY(outcome.goneAtMs >= outcome.leftAtMs + 450);
        QVERIFY(outcome.goneAtMs <= outcome.leftAtMs + 450 + 16);
    }

    void theFlightFreezesWithTheLaunchClock()
    {
        ManualClock clock;
        SplashLaunch launch(clock, 3000ms, 5000ms, false);
        launch.start();
        clock.advance(300ms);
        launch.startFlight();
        clock.advance(4800ms);
        // 5100 ms have passed, but the launch clock stops at its 5000 ms limit, so the flight that
        // began at 300 ms stays at 4.7 s.
        QCOMPARE(launch.sinceLaunch(), 5000ms);
        QCOMPARE(launch.flightSeconds(), 4.7);
        clock.advance(300ms);
        QCOMPARE(launch.flightSeconds(), 4.7);
        QCOMPARE(launch.phase(), SplashPhase::leaving);
        QVERIFY(!launch.settled());
    }

    void tapsLeaveOnlyOnceSettled()
    {
        ManualClock clock;
        SplashLaunch launch(clock, 3000ms, 5000ms, false);
        launch.start();
        clock.advance(500ms);
        launch.tap();
        QCOMPARE(launch.phase(), SplashPhase::showing);
        // The early tap is not remembered: settling does not act on it, and a new tap is needed to
        // cut the 3000 ms flight short.
        launch.settle();
        QCOMPARE(launch.phase(), SplashPhase::showing);
        clock.advance(200ms);
        launch.tap();
        QCOMPARE(launch.phase(), SplashPhase::leaving);
    }

    void aSecondSettleOrLeaveChangesNothing()
    {
        ManualClock clock;
        SplashLaunch launch(clock, 3000ms, 5000ms, true);
        QSignalSpy phases(&launch, &SplashLaunch::phaseChanged);
        launch.start();
        launch.settle();
        launch.settle();
        launch.tap();
        // Goes past both the fade and the 5000 ms limit, so a timer left running would add a phase
        // change or still be pending.
        clock.advance(5000ms);
        QCOMPARE(phases.size(), 2); // leaving, gone
        QCOMPARE(phases.at(0).at(0).value<SplashPhase>(), SplashPhase::leaving);
        QCOMPARE(phases.at(1).at(0).value<SplashPhase>(), SplashPhase::gone);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void theFadeEasesInOverItsLength()
    {
        ManualClock clock;
        SplashLaunch launch(clock, 3000ms, 5000ms, true);
        launch.start();
        QCOMPARE(launch.opacity(), 1.0);
        QCOMPARE(launch.lockUpSeconds(), 3.2);
        launch.settle();
        QCOMPARE(launch.opacity(), 1.0);
        clock.advance(225ms);
        QVERIFY(launch.opacity() > 0.8 && launch.opacity() < 1.0); // slow at first
        // 225 + 240 = 465 ms, just inside the 450 + 16 ms in which the fade must end.
        clock.advance(240ms); // the fade's last frame
        QCOMPARE(launch.phase(), SplashPhase::gone);
        QCOMPARE(launch.opacity(), 0.0);
    }
};

ORVEX_TEST_MAIN(SplashLaunchTest)
#include "tst_splash_launch.moc"
