/*
 * The tests cover the rail at three levels: the controller's state, the function that computes its
 * placement, and the host widget that shows it. The controller holds the tab, width and open or
 * expanded state, and saves part of it to the preferences. The host follows the controller and
 * sends a drag of the edge back to it. Each fixture keeps its preferences in a temporary folder
 * and must be built before the controller that uses them.
 */
#include "app/panels/rail/inspector_host.h"
#include "app/shared/ui_preferences.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;

// Registers the type so that it can be a test data column; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(orvex::InspectorPlacement)

namespace {

struct InspectorFixture {
    InspectorFixture() : preferences(folder.filePath(QStringLiteral("prefs.json"))) { }
    // Declared before the preferences because their path comes from it, and members are
    // initialised in order of declaration.
    QTemporaryDir folder;
    UiPreferences preferences;
};

} // namespace

class InspectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stateChangesNotifyOnlyWhenSomethingChanged()
    {
        InspectorFixture f;
        InspectorController rail(f.preferences);
        QSignalSpy changed(&rail, &InspectorController::changed);
        QCOMPARE(rail.tab(), InspectorTab::log);
        rail.show();
        QVERIFY(rail.open());
        rail.show();
        rail.show(InspectorTab::log);
        // Just the first show() notifies: the two after it find the rail open on the log tab
        // already.
        QCOMPARE(changed.size(), 1);
        rail.show(InspectorTab::monitor);
        QCOMPARE(rail.tab(), InspectorTab::monitor);
        rail.close();
        // Expanding a closed rail opens it too. Closing clears the expansion, so the next show()
        // returns at normal width.
        rail.toggleExpanded();
        QVERIFY(rail.open() && rail.expanded());
        rail.close();
        QVERIFY(!rail.expanded());
        rail.show();
        QVERIFY(rail.open() && !rail.expanded());
        // The width is held between 360 and 560, so 600 becomes 560 and 100 becomes 360.
        rail.setWidth(600);
        QCOMPARE(rail.width(), 560.0);
        rail.setWidth(100);
        QCOMPARE(rail.width(), 360.0);
        const qsizetype before = changed.size();
        // 90 is raised to 360, which is the current width, and the unread count is already 0, so
        // neither call notifies.
        rail.setWidth(90);
        rail.setMonitorUnreadCount(0);
        QCOMPARE(changed.size(), before);
        // Open/closed is stored at once; a dragged width only when the drag ends.
        QVERIFY(f.preferences.getInspectorOpen());
        QCOMPARE(f.preferences.getInspectorWidth(), 400.0);
        rail.commitWidth();
        // A second UiPreferences reads the file afresh, which proves that the width reached the
        // disk and not just the first object.
        QCOMPARE(UiPreferences(f.folder.filePath("prefs.json")).getInspectorWidth(), 360.0);
    }

    void placement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<InspectorPlacement>("expected");
        // The third number is the room taken from the page: 400 at a width of 1180, but 0 one
        // pixel below, where the rail lies over the page.
        QTest::newRow("wide pushes the page")
            << 1180 << true << false << InspectorPlacement {true, 400, 400, false, false};
        QTest::newRow("narrow floats")
            << 1179 << true << false << InspectorPlacement {true, 400, 0, false, true};
        QTest::newRow("expanded fills")
            << 1400 << true << true << InspectorPlacement {true, 1400, 0, true, false};
        // The preferred 400 is cut to the 300 that the window has.
        QTest::newRow("window narrower than the rail")
            << 300 << true << false << InspectorPlacement {true, 300, 0, false, true};
        QTest::newRow("disabled host") << 1400 << false << true << InspectorPlacement {};
    }
    void placement()
    {
        QFETCH(int, width);
        QFETCH(bool, enabled);
        QFETCH(bool, expanded);
        QFETCH(InspectorPlacement, expected);
        QCOMPARE(inspectorPlacement(width, enabled, true, expanded, 400), expected);
    }

    void theRailFollowsItsControllerInAWindow()
    {
        InspectorFixture f;
        InspectorController rail(f.preferences);
        auto *page = new QWidget;
        InspectorHost host(rail, page, {});
        host.resize(1179, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!host.panel()->isVisible());
        rail.show(InspectorTab::monitor);
        QVERIFY(host.panel()->isVisible() && host.panel()->floating());
        QCOMPARE(page->width(), 1179);
        QVERIFY(host.findChild<QWidget *>("inspector-placeholder-monitor"));
        rail.setMonitorUnreadCount(3);
        // Widgets dropped with deleteLater() can still be found until this runs, so without it the
        // lookup could return a replaced button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(host.findChild<QAbstractButton *>("inspector-tab-monitor")->text(),
            QStringLiteral("Monitor (3)"));
        host.resize(1180, 700);
        // The layout follows in the event loop, so the width is polled: 1180 less the rail's 400
        // leaves 780.
        QTRY_COMPARE(page->width(), 780);
        QVERIFY(!host.panel()->floating());
        // Dragging the edge 50 to the left widens the rail; the width is stored at the end.
        QWidget *grip = host.findChild<QWidget *>("inspector-resize");
        QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(4, 100));
        // A move has no button of its own, but the left one is passed as held. From x = 4 to -46
        // is 50 to the left, so 400 becomes 450.
        QMouseEvent move(QEvent::MouseMove, QPointF(-46, 100), grip->mapToGlobal(QPointF(-46, 100)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QCOMPARE(rail.width(), 450.0);
        QCOMPARE(f.preferences.getInspectorWidth(), 400.0);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(-46, 100));
        QCOMPARE(f.preferences.getInspectorWidth(), 450.0);
        rail.toggleExpanded();
        QVERIFY(!page->isVisible());
        QVERIFY(!grip->isVisible());
        // Nothing has closed or collapsed the rail, yet disabling it must hide the panel and bring
        // back the page that the expansion hid.
        host.setEnabledRail(false);
        QVERIFY(!host.panel()->isVisible());
        QVERIFY(page->isVisible());
    }
};

ORVEX_TEST_MAIN(InspectorTest)

#include "tst_inspector.moc"
