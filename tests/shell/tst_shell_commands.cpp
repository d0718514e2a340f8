#include "app/core/orvex_api.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_commands.h"
#include "app/shell/shell_sidebar.h"
#include "app/shell/ui_preferences.h"
#include "app/ui/modal_overlay.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// A shown shell over the sample backend's ordinary user, who has no rail, Panels or voice.
struct Fixture {
    explicit Fixture(bool signedIn = true)
    {
        if (!signedIn)
            signedOutApi
                = std::make_unique<OrvexApi>(ApiOptions {session.backend.origin().toString()});
        shell = std::make_unique<DesktopShell>(
            signedOutApi ? *signedOutApi : *session.api, preferences);
        shell->resize(940, 680);
        shell->show();
    }
    ~Fixture() { shell.reset(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(shell.get(), key, modifiers);
    }

    ManualClock clock;
    test::SampleSession session {clock};
    std::unique_ptr<OrvexApi> signedOutApi;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    std::unique_ptr<DesktopShell> shell;
};

} // namespace

class ShellCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void thePaletteKeyOpensOnePalette()
    {
        Fixture f;
        QSignalSpy opened(&f.shell->commands(), &ShellCommands::openPalette);
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 1);
        // Escape closes the palette that opened and hands the keys back to the shell.
        QTest::keyClick(f.shell->findChild<QLineEdit *>("command-palette-input"), Qt::Key_Escape);
        QTRY_VERIFY(!f.shell->findChild<ModalOverlay *>());
        QVERIFY(!f.shell->commands().paletteOpen());
        // While it is open the key belongs to the dialog.
        f.shell->commands().setPaletteOpen(true);
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 1);
        f.shell->commands().setPaletteOpen(false);
        f.press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(opened.size(), 2);
    }

    void signedOutThePaletteKeyDoesNothing()
    {
        Fixture f(false);
        QSignalSpy opened(&f.shell->commands(), &ShellCommands::openPalette);
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 0);
    }

    void keysWhoseTargetIsAbsentDoNothing()
    {
        Fixture f;
        ShellCommands &commands = f.shell->commands();
        QSignalSpy rail(&commands, &ShellCommands::toggleInspector);
        QSignalSpy expand(&commands, &ShellCommands::toggleInspectorExpanded);
        QSignalSpy prompt(&commands, &ShellCommands::focusPrompt);
        QSignalSpy voice(&commands, &ShellCommands::startVoice);
        QSignalSpy stop(&commands, &ShellCommands::stopAnswer);
        QVERIFY(!f.shell->inspectorAvailable());
        f.press(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
        f.press(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        // Not on the Panels page.
        f.press(Qt::Key_L);
        // No voice permission.
        f.press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(rail.size() + expand.size() + prompt.size() + voice.size(), 0);
        f.press(Qt::Key_Period);
        QCOMPARE(stop.size(), 1);
    }

    void badgeText_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-3) << "";
        QTest::newRow("one") << qint64(1) << "1";
        QTest::newRow("99") << qint64(99) << "99";
        QTest::newRow("100") << qint64(100) << "99+";
    }
    void badgeText()
    {
        QFETCH(qint64, count);
        QTEST(sidebarBadgeText(count), "expected");
    }

    void theOrvexWireItemCountsUnreadBriefings()
    {
        Fixture f;
        auto *wire = f.shell->findChild<SidebarItem *>("nav-orvexwire");
        QVERIFY(wire);
        QCOMPARE(wire->badge(), QString());
        f.session.api->setUnreadNewsCount(100);
        QCOMPARE(wire->badge(), QStringLiteral("99+"));
        f.session.api->setUnreadNewsCount(0);
        QCOMPARE(wire->badge(), QString());
    }

    void theLifecycleReachesItsListeners()
    {
        Fixture f;
        QSignalSpy resumed(&f.shell->commands(), &ShellCommands::appResumed);
        QSignalSpy inactive(&f.shell->commands(), &ShellCommands::appInactive);
        f.shell->applicationStateChanged(Qt::ApplicationInactive);
        f.shell->applicationStateChanged(Qt::ApplicationActive);
        f.shell->applicationStateChanged(Qt::ApplicationHidden);
        QCOMPARE(resumed.size(), 1);
        QCOMPARE(inactive.size(), 2);
    }
};

ORVEX_TEST_MAIN(ShellCommandsTest)
#include "tst_shell_commands.moc"
