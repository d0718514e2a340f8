/*
 * Joins a real shell to a fake host and an update fixture, and checks what an update does on both
 * sides. Events sent through the fixture's engine reach the shell by way of ShellUpdates, and menu
 * changes go out over the method channel, where a handler records them. The update fixture is
 * passed in by reference and must outlive the shell; its preferences also hold what has to survive
 * a restart.
 */
#include "app/core/orvex_api.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_host_calls.h"
#include "app/shell/shell_updates.h"
#include "app/ui/display_controller.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"
#include "tests/update/update_fixture.h"

#include <QAbstractButton>

using namespace orvex;

namespace {

// A signed-in shell with its host calls and its update side over one update fixture.
struct ShellFixture {
    // The handler is installed before the shell and its helpers exist, so that the first menu call
    // is recorded too. ShellHostCalls and ShellUpdates get the shell as parent and are deleted
    // with it.
    explicit ShellFixture(test::UpdateFixture &updates)
        : session(updates.clock),
          display(updates.preferences, Brightness::light),
          host(engine.messenger(), engine::BinaryMessenger::Side::Host, ShellHostCalls::kChannel)
    {
        host.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call;
            co_return QVariant();
        });
        shell = std::make_unique<DesktopShell>(*session.api, updates.preferences);
        shell->showDisplayRow(display);
        hostCalls = new ShellHostCalls(*shell, engine.messenger(), display, shell.get());
        new ShellUpdates(*shell, updates.controller, updates.preferences, hostCalls, shell.get());
        shell->resize(1100, 760);
        // The banner's isVisible() would stay false inside a shell that was not shown.
        shell->show();
    }
    ~ShellFixture()
    {
        // Lets queued events run while the shell, the channel and the engine still exist; the
        // shell is then dropped ahead of the other members.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        shell.reset();
    }
    // Picks the arguments of the menu calls, in order of arrival, out of what the host received,
    // so other host calls do not upset the counts.
    QList<QVariant> menuCalls() const
    {
        QList<QVariant> found;
        for (const auto &call : calls)
            if (call.method == "setUpdateMenu")
                found << call.arguments;
        return found;
    }

    test::SampleSession session;
    DisplayController display;
    // Must stay declared above host, whose initializer takes its messenger: members are built in
    // declaration order.
    engine::Engine engine;
    engine::MethodChannel host;
    QList<engine::MethodCall> calls;
    std::unique_ptr<DesktopShell> shell;
    // Owned by the shell, so it dangles once the shell is reset.
    ShellHostCalls *hostCalls = nullptr;
};

} // namespace

// The shell's side of updates: the host's menu, the banner, and coming back after a restart.
class ShellUpdatesTest : public QObject {
    Q_OBJECT
private slots:
    void aStagedBuildMarksTheMenuOnceAndShowsTheBanner()
    {
        test::UpdateFixture updates;
        ShellFixture f(updates);
        QTRY_COMPARE(f.menuCalls().size(), 1);
        QCOMPARE(f.menuCalls()[0], QVariant(QVariantMap {{"ready", false}}));
        updates.checking();
        updates.engine.send(UpdateReady {test::offer(4470)});
        QTRY_COMPARE(f.menuCalls().size(), 2);
        QCOMPARE(
            f.menuCalls()[1], QVariant(QVariantMap {{"ready", true}, {"version", "0.2.4470"}}));
        QVERIFY(f.shell->findChild<QWidget *>("update-ready-banner")->isVisible());
        // The staged build's notes are kept for after the restart.
        QCOMPARE(updates.preferences.getUpdateStagedNotes()->at("build").as_int64(), 4470);
    }

    void aRestartComesBackToTheSamePage()
    {
        // Shared by both shells, since its preferences carry the page from the first to the
        // second. The inner scope destroys the first shell before the second is built, as a
        // restart would.
        test::UpdateFixture updates;
        {
            ShellFixture before(updates);
            QTRY_VERIFY(before.shell->signedIn());
            QVERIFY(before.shell->navigate(AppPage::alerts));
            updates.checking();
            updates.engine.send(UpdateReady {test::offer(4470)});
            updates.engine.take();
            before.shell->findChild<QAbstractButton *>("update-restart-now")->click();
            QTRY_COMPARE(updates.engine.calls, QStringList {"installAndRelaunch"});
        }
        ShellFixture after(updates);
        QTRY_COMPARE(after.shell->navigation().page(), AppPage::alerts);
        // Taken once: the next start opens where it always does.
        QVERIFY(!updates.preferences.takeUpdateResume());
    }
};

ORVEX_TEST_MAIN(ShellUpdatesTest)
#include "tst_shell_updates.moc"
