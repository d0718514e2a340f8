/*
 * Tests the alerts controller and the recent alerts list against a sample backend: the unread
 * count, the paged rows and the marking of alerts as read. Count and newest id come from one
 * route, rows from another, and marks go to a third. The controller fetches its first count by
 * itself once it exists, so tests that depend on the count or on the number of requests wait for
 * that answer first. Marks change the local state before the server replies, and injected faults
 * and delays decide which answer arrives when.
 */
#include "app/alerts/alerts_controller.h"
#include "app/alerts/recent_alerts_list.h"
#include "sample_backend/inbox_routes.h"
#include "tests/alerts/inbox_routes_fixture.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

// The ordinary sample user has alerts 150 down to 1, the newest five unread.
void waitCounted(AlertsController &alerts)
{
    // A timeout fails the test but returns only from this helper, so the caller carries on.
    QTRY_VERIFY_WITH_TIMEOUT(alerts.countLoaded(), 10000);
}

} // namespace

class AlertsControllerTest : public QObject {
    Q_OBJECT
private slots:
    void signingInCountsAndPollsEveryMinute()
    {
        // Declared first so that it outlives the controller: the polling timer can run from start
        // to end, and the test binding returns only after everything else is gone.
        PollingTimersOn timers;
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        // Until the first answer the count is unknown, which is different from zero.
        QCOMPARE(alerts.knownUnreadCount(), std::nullopt);
        waitCounted(alerts);
        QCOMPARE(alerts.knownUnreadCount(), 5);
        QCOMPARE(alerts.newestId(), 150);
        fixture.clock.advance(AlertsController::kPollInterval);
        // The first request is the one made at the start, the second comes from the poll one
        // interval later.
        QTRY_COMPARE(fixture.backend.requestCount(kCount), 2);
    }

    void theSampleInboxGainsAlertsAsTimePasses()
    {
        EndpointFixture fixture;
        // Its market clock stands still; the alerts follow the time that really passes.
        sample::setInboxTrickle(fixture.backend, 100);
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        const qint64 newest = alerts.newestId();
        // At a step of 100, a wait of 250 covers two new alerts: the newest id grows by at least 2
        // and the unread count from 5 to at least 7. Both checks are lower bounds because a slow
        // run may gain more.
        QTest::qWait(250);
        await(alerts.refreshCount());
        QVERIFY(alerts.newestId() >= newest + 2);
        QVERIFY(*alerts.knownUnreadCount() >= 7);
    }

    void aFailedCountKeepsTheLastOne()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        fixture.backend.injectFault(kCount, Fault {});
        await(alerts.refreshCount());
        QVERIFY(alerts.countFailed());
        // The failure is flagged, but the count of 5 from before is kept and not reset to unknown.
        QCOMPARE(alerts.knownUnreadCount(), 5);
        fixture.backend.clearFaults();
        await(alerts.refreshCount());
        QVERIFY(!alerts.countFailed());
    }

    void pagesFollowTheCursorAndAQuietReloadKeepsOlderAlerts()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        await(alerts.loadFirstPage());
        // The first page holds alerts 150 down to 101; the two further loads bring 100 to 51 and
        // 50 to 1, after which the cursor is used up.
        QCOMPARE(alerts.items().size(), 50);
        QCOMPARE(alerts.items().first().id, 150);
        QVERIFY(alerts.hasMore());
        await(alerts.loadMore());
        await(alerts.loadMore());
        QCOMPARE(alerts.items().size(), 150);
        QVERIFY(!alerts.hasMore());
        // A quiet reload fetches the newest page again and merges it into the rows already held.
        // The end reached by the older pages must survive, or loadMore() would fetch alerts that
        // are already there.
        await(alerts.loadFirstPage(true));
        QCOMPARE(alerts.items().size(), 150);
        QCOMPARE(alerts.items().last().id, 1);
        QVERIFY(!alerts.hasMore());
    }

    void aFailedFirstPageIsKeptUnlessQuiet()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        fixture.backend.injectFault(
            kInbox, Fault {Fault::Kind::Fail, 0, 500, "down", "Alerts are resting."});
        // A quiet load that fails reports nothing, whereas the same failure in an ordinary load is
        // shown.
        await(alerts.loadFirstPage(true));
        QCOMPARE(alerts.error(), std::nullopt);
        await(alerts.loadFirstPage());
        QCOMPARE(alerts.error(), QStringLiteral("Alerts are resting."));
        QVERIFY(!alerts.pageLoaded() && !alerts.loading());
        QVERIFY(!alerts.notSetUp());
        fixture.backend.clearFaults();
        // Status 503 is taken to mean that the inbox is not set up, unlike the 500 above, which is
        // an ordinary error.
        fixture.backend.injectFault(kInbox, Fault {Fault::Kind::Fail, 0, 503});
        await(alerts.loadFirstPage());
        QVERIFY(alerts.notSetUp());
    }

    void aCountAnsweredWhileAMarkIsPendingIsDroppedThenFetchedAgain()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        await(alerts.loadFirstPage());
        // The delays fix the order of answers: the count returns after 200 ms, while the mark
        // stays pending until 600 ms.
        fixture.backend.injectFault(kCount, Fault {Fault::Kind::Delay, 200});
        fixture.backend.injectFault(kRead, Fault {Fault::Kind::Delay, 600});
        // The count is requested before the mark, so its answer knows nothing of the mark.
        auto counting = alerts.refreshCount();
        auto marking = alerts.markRead(alerts.items().first());
        await(std::move(counting));
        // The server still said 5: the local mark stands.
        QCOMPARE(alerts.unreadCount(), 4);
        QVERIFY(await(std::move(marking)));
        // Three requests: the one at the start, the one whose answer was dropped, and a fresh one
        // after the mark was accepted.
        QTRY_COMPARE(fixture.backend.requestCount(kCount), 3);
        QCOMPARE(alerts.unreadCount(), 4);
    }

    void markAllReadAsksOnlyWhenThereIsSomethingToMark_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<bool>("loadPage");
        QTest::addColumn<QByteArray>("body"); // empty: no request
        const QByteArray unreadRow = R"([{"id": 7, "title": "t", "created_at": "2024-01-02"}])";
        const QByteArray readRow = R"([{"id": 7, "title": "t", "created_at": "2024-01-02",
            "read_at": "2024-01-02"}])";
        QTest::newRow("nothing at all")
            << QByteArray("[]") << QByteArray(R"({"count": 0})") << true << QByteArray();
        // A known count is enough to send the request even with no rows loaded; the upper id 9
        // then comes from newest_id.
        QTest::newRow("a known count, nothing loaded")
            << QByteArray("[]") << QByteArray(R"({"count": 3, "newest_id": 9})") << false
            << QByteArray(R"({"all":true,"up_to_id":9})");
        QTest::newRow("no count, all loaded read")
            << readRow << QByteArray(R"({"count": 0, "newest_id": 7})") << true << QByteArray();
        // Without a count there is no newest_id either, so the loaded unread row gives both the
        // reason to ask and the upper id 7.
        QTest::newRow("count failed, one loaded unread")
            << unreadRow << QByteArray("not an object") << true
            << QByteArray(R"({"all":true,"up_to_id":7})");
    }
    void markAllReadAsksOnlyWhenThereIsSomethingToMark()
    {
        QFETCH(QByteArray, items);
        QFETCH(QByteArray, count);
        QFETCH(bool, loadPage);
        QFETCH(QByteArray, body);
        // Starts without sample data, so that the routes from serveInbox() supply the answers.
        EndpointFixture fixture(false);
        // Text that is no JSON object stands for a failing count. It cannot be passed to
        // serveInbox(), which parses it as an object, so a valid empty object is served and the
        // fault answers instead.
        if (count.startsWith('{'))
            serveInbox(fixture.backend, items, count);
        else {
            fixture.backend.injectFault(kCount, Fault {});
            serveInbox(fixture.backend, items, "{}");
        }
        AlertsController alerts(*fixture.api);
        QTRY_VERIFY(alerts.countLoaded() || alerts.countFailed());
        if (loadPage)
            await(alerts.loadFirstPage());
        // Having nothing to mark also counts as success, so the result is true in every row.
        QVERIFY(await(alerts.markAllRead()));
        QCOMPARE(fixture.backend.requestCount(kRead), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(fixture.lastTo(kRead).body, body);
    }

    void markingReadIsLocalFirst_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void markingReadIsLocalFirst()
    {
        QFETCH(bool, refused);
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        await(alerts.loadFirstPage());
        if (refused)
            fixture.backend.injectFault(kRead, Fault {Fault::Kind::Fail, 0, 400, "no", "No."});
        // Not awaited yet, so the two checks below see the local change before any answer has
        // come.
        auto marking = alerts.markRead(alerts.items().first());
        QVERIFY(alerts.items().first().readAt.has_value());
        QCOMPARE(alerts.unreadCount(), 4);
        QCOMPARE(await(std::move(marking)), !refused);
        // A refusal takes the local mark back, so the row is unread again.
        QCOMPARE(alerts.items().first().readAt.has_value(), !refused);
        QCOMPARE(fixture.lastTo(kRead).body, QByteArray("{\"ids\":[150]}"));
        // Accepted or refused, the count is fetched once more, which settles it at 4 or back at 5.
        QTRY_COMPARE(fixture.backend.requestCount(kCount), 2);
        QTRY_COMPARE(alerts.unreadCount(), refused ? 5 : 4);
    }

    void marksThatNeedNoRequest()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        await(alerts.loadFirstPage());
        // Row 10 is alert 140, outside the five unread ones (150 to 146), so it is already read
        // and the call succeeds without a request.
        QVERIFY(await(alerts.markRead(alerts.items().at(10))));
        InboxAlert gone = alerts.items().first();
        // An id that is not among the loaded rows is refused locally.
        gone.id = 999;
        QVERIFY(!await(alerts.markRead(gone)));
        QCOMPARE(fixture.backend.requestCount(kRead), 0);
    }

    void markAllReadSendsTheNewestId()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        await(alerts.loadFirstPage());
        QVERIFY(await(alerts.markAllRead()));
        QCOMPARE(alerts.unreadCount(), 0);
        QCOMPARE(fixture.lastTo(kRead).body, QByteArray("{\"all\":true,\"up_to_id\":150}"));
        for (const InboxAlert &alert : alerts.items())
            QVERIFY(alert.readAt.has_value());
    }

    void signingOutDropsEverythingInFlight()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        // The delay holds the page request open while the session is cleared, so its answer
        // belongs to a session that has ended.
        fixture.backend.injectFault(kInbox, Fault {Fault::Kind::Delay, 200});
        auto loading = alerts.loadFirstPage();
        fixture.api->clearSession();
        await(std::move(loading));
        QVERIFY(alerts.items().isEmpty());
        // Signing out makes the count unknown again, not zero.
        QCOMPARE(alerts.knownUnreadCount(), std::nullopt);
        QVERIFY(!alerts.loading());
    }

    void theRecentListShowsTheNewestAndOpensThem()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        // Declared before the list because the callback writes to it by reference.
        QStringList opened;
        // The limit of 4 lets in alerts 150 to 147, which is why 146 must be absent below.
        RecentAlertsList list(alerts, 4, [&](QString link, std::optional<QString>) {
            opened.append(link);
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        // Before any page has arrived the list shows its empty state; it then loads by itself, as
        // the test never asks for a page.
        QVERIFY(list.findChild<QWidget *>("dashboard-rail-alerts-empty"));
        QTRY_VERIFY(list.findChild<QWidget *>("alert-title-150"));
        QVERIFY(list.findChild<QWidget *>("alert-title-147"));
        QVERIFY(!list.findChild<QWidget *>("alert-title-146"));
        QVERIFY(list.findChild<QWidget *>("alert-unread-dot-150"));
        // The click goes to the title's parent, because the row as a whole reacts to it.
        auto *row = list.findChild<QWidget *>("alert-title-150")->parentWidget();
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().startsWith("/stock/"));
        // Opening an alert also marks it read, which removes its dot a little later, hence the
        // wait.
        QTRY_VERIFY(!list.findChild<QWidget *>("alert-unread-dot-150"));
    }
};

ORVEX_TEST_MAIN(AlertsControllerTest)
#include "tst_alerts_controller.moc"
