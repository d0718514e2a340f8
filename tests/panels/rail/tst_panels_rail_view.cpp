/*
 * Puts the Panels page in a real window with its rail attached, and drives it through the shell's
 * command signals and the rail's own calls. The fixture attaches the rail and shows the window
 * before it makes the page active, then waits for the workspace state that the tests read. One
 * test follows commands to the inspector and the prompt, one measures how the open inspector
 * changes the canvas, and the last saves pictures in both palettes. They find widgets by object
 * name, so those names are part of what is tested.
 */
#include "app/panels/page/panels_screen.h"
#include "app/panels/rail/alert_composer.h"
#include "app/panels/rail/inspector_host.h"
#include "app/panels/rail/monitor_panel.h"
#include "app/panels/rail/panel_prompt.h"
#include "app/panels/rail/panels_rail.h"
#include "app/ui/display_mode.h"
#include "tests/panels/panels_screen_window.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

using namespace orvex;

namespace {

// The Panels page as the shell makes it, with its prompt bar and rail, in a window.
struct RailPageFixture : test::PanelsScreenWindow<test::PanelsWorkspaceFixture> {
    // The base is built first, so `session.api` exists by the time `services` takes it. The
    // preferences file sits in the temporary folder, which keeps each fixture's settings apart.
    explicit RailPageFixture(QSize size = {1400, 860})
        : PanelsScreenWindow(size),
          preferences(folder.filePath(QStringLiteral("prefs.json"))),
          services(*session.api, preferences)
    {
        // The context must hold the workspace before it is handed to the rail. It gets a plain
        // pointer; the base fixture keeps ownership and outlives `services`.
        services.context.panels = workspace.get();
        screen->attachRail(services.context);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        screen->setActive(true);
        (void)until([this] { return workspace->state() != nullptr; });
        // The result of the wait above is dropped, so a state that does not arrive shows up as a
        // failed check in the test itself.
        settle();
    }
    const PanelsRail &rail() const { return *screen->rail(); }
    // Settles the page first so the picture shows the finished layout. The folder must exist
    // already, since saving does not create it; the result is false when the file could not be
    // written.
    bool save(const QString &name)
    {
        settle();
        return window.grab().save(test::outputPath(QStringLiteral("panels-rail/")) + name);
    }

    // Keep these three in this order: the preferences path comes from the folder, and the services
    // take the preferences. Destruction runs backwards, so the folder is removed last.
    QTemporaryDir folder;
    UiPreferences preferences;
    test::PageContextFixture services;
};

} // namespace

class PanelsRailViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theShellKeysReachTheRailAndThePrompt()
    {
        RailPageFixture f;
        QVERIFY(!f.rail().inspector->open());
        Q_EMIT f.services.commands.toggleInspector();
        QVERIFY(f.rail().inspector->open());
        Q_EMIT f.services.commands.toggleInspectorExpanded();
        QVERIFY(f.rail().inspector->expanded());
        // Focusing the prompt brings the rail back to the side, so the field shows.
        Q_EMIT f.services.commands.focusPrompt();
        QVERIFY(!f.rail().inspector->expanded());
        QTRY_VERIFY(f.rail().prompt->field()->hasFocus());
        // Unsent text counts as work in flight, which the screen reports under the prompt's own
        // label.
        f.rail().prompt->field()->setPlainText("half a thought");
        QCOMPARE(f.screen->workInFlight(), QStringList {PanelPromptBar::kUnsavedLabel});
        f.screen->setActive(false);
        // The inspector is still open here, so a toggle that got through would close it. An
        // inactive page must leave the shell's commands alone.
        Q_EMIT f.services.commands.toggleInspector();
        QVERIFY(f.rail().inspector->open());
    }

    // The rail takes its width from the canvas: the panel list gives way to the switcher while
    // it shows, so no frame is cut off at the canvas's edge, and comes back when it closes.
    void theOpenRailNarrowsTheCanvas()
    {
        // At 1240 the panel list still fits while the rail is closed. Checking that first ties its
        // later disappearance to the rail.
        RailPageFixture f({1240, 860});
        QVERIFY(f.part("panels-list-view"));
        f.rail().inspector->show(InspectorTab::log);
        f.settle();
        QTRY_VERIFY(f.part("panels-switcher"));
        QVERIFY(!f.part("panels-list-view"));
        auto *rows = f.part<QScrollArea>("panels-rows-" + f.workspace->activeTab()->id());
        QVERIFY(rows);
        // Content no wider than its viewport means that nothing is cut off sideways. A failure
        // prints both widths.
        QVERIFY2(rows->widget()->width() <= rows->viewport()->width(),
            qPrintable(QStringLiteral("%1 in %2")
                           .arg(rows->widget()->width())
                           .arg(rows->viewport()->width())));
        Q_EMIT f.services.commands.toggleInspector();
        f.settle();
        QTRY_VERIFY(f.part("panels-list-view"));
    }

    void pictures()
    {
        QVERIFY(QDir().mkpath(test::outputPath(QStringLiteral("panels-rail"))));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Made before the fixture, so the widgets are built under this palette and are gone
            // before it ends.
            const test::PictureDisplayMode palette(mode);
            const QString name = displayModeName(mode);
            RailPageFixture f;
            f.rail().inspector->show(InspectorTab::log);
            QTRY_VERIFY(f.part("panel-log-chip-0"));
            QVERIFY(f.save(QStringLiteral("log-clarification-%1.png").arg(name)));

            f.rail().inspector->show(InspectorTab::monitor);
            QTRY_VERIFY(f.part("monitor-group"));
            auto *monitor = f.part<MonitorPanel>("monitor-panel");
            monitor->openComposer();
            QTRY_VERIFY(f.part("alert-metric"));
            f.part<QLineEdit>("alert-symbol")->setText("ALPN");
            f.part<QLineEdit>("alert-value")->setText("100");
            monitor->composer()->preview();
            QTRY_VERIFY(f.part("alert-preview-status"));
            QVERIFY(f.save(QStringLiteral("monitor-composer-%1.png").arg(name)));

            // Expanded for one picture and toggled back, so the next ones start from the side
            // layout.
            f.rail().inspector->toggleExpanded();
            QVERIFY(f.save(QStringLiteral("monitor-expanded-%1.png").arg(name)));
            f.rail().inspector->toggleExpanded();

            // The window keeps this width for the prompt picture too.
            f.window.resize(1179, 860);
            f.rail().inspector->show(InspectorTab::log);
            QVERIFY(f.save(QStringLiteral("log-floating-1179-%1.png").arg(name)));
            f.rail().inspector->close();

            // A widget has keyboard focus only in the active window, so activation comes before
            // the focus check.
            f.window.activateWindow();
            f.rail().prompt->focusField();
            QTRY_VERIFY(f.rail().prompt->field()->hasFocus());
            // 2995 letters and the 9 characters of " add $alp" make a text of 3004 characters,
            // with the ticker prefix at its very end.
            f.rail().prompt->field()->setPlainText(QString(2995, u'x') + " add $alp");
            QTextCursor end = f.rail().prompt->field()->textCursor();
            // Setting the text leaves the cursor at the start. `textCursor()` returns a copy, so
            // the moved cursor has to be set back before it stands behind "$alp".
            end.movePosition(QTextCursor::End);
            f.rail().prompt->field()->setTextCursor(end);
            f.clock.advance(Millis(180));
            QTRY_VERIFY(f.part("panel-prompt-suggestions")->isVisible()
                && f.rail().prompt->suggestions().size() > 0);
            QVERIFY(f.part("panel-prompt-suggestions")->height() > 40);
            QVERIFY(f.save(QStringLiteral("prompt-tickers-%1.png").arg(name)));
        }
    }
};

ORVEX_TEST_MAIN(PanelsRailViewTest)

#include "tst_panels_rail_view.moc"
