#include "app/alerts/alerts_controller.h"
#include "app/alerts/recent_alerts_list.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

const QString kCount = QStringLiteral("/api/v1/inbox/unread-count");
const QString kInbox = QStringLiteral("/api/v1/inbox");
const QString kRead = QStringLiteral("/api/v1/inbox/read");

// The ordinary sample user has alerts 120 down to 1, the newest five unread.
void waitCounted(AlertsController &alerts)
{
    QTRY_VERIFY_WITH_TIMEOUT(alerts.countLoaded(), 10000);
}

} // namespace

class AlertsControllerTest : public QObject {
    Q_OBJECT
private slots:
    void signingInCountsAndPollsEveryMinute()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        QCOMPARE(alerts.knownUnreadCount(), std::nullopt);
        waitCounted(alerts);
        QCOMPARE(alerts.knownUnreadCount(), 5);
        QCOMPARE(alerts.newestId(), 120);
        fixture.clock.advance(AlertsController::kPollInterval);
        QTRY_COMPARE(fixture.backend.requestCount(kCount), 2);
    }

    void aFailedCountKeepsTheLastOne()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        fixture.backend.injectFault(kCount, Fault {});
        await(alerts.refreshCount());
        QVERIFY(alerts.countFailed());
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
        QCOMPARE(alerts.items().size(), 50);
        QCOMPARE(alerts.items().first().id, 120);
        QVERIFY(alerts.hasMore());
        await(alerts.loadMore());
        await(alerts.loadMore());
        QCOMPARE(alerts.items().size(), 120);
        QVERIFY(!alerts.hasMore());
        await(alerts.loadFirstPage(true));
        QCOMPARE(alerts.items().size(), 120);
        QCOMPARE(alerts.items().last().id, 1);
        QVERIFY(!alerts.hasMore());
    }

    void aFailedFirstPageIsKeptUnlessQuiet()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        fixture.backend.injectFault(
            kInbox, Fault {Fault::Kind::Fail, 0, 500, "down", "Alerts are resting."});
        await(alerts.loadFirstPage(true));
        QCOMPARE(alerts.error(), std::nullopt);
        await(alerts.loadFirstPage());
        QCOMPARE(alerts.error(), QStringLiteral("Alerts are resting."));
        QVERIFY(!alerts.pageLoaded() && !alerts.loading());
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
        auto marking = alerts.markRead(alerts.items().first());
        QVERIFY(alerts.items().first().readAt.has_value());
        QCOMPARE(alerts.unreadCount(), 4);
        QCOMPARE(await(std::move(marking)), !refused);
        QCOMPARE(alerts.items().first().readAt.has_value(), !refused);
        QCOMPARE(fixture.lastTo(kRead).body, QByteArray("{\"ids\":[120]}"));
        QTRY_COMPARE(fixture.backend.requestCount(kCount), 2);
        QTRY_COMPARE(alerts.unreadCount(), refused ? 5 : 4);
    }

    void marksThatNeedNoRequest()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        await(alerts.loadFirstPage());
        QVERIFY(await(alerts.markRead(alerts.items().at(10))));
        InboxAlert gone = alerts.items().first();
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
        QCOMPARE(fixture.lastTo(kRead).body, QByteArray("{\"all\":true,\"up_to_id\":120}"));
        for (const InboxAlert &alert : alerts.items())
            QVERIFY(alert.readAt.has_value());
    }

    void signingOutDropsEverythingInFlight()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        waitCounted(alerts);
        fixture.backend.injectFault(kInbox, Fault {Fault::Kind::Delay, 200});
        auto loading = alerts.loadFirstPage();
        fixture.api->clearSession();
        await(std::move(loading));
        QVERIFY(alerts.items().isEmpty());
        QCOMPARE(alerts.knownUnreadCount(), std::nullopt);
        QVERIFY(!alerts.loading());
    }

    void theRecentListShowsTheNewestAndOpensThem()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        QStringList opened;
        RecentAlertsList list(alerts, 4, [&](QString link, std::optional<QString>) {
            opened.append(link);
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        QVERIFY(list.findChild<QWidget *>("dashboard-rail-alerts-empty"));
        QTRY_VERIFY(list.findChild<QWidget *>("alert-title-120"));
        QVERIFY(list.findChild<QWidget *>("alert-title-117"));
        QVERIFY(!list.findChild<QWidget *>("alert-title-116"));
        QVERIFY(list.findChild<QWidget *>("alert-unread-dot-120"));
        auto *row = list.findChild<QWidget *>("alert-title-120")->parentWidget();
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().startsWith("/stock/"));
        QTRY_VERIFY(!list.findChild<QWidget *>("alert-unread-dot-120"));
    }
};

ORVEX_TEST_MAIN(AlertsControllerTest)
#include "tst_alerts_controller.moc"
