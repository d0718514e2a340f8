/*
 * Checks the controller that loads the dashboard, refreshes it, and hides dismissed cards, against
 * a sample backend whose requests can be made to fail or wait. Construction starts a full load;
 * reload(true) is a quiet refresh that leaves the screen alone unless it brings something new, and
 * reload(false) is a new full load that replaces the one in flight. Dismissals are kept as a set
 * of ids beside the answer, and visibleFeedCards combines the two. Request counts show whether a
 * call went out, since a quiet refresh may leave no other trace.
 */
#include "app/dashboard/dashboard_screen_controller.h"
#include "app/dashboard/dashboard_screen_view.h"
#include "sample_backend/market_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

const QString kDashboard = QStringLiteral("/api/v1/dashboard");
const QString kDismiss = QStringLiteral("/api/v1/dashboard/dismiss");

// Both conditions are needed: the data may still be that of an earlier load while a newer one is
// running.
void waitShown(DashboardScreenController &controller)
{
    QTRY_VERIFY_WITH_TIMEOUT(controller.data().has_value() && !controller.loading(), 10000);
}

// Keeps the order, so comparing two results checks the cards' positions as well as their presence.
QStringList ids(const QList<DashboardCard> &cards)
{
    QStringList result;
    for (const DashboardCard &card : cards)
        result.append(card.id);
    return result;
}

// Lets answers still on the wire arrive; they must change nothing.
void settle()
{
    // Nothing signals that a change did not happen, so a fixed wait is the only way to give one
    // the chance to show.
    QTest::qWait(300);
}

} // namespace

class DashboardScreenControllerTest : public QObject {
    Q_OBJECT
private slots:
    void theFirstLoadShowsTheAnswer()
    {
        EndpointFixture fixture;
        DashboardScreenController controller(*fixture.api, false);
        QVERIFY(controller.loading());
        // The first load is generation 1, and it starts in the constructor even though polling is
        // off.
        QCOMPARE(controller.generation(), 1);
        waitShown(controller);
        QCOMPARE(controller.error(), std::nullopt);
        QVERIFY(controller.data()->marketPulse.has_value());
        QVERIFY(!visibleFeedCards(*controller.data(), {}).isEmpty());
        QVERIFY(!controller.polling());
    }

    void aFailedLoadShowsItsFailureAndARetryRecovers()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(
            kDashboard, Fault {Fault::Kind::Fail, 0, 503, "resting", "The dashboard is resting."});
        DashboardScreenController controller(*fixture.api, false);
        QTRY_VERIFY(!controller.loading());
        // The text shown is the message the server sent with its 503.
        QCOMPARE(controller.error(), QStringLiteral("The dashboard is resting."));
        QVERIFY(!controller.data());

        // A quiet refresh that fails again keeps the failure; the first success replaces it.
        controller.reload(true);
        // One request from the first load and one from the refresh. The backend counts a request
        // before its answer reaches the controller, hence the settling that follows.
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 2);
        settle();
        QVERIFY(controller.error().has_value());
        fixture.backend.clearFaults();
        controller.reload(true);
        waitShown(controller);
        QCOMPARE(controller.error(), std::nullopt);
    }

    void aMalformedAnswerIsAFailedLoad()
    {
        EndpointFixture fixture(false);
        // The title is a number where text is needed. One such card fails the whole answer; it is
        // not dropped with the rest kept.
        fixture.script(sample::SampleBackend::Method::Get, kDashboard,
            {"{\"feed\": [{\"id\": \"a\", \"kind\": \"sec_8k\", \"title\": 7}]}"});
        DashboardScreenController controller(*fixture.api, false);
        QTRY_VERIFY(controller.error().has_value());
        QVERIFY(!controller.data());
    }

    void aQuietRefreshOfTheSameAnswerChangesNothing()
    {
        EndpointFixture fixture;
        DashboardScreenController controller(*fixture.api, false);
        waitShown(controller);
        // Attached after the first load, so it counts only what the refreshes emit.
        QSignalSpy changes(&controller, &DashboardScreenController::changed);
        controller.reload(true);
        controller.reload(true);
        // One full load and two quiet refreshes: the second is sent although the first has not
        // been answered yet.
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 3);
        settle();
        QCOMPARE(changes.size(), 0);
    }

    void aFailedQuietRefreshKeepsTheAnswer()
    {
        EndpointFixture fixture;
        DashboardScreenController controller(*fixture.api, false);
        waitShown(controller);
        const QString shown = controller.data()->signature;
        // A default Fault makes the request fail.
        fixture.backend.injectFault(kDashboard, Fault {});
        QSignalSpy changes(&controller, &DashboardScreenController::changed);
        controller.reload(true);
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 2);
        settle();
        // A failed quiet refresh is silent: no signal, no error, and the same signature as before.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(controller.error(), std::nullopt);
        QCOMPARE(controller.data()->signature, shown);
    }

    void onlyTheNewestLoadLands()
    {
        EndpointFixture fixture;
        // The first load fails, but late: the newer load's answer is on screen by then.
        fixture.backend.injectFault(kDashboard, Fault {Fault::Kind::Delay, 300});
        // Added to the delay above, so the same request first waits and then fails.
        fixture.backend.injectFault(kDashboard, Fault {});
        DashboardScreenController controller(*fixture.api, false);
        // The request must have reached the backend before the faults are cleared; otherwise it
        // would be answered normally and the late failure would never occur.
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 1);
        fixture.backend.clearFaults();
        controller.reload(true); // skipped: a full load is in flight
        controller.reload(false);
        // Only the full reload moved the generation on; the skipped refresh did not.
        QCOMPARE(controller.generation(), 2);
        waitShown(controller);
        // Outlasts the 300 ms delay, so the first load's failure has had time to arrive and be
        // ignored.
        QTest::qWait(500);
        QCOMPARE(controller.error(), std::nullopt);
        QVERIFY(controller.data().has_value());
        QCOMPARE(fixture.backend.requestCount(kDashboard), 2);
    }

    void aDismissedCardStaysHidden()
    {
        EndpointFixture fixture;
        DashboardScreenController controller(*fixture.api, false);
        waitShown(controller);
        const DashboardCard card = visibleFeedCards(*controller.data(), {}).first();
        controller.dismiss(card.id);
        // Holds directly after the call, before the server has confirmed anything.
        QVERIFY(controller.dismissed().contains(card.id));
        QVERIFY(
            !ids(visibleFeedCards(*controller.data(), controller.dismissed())).contains(card.id));
        QTRY_COMPARE(fixture.backend.requestCount(kDismiss), 1);
        QCOMPARE(fixture.lastTo(kDismiss).body, "{\"card_id\":\"" + card.id.toUtf8() + "\"}");
        settle();
        // A successful answer must leave the id in the set: the loaded data still contains the
        // card, so removing the id would show it again.
        QVERIFY(controller.dismissed().contains(card.id));
    }

    void aRefusedDismissalBringsTheCardBack()
    {
        EndpointFixture fixture;
        DashboardScreenController controller(*fixture.api, false);
        waitShown(controller);
        // Set for the dismiss path alone, after the dashboard has loaded.
        fixture.backend.injectFault(
            kDismiss, Fault {Fault::Kind::Fail, 0, 500, "busy", "Try again later."});
        QSignalSpy messages(&controller, &DashboardScreenController::message);
        const QList<DashboardCard> before = visibleFeedCards(*controller.data(), {});
        // The second card and not the first, so the final comparison would catch a card that came
        // back at the front.
        controller.dismiss(before.at(1).id);
        QCOMPARE(
            visibleFeedCards(*controller.data(), controller.dismissed()).size(), before.size() - 1);
        QTRY_COMPARE(messages.size(), 1);
        // A fixed sentence followed by the server's own message.
        QCOMPARE(messages[0][0].toString(),
            QStringLiteral("Could not dismiss that card. Try again later."));
        QCOMPARE(messages[0][1].toInt(), 4000);
        QVERIFY(controller.dismissed().isEmpty());
        QCOMPARE(ids(visibleFeedCards(*controller.data(), controller.dismissed())), ids(before));
    }

    void theRefreshRunsOnlyWhileOnScreen()
    {
        EndpointFixture fixture;
        // The backend answers the market as open at the fixture's start, not at its own fixed
        // moment after the close.
        sample::SampleMarketClock::of(fixture.backend).setNow(fixture.clock.now());
        DashboardScreenController controller(*fixture.api, false);
        waitShown(controller);
        // Ten intervals of 30 s pass on the fixture's clock without a request, because the
        // controller is not active.
        fixture.clock.advance(Millis(300'000));
        QCOMPARE(fixture.backend.requestCount(kDashboard), 1);

        // Coming back refreshes at once, then every 30 s while the market is open or unknown.
        controller.setActive(true);
        QVERIFY(controller.polling());
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 2);
        fixture.clock.advance(Millis(30'000));
        QTRY_COMPARE(fixture.backend.requestCount(kDashboard), 3);

        controller.setActive(false);
        QVERIFY(!controller.polling());
        // The fixture's clock only moves when told to; settle then waits in real time for a
        // request that must not come.
        fixture.clock.advance(Millis(300'000));
        settle();
        QCOMPARE(fixture.backend.requestCount(kDashboard), 3);
    }

    void destroyedMidLoadChangesNothing()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(kDashboard, Fault {Fault::Kind::Delay, 200});
        {
            // Destroyed at the end of this block, while its delayed answer is still outstanding.
            DashboardScreenController controller(*fixture.api, true);
        }
        // Longer than the 200 ms delay, so the answer arrives with the controller gone. There is
        // nothing to compare: the test passes if handling it does not crash.
        QTest::qWait(400);
    }
};

ORVEX_TEST_MAIN(DashboardScreenControllerTest)
#include "tst_dashboard_screen_controller.moc"
