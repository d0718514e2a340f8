#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_shortcuts.h"
#include "app/shell/shell_sidebar.h"
#include "app/ui/kit_button.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// The shell of the sample administrator, whose sidebar is the longest, in a window laid out as
// the host's: a menu bar over the shell, the shell at least 940 by 680.
struct Fixture {
    Fixture()
    {
        window.setMenuBar(new QMenuBar);
        window.menuBar()->addMenu("OrvexTolvin");
        window.menuBar()->addMenu("Window");
        shell = new DesktopShell(*api, preferences);
        window.setCentralWidget(shell);
        window.show();
        QTRY_VERIFY(shell->signedIn());
    }

    ManualClock clock;
    test::SampleSession session {clock};
    std::unique_ptr<OrvexApi> api
        = test::signedInApi(session.backend, clock, sample::SampleAccounts::kAdministratorId);
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    QMainWindow window;
    DesktopShell *shell;
};

QString nativeText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::NativeText);
}

} // namespace

class ShellSidebarTest : public QObject {
    Q_OBJECT
private slots:
    // A label names the chord this platform writes for the very key that is bound.
    void everyKeyLabelIsTheBoundKeyAsThisPlatformWritesIt()
    {
        Fixture f;
        int labelled = 0;
        for (const SidebarItem *item : f.shell->findChildren<SidebarItem *>()) {
            QString bound;
            for (const ShellShortcut &shortcut : shellShortcuts()) {
                if (shortcut.action == ShortcutAction(item->page()))
                    bound = nativeText(shortcut.key, shortcut.modifiers);
            }
            QCOMPARE(item->shortcutLabel(), bound);
            labelled += !bound.isEmpty();
        }
        QVERIFY(labelled > 10);
        for (const auto &[name, id] : {std::pair {"nav-back", ActionId::back},
                 std::pair {"nav-forward", ActionId::forward}}) {
            const ActionKey key = *namedAction(id).key;
            QVERIFY(routeShortcut(key.key, key.modifiers) == ShortcutAction(id));
            QCOMPARE(f.shell->findChild<KitIconButton *>(name)->toolTip(),
                QStringLiteral("%1 (%2)").arg(
                    QString::fromUtf8(namedAction(id).text), nativeText(key.key, key.modifiers)));
        }
    }

    // At the window's smallest size, under the menu bar, the foot of the sidebar shows whole:
    // the page list scrolls instead.
    void theAccountRowShowsWholeAtTheSmallestWindow()
    {
        Fixture f;
        f.window.resize(0, 0);
        QTRY_COMPARE(f.shell->size(), QSize(940, 680));
        QCoreApplication::processEvents();
        for (const char *name : {"sidebar-account", "sidebar-sign-out", "nav-settings"}) {
            auto *part = f.shell->findChild<QWidget *>(name);
            QVERIFY2(part && part->isVisible(), name);
            const QRect inWindow(part->mapTo(&f.window, QPoint(0, 0)), part->size());
            QVERIFY2(f.window.rect().contains(inWindow), name);
            QVERIFY2(inWindow.top() >= f.window.menuBar()->geometry().bottom(), name);
        }
    }
};

ORVEX_TEST_MAIN(ShellSidebarTest)
#include "tst_shell_sidebar.moc"
