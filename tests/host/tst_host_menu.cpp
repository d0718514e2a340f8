/*
 * Tests the host's menu bar by reading its QActions and triggering them, with no mouse or key
 * events. Items that concern the UI program send a call over the mini favorites channel, where the
 * fixture records it; the same channel carries the update state back to the host, which rewrites
 * the first item's text and tool tip. Quit acts on the main window itself.
 */
#include "host/host_menu.h"
#include "host/main_window.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace orvex;
using namespace orvex::test;

namespace {

// Looks one level deep and returns the first match, or null. It assumes that each entry of the bar
// has a menu. The text must match exactly, ellipsis included, so "Check for Updates…" is not found
// while the item is marked as ready.
QAction *menuAction(QMenuBar *bar, const QString &text)
{
    for (QAction *top : bar->actions()) {
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace

// The menu bar: its items and shortcuts, what each item asks of the UI program, and the update
// marking of Check for Updates.
class HostMenuTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void itemsAndShortcuts()
    {
        HostFixture host;
        QMenuBar *bar = host.delegate().mainWindow()->menuBar();
        QStringList seen;
        // Flattens the bar into one list, so a missing, extra or reordered item shows up in a
        // single comparison. The portable form keeps the shortcut text the same on each platform,
        // and an item without a shortcut ends in an empty part.
        for (QAction *top : bar->actions()) {
            for (QAction *action : top->menu()->actions()) {
                if (action->isSeparator())
                    seen << top->text() + " | ---";
                else
                    seen << top->text() + " | " + action->text() + " | "
                            + action->shortcut().toString(QKeySequence::PortableText);
            }
        }
        const QStringList expected {
            "OrvexTolvin | Check for Updates… | ",
            "OrvexTolvin | ---",
            "OrvexTolvin | Settings… | Ctrl+,",
            "OrvexTolvin | ---",
            "OrvexTolvin | Quit OrvexTolvin | Ctrl+Q",
            "Window | Mini Favorites | Ctrl+Shift+M",
        };
        QCOMPARE(seen, expected);
        // With this context a shortcut works whichever of the application's windows is active.
        // With Qt's default it would need the window that holds the menu.
        for (const host::MenuItem &item : host::menuItems())
            QCOMPARE(menuAction(bar, item.text)->shortcutContext(), Qt::ApplicationShortcut);
    }

    void itemsAskTheUiProgram_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("raisesMainWindow");
        // Mini Favorites must leave the main window minimised, while the other two bring it back.
        QTest::newRow("mini favorites") << "Mini Favorites"
                                        << "requestOpen" << false;
        QTest::newRow("updates") << "Check for Updates…"
                                 << "checkForUpdates" << true;
        QTest::newRow("settings") << "Settings…"
                                  << "openSettings" << true;
    }
    void itemsAskTheUiProgram()
    {
        QFETCH(QString, item);
        QFETCH(QString, method);
        QFETCH(bool, raisesMainWindow);
        HostFixture host;
        AppChannel &channel = host.main("orvextolvin/mini_favorites");
        host::MainWindow *window = host.delegate().mainWindow();
        // Starting minimised makes raising visible as a change of state. The window system may
        // apply it late, hence the polling before the item is triggered.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());

        menuAction(window->menuBar(), item)->trigger();
        QTRY_COMPARE(channel.methods(), QStringList {method});
        QCOMPARE(channel.calls.front().arguments, QVariant());
        QCOMPARE(window->isMinimized(), !raisesMainWindow);
    }

    void quitClosesTheMainWindow()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        // Shown first, since a window that was never visible would pass the check below without
        // closing.
        window->show();
        menuAction(window->menuBar(), "Quit OrvexTolvin")->trigger();
        // Nothing in flight: the main window closes at once.
        QTRY_VERIFY(!window->isVisible());
    }

    void theUpdateMarkingFollowsTheUiProgram_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("ready with a version")
            << QVariant(QVariantMap {{"ready", true}, {"version", "1.4.0"}})
            << "Check for Updates… (Update Ready)"
            << "Update 1.4.0 is ready. Restart to update.";
        // Without a version the sentence keeps its two spaces, because an empty text fills the
        // version's place.
        QTest::newRow("ready without a version")
            << QVariant(QVariantMap {{"ready", true}}) << "Check for Updates… (Update Ready)"
            << "Update  is ready. Restart to update.";
        QTest::newRow("not ready") << QVariant(QVariantMap {{"ready", false}, {"version", "1.4.0"}})
                                   << "Check for Updates…"
                                   << "";
        // The text "yes" would convert to true, so the marking must require a real boolean.
        QTest::newRow("ready not a boolean")
            << QVariant(QVariantMap {{"ready", "yes"}}) << "Check for Updates…"
            << "";
        QTest::newRow("not a map") << QVariant(true) << "Check for Updates…"
                                   << "";
    }
    void theUpdateMarkingFollowsTheUiProgram()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, title);
        QFETCH(QString, toolTip);
        HostFixture host;
        AppChannel &channel = host.main("orvextolvin/mini_favorites");
        QMenuBar *bar = host.delegate().mainWindow()->menuBar();
        // Marked first, so that unmarking shows too.
        channel.call("setUpdateMenu", QVariantMap {{"ready", true}, {"version", "0.9"}});
        QCOMPARE(channel.call("setUpdateMenu", arguments).value, QVariant());
        // Found by its position, as the first item of the first menu, because its text is what
        // changes here.
        QAction *item = bar->actions().front()->menu()->actions().front();
        QCOMPARE(item->text(), title);
        // Qt shows an action's text where it has no tool tip of its own.
        QCOMPARE(item->toolTip(), toolTip.isEmpty() ? item->text() : toolTip);
    }

    void unknownMainChannelCallsAreNotImplemented()
    {
        HostFixture host;
        AppChannel &channel = host.main("orvextolvin/mini_favorites");
        QCOMPARE(channel.call("bounce").kind, engine::MethodResult::Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(HostMenuTest)
#include "tst_host_menu.moc"
