/*
 * Drives the wall's controller against a sample backend and checks when it asks for data, when it
 * announces a rebuild and when its timers run. A test makes a `WallFixture`, usually shows the
 * wall and waits for the first answer, then changes the backend's prices, faults or poll intervals
 * between polls. What the controller did is read from its signals, its state and the backend's
 * request counts. Tests either poll by hand with `load` or allow timers and advance the fixture's
 * clock.
 */
#include "app/core/market_status_source.h"
#include "app/markets/wall/orvex_wall_controller.h"
#include "app/markets/wall/orvex_wall_view.h"
#include "sample_backend/wall_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

const QString kWallPath = QStringLiteral("/api/v1/orvexwall/wall");
const QString kEarningsDayPath = QStringLiteral("/api/v1/orvexwall/earnings/day");
// The sample's exchange clock reads 16:42:10 at its start.
constexpr qint64 kToMidnightLess2s = 26268;

// A wall over the sample whose clock and prices stand still until the test moves them.
struct WallFixture {
    // Tests that count single polls leave `timersAllowed` false, so that a poll of the
    // controller's own can't slip in between; those that advance the clock pass true.
    explicit WallFixture(bool timersAllowed = false)
    {
        sample::SampleWall::of(fixture.backend).fixedElapsed = 0;
        controller = std::make_unique<OrvexWallController>(
            *fixture.api, MarketStatusSource::of(*fixture.api), nullptr, timersAllowed);
    }

    void showFirstAnswer()
    {
        controller->setActive(true);
        // The answer needs the event loop, so wait for both signs: data is there and loading is
        // over. On a timeout the macro returns from this helper, not from the test.
        QTRY_VERIFY_WITH_TIMEOUT(controller->snapshot() && !controller->loading(), 10000);
    }

    // One poll, waited for to the end.
    void poll()
    {
        const int before = fixture.backend.requestCount(kWallPath);
        controller->load(true);
        QTRY_COMPARE(fixture.backend.requestCount(kWallPath), before + 1);
        // The count tells that the request was made, not that the controller has handled the
        // answer; the extra wait leaves time for that.
        QTest::qWait(100);
    }

    sample::SampleWall &wall() { return sample::SampleWall::of(fixture.backend); }

    // The controller is built on `fixture.api`, so `fixture` stands first: members are destroyed
    // in reverse order, and the controller goes before the things it uses.
    EndpointFixture fixture;
    std::unique_ptr<OrvexWallController> controller;
};

} // namespace

class OrvexWallControllerTest : public QObject {
    Q_OBJECT
private slots:
    void aPollWithTheSameFingerprintRebuildsNothing()
    {
        WallFixture wall;
        wall.showFirstAnswer();
        QVERIFY(!wall.controller->panels().isEmpty());
        QSignalSpy rebuilds(wall.controller.get(), &OrvexWallController::rebuilt);
        wall.poll();
        // Elapsed time stands still at 0, so the second answer has the same content and must not
        // signal.
        QCOMPARE(rebuilds.size(), 0);
        // Prices move: one rebuild.
        wall.wall().fixedElapsed = 600;
        wall.poll();
        QCOMPARE(rebuilds.size(), 1);
    }

    void twoFailedPollsShowDelayedAndTheNextSuccessRebuildsOnce()
    {
        WallFixture wall;
        wall.showFirstAnswer();
        QSignalSpy rebuilds(wall.controller.get(), &OrvexWallController::rebuilt);
        wall.fixture.backend.injectFault(kWallPath, Fault {.status = 503});
        wall.poll();
        QCOMPARE(rebuilds.size(), 0);
        wall.poll();
        // The first failure stays silent, the second rebuilds the panels to show the delay, and
        // the third adds nothing, as the wall shows it by then. The old snapshot is kept.
        QCOMPARE(wall.controller->failures(), 2);
        QCOMPARE(rebuilds.size(), 1);
        QVERIFY(wall.controller->snapshot());
        wall.poll();
        QCOMPARE(rebuilds.size(), 1);
        wall.fixture.backend.clearFaults();
        wall.poll();
        QCOMPARE(wall.controller->failures(), 0);
        // The prices haven't moved since the first answer, yet a rebuild is due to take the
        // delayed state off the wall. That makes 2: one on entering the state, one on leaving it.
        QCOMPARE(rebuilds.size(), 2);
    }

    void firstLoadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("disabled");
        // A 404 is read as the wall being switched off, a 503 as an outage; both count as failed.
        QTest::newRow("switched off") << 404 << true;
        QTest::newRow("outage") << 503 << false;
    }

    void firstLoadFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, disabled);
        WallFixture wall(true);
        wall.fixture.backend.injectFault(kWallPath, Fault {.status = status});
        wall.controller->setActive(true);
        QTRY_VERIFY(wall.controller->failed());
        QCOMPARE(wall.controller->disabled(), disabled);
        QVERIFY(!wall.controller->loading());
        // The switched-off view keeps polling, so the wall shows up once it is turned on.
        QVERIFY(wall.controller->polling());
        wall.fixture.backend.clearFaults();
        // The test makes no `load` call here, so the recovery has to come from the poll timer, and
        // the manual clock passes the 61 seconds at once.
        wall.fixture.clock.advance(std::chrono::seconds(61));
        QTRY_VERIFY(wall.controller->snapshot());
        QVERIFY(!wall.controller->failed() && !wall.controller->disabled());
    }

    void changedPollSecondsReconfigureThePollerOnce()
    {
        WallFixture wall;
        // The spy is attached before the first answer, because that answer gives the first signal.
        QSignalSpy configured(wall.controller.get(), &OrvexWallController::pollingConfigured);
        wall.showFirstAnswer();
        QCOMPARE(configured.size(), 1);
        wall.poll();
        QCOMPARE(configured.size(), 1);
        wall.wall().faults.pollOpen = 5;
        wall.wall().faults.pollClosed = 120;
        wall.poll();
        // This poll brings the same new intervals again; a signal for it would make the count 3.
        wall.poll();
        QCOMPARE(configured.size(), 2);
        QCOMPARE(configured.last().at(0).value<Millis>(), std::chrono::seconds(5));
        QCOMPARE(configured.last().at(1).value<Millis>(), std::chrono::seconds(120));
    }

    void theExchangeClockRunsOnAndWrapsAtMidnight()
    {
        WallFixture wall(true);
        wall.wall().fixedElapsed = kToMidnightLess2s;
        wall.showFirstAnswer();
        // 16:42:10 is 60130 seconds into the day; with 26268 added it is 86398, or 23:59:58. Five
        // more seconds give 86403, and less 86400 for the full day that is 3, shown as 00:00:03.
        QCOMPARE(
            orvexWallClockText(wall.controller->exchangeSeconds()), QStringLiteral("23:59:58 ET"));
        QSignalSpy ticks(wall.controller.get(), &OrvexWallController::ticked);
        wall.fixture.clock.advance(std::chrono::seconds(5));
        // One tick is due for each second passed, even when the clock is moved by five in one
        // call.
        QCOMPARE(ticks.size(), 5);
        QCOMPARE(
            orvexWallClockText(wall.controller->exchangeSeconds()), QStringLiteral("00:00:03 ET"));
    }

    void onlyTheShownWallPollsAndTicks()
    {
        WallFixture wall(true);
        wall.showFirstAnswer();
        QVERIFY(wall.controller->polling() && wall.controller->ticking());
        wall.controller->setActive(false);
        QVERIFY(!wall.controller->polling() && !wall.controller->ticking());
        const int before = wall.fixture.backend.requestCount(kWallPath);
        wall.fixture.clock.advance(std::chrono::seconds(120));
        // A request sent by mistake needs a moment to be counted, so wait before checking that the
        // count stood still.
        QTest::qWait(100);
        QCOMPARE(wall.fixture.backend.requestCount(kWallPath), before);
        // Back on screen: one quiet load at once.
        wall.controller->setActive(true);
        QVERIFY(!wall.controller->loading());
        QTRY_COMPARE(wall.fixture.backend.requestCount(kWallPath), before + 1);
        // Let this load finish, so that the one expected after the full-screen copy closes is a
        // separate request.
        QTest::qWait(200);

        // Handing over to the full-screen copy pauses it; its return reloads once.
        wall.controller->setImmersiveOpen(true);
        QVERIFY(!wall.controller->polling() && !wall.controller->ticking());
        wall.controller->setImmersiveOpen(false);
        QVERIFY(wall.controller->polling());
        QTRY_COMPARE(wall.fixture.backend.requestCount(kWallPath), before + 2);
    }

    void showMorePressedTwiceSendsOneRequest()
    {
        WallFixture wall;
        wall.showFirstAnswer();
        const OrvexWallEarningsDay *paged = nullptr;
        for (const OrvexWallEarningsDay &day : wall.controller->snapshot()->earnings.days)
            if (!paged && day.remaining > 0)
                paged = &day;
        QVERIFY(paged);
        // The date and the remaining number are copied now, to be compared with the control's
        // state after paging.
        const QString date = paged->date;
        const qint64 remaining = paged->remaining;
        QStringList symbols;
        for (const OrvexWallEarning &entry : paged->entries)
            symbols << entry.symbol;
        // Looks the control up afresh at each call, since its state changes while the page loads.
        // Returns nothing when no stack has a control for this date.
        const auto moreOf = [&]() -> std::optional<OrvexWallShowMore> {
            for (const OrvexWallPanel &panel : wall.controller->panels())
                for (const OrvexWallStack &stack : panel.stacks)
                    if (stack.more && stack.more->date == date)
                        return stack.more;
            return std::nullopt;
        };
        wall.controller->showMore(date, symbols.join(QLatin1Char(',')));
        // The first call is still loading, so this one must send nothing.
        wall.controller->showMore(date, symbols.join(QLatin1Char(',')));
        QVERIFY(moreOf()->loading);
        // Both outcomes are right: the control is gone, or it is still there, idle and with a
        // smaller remainder.
        QTRY_VERIFY(!moreOf() || !moreOf()->loading);
        QCOMPARE(wall.fixture.backend.requestCount(kEarningsDayPath), 1);
        const auto seen = wall.fixture.lastTo(kEarningsDayPath);
        QCOMPARE(seen.query, QStringLiteral("date=%1&offset=%2").arg(date).arg(paged->nextOffset));
        QVERIFY(!moreOf() || moreOf()->remaining < remaining);

        // A failed page turns the control into its retry text and keeps the cards.
        if (moreOf()) {
            wall.fixture.backend.injectFault(kEarningsDayPath, Fault {});
            wall.controller->showMore(date, symbols.join(QLatin1Char(',')));
            QTRY_VERIFY(moreOf()->failed);
        }
    }

    void answersAfterTheWallIsGoneAreDropped()
    {
        WallFixture wall;
        wall.fixture.backend.injectFault(kWallPath, Fault {Fault::Kind::Delay, 200});
        wall.controller->setActive(true);
        wall.controller.reset();
        // The controller is destroyed before the delayed answer comes. The wait gives that answer
        // time to arrive, so that a callback into the dead object would show up here; the count of
        // 1 proves that a request was really sent.
        QTest::qWait(400);
        QCOMPARE(wall.fixture.backend.requestCount(kWallPath), 1);
    }
};

ORVEX_TEST_MAIN(OrvexWallControllerTest)
#include "tst_orvex_wall_controller.moc"
