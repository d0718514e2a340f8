/*
 * The fixture joins the page window to the workspace fixture and adds the steps that page tests
 * repeat. Call open() first: it shows the window, activates the page and waits for the workspace
 * state that rows(), select() and tab() read. The acting helpers end with settle(), so the widgets
 * have caught up when they return.
 */
#pragma once

#include "tests/panels/panels_screen_window.h"
#include "tests/panels/panels_workspace_fixture.h"

#include <QScrollArea>
#include <QTest>

namespace orvex::test {

// The page over the sample user's workspace in a window of its own, shown and active.
struct PanelsScreenFixture : PanelsScreenWindow<PanelsWorkspaceFixture> {
    explicit PanelsScreenFixture(QSize size = {1240, 820}) : PanelsScreenWindow(size) { }
    void open()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        screen->setActive(true);
        QVERIFY(until([this] { return workspace->state() != nullptr; }));
        settle();
    }
    QScrollArea *rows() const
    {
        return part<QScrollArea>("panels-rows-" + workspace->activeTab()->id());
    }
    void select(const QString &title)
    {
        workspace->selectTab(tab(title)->id());
        settle();
    }
    void loadOrRefresh() { test::await(workspace->refresh()); }
    // Until the bodies have their data.
    void waitUntilLoaded()
    {
        (void)QTest::qWaitFor(
            [this] {
                // A hint or currency label still in the window means a body is waiting. After 3 s
                // the wait gives up without failing the test.
                for (const QWidget *each : window.findChildren<QWidget *>())
                    if (each->objectName().startsWith("panels-evidence-hint-")
                        || each->objectName().startsWith("panels-chart-currency-"))
                        return false;
                return true;
            },
            3000);
        settle();
    }
    PanelTabRef tab(const QString &title) const
    {
        // The first exact title match wins. select() uses the result directly, so its title must
        // exist.
        for (const PanelTabRef &tab : workspace->state()->tabs())
            if (tab->title() == title)
                return tab;
        return nullptr;
    }
    void click(const QString &key) const
    {
        QWidget *target = part(key);
        QVERIFY2(target, qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, target->height() / 2));
        settle();
    }
};

} // namespace orvex::test
