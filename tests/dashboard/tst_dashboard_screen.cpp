#include "app/alerts/alerts_controller.h"
#include "app/dashboard/dashboard_screen.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScrollArea>

using namespace orvex;
using namespace orvex::test;

class DashboardScreenTest : public QObject {
    Q_OBJECT
private slots:
    void theAnswerShowsUnderItsKeysAndTheRailMovesAt900()
    {
        EndpointFixture fixture;
        AlertsController alerts(*fixture.api);
        QStringList opened;
        DashboardScreen screen(
            *fixture.api, {.alerts = &alerts, .open = [&](QString link, std::optional<QString>) {
                               opened.append(link);
                               return []() -> QCoro::Task<bool> { co_return true; }();
                           }});
        screen.resize(1240, 860);
        screen.show();
        QVERIFY(screen.findChild<QWidget *>("dashboard-loading")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screen.controller().data().has_value(), 10000);
        for (const char *key : {"dashboard-pinned", "dashboard-feed", "dashboard-rail",
                 "dashboard-rail-alerts", "dashboard-rail-upcoming"})
            QVERIFY2(screen.findChild<QWidget *>(key), key);
        const auto cards = visibleFeedCards(*screen.controller().data(), {});
        const QString id = cards.first().id;
        QVERIFY(screen.findChild<QWidget *>("dashboard-card-" + id)->isVisible());

        auto *content = screen.findChild<DashboardContent *>();
        QCOMPARE(content->layoutShown(), DashboardLayout::railBeside);
        screen.resize(899, 680);
        QTRY_COMPARE(content->layoutShown(), DashboardLayout::railBelow);
        auto *feed = screen.findChild<QScrollArea *>("dashboard-feed");
        QVERIFY(feed->widget()->isAncestorOf(screen.findChild<QWidget *>("dashboard-rail")));
        screen.resize(900, 680);
        QTRY_COMPARE(content->layoutShown(), DashboardLayout::railBeside);
        QVERIFY(!feed->widget()->isAncestorOf(screen.findChild<QWidget *>("dashboard-rail")));

        // Dismissing hides the card at once.
        QTest::mouseClick(
            screen.findChild<QAbstractButton *>("dashboard-dismiss-" + id), Qt::LeftButton);
        QVERIFY(!screen.findChild<QWidget *>("dashboard-card-" + id)->isVisible());
        QTest::mouseClick(
            screen.findChild<QAbstractButton *>("dashboard-rail-alerts-see-all"), Qt::LeftButton);
        QCOMPARE(opened, QStringList({"/alerts"}));
    }
};

ORVEX_TEST_MAIN(DashboardScreenTest)
#include "tst_dashboard_screen.moc"
