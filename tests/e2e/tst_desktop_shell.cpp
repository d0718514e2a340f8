/*
 * Drives the whole shell as a user would, against a sample backend running as its own process. One
 * long slot signs in, moves between pages by keys and buttons, opens the preferences, cancels a
 * sign-out, completes one and signs in again. The steps build on each other, since page history,
 * the signed-in session and open overlays carry over from one to the next. QTRY_VERIFY is used
 * where a result arrives through the event loop, and plain checks where it has to hold at once.
 */
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/sign_in_session.h"
#include "app/shell/unsaved_work.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"
#include "tests/support/await.h"
#include "tests/support/fake_session_host.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// Starts the backend that lies next to the test program and returns the last word of its first
// output line, which the caller expects to be the origin. If no output comes within ten seconds
// the result is empty, and the caller's check on the prefix fails.
QString startBackend(QProcess &backend)
{
    backend.start(
        QCoreApplication::applicationDirPath() + "/orvextolvin-sample-backend", {"--port", "0"});
    if (!backend.waitForReadyRead(10000))
        return {};
    return QString::fromUtf8(backend.readLine()).trimmed().section(' ', -1);
}

void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QTest::keyClick(widget, key, modifiers);
}

} // namespace

// The shell against the sample backend process: developer sign-in, keys, history, sign-out.
class DesktopShellTest : public QObject {
    Q_OBJECT
private slots:
    void signInNavigateAndSignOut()
    {
        // Declared first, so it is destroyed last: the shell goes before the preferences and the
        // api it was given, and the process outlives them all.
        QProcess backend;
        const QString origin = startBackend(backend);
        QVERIFY2(origin.startsWith("http://127.0.0.1:"), qPrintable(origin));
        engine::Engine engine;
        test::FakeSessionHost host(engine);
        QTemporaryDir dir;
        OrvexApi api(ApiOptions {origin, createSessionStore(engine)});
        UiPreferences preferences(dir.filePath("ui_preferences.json"));
        DesktopShell shell(api, preferences);
        shell.resize(940, 680);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // The start-up attempt to restore a session has to end before the sign-in view can be
        // judged.
        QTRY_VERIFY(!shell.signIn().restoring());

        auto *signInView = shell.findChild<QWidget *>("sign-in-view");
        QVERIFY(signInView->isVisible());
        auto *dev = shell.findChild<QAbstractButton *>("dev-login-button");
        QVERIFY(dev);
        QTest::mouseClick(dev, Qt::LeftButton);
        // Checked without waiting: the button has to be disabled by the click itself, so a second
        // click can't start another sign-in.
        QVERIFY(!dev->isEnabled());
        QTRY_VERIFY(api.authenticated());
        QTRY_VERIFY(!shell.signIn().busy());
        QVERIFY(shell.findChild<QWidget *>("page-stack")->isVisible());
        QVERIFY(shell.findChild<QWidget *>("dashboard-0")->isVisible());

        press(&shell, Qt::Key_1);
        QCOMPARE(shell.navigation().page(), AppPage::favorites);
        QVERIFY(shell.findChild<QWidget *>("favorites-0")->isVisible());
        press(&shell, Qt::Key_3);
        QCOMPARE(shell.navigation().page(), AppPage::indices);
        // With Shift added, the shortcut must not match; a match would have gone back to
        // favorites.
        press(&shell, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.navigation().page(), AppPage::indices);
        // History is now dashboard, favorites, indices. The left bracket steps back to favorites,
        // and the right one forward to indices.
        press(&shell, Qt::Key_BracketLeft);
        QCOMPARE(shell.navigation().page(), AppPage::favorites);
        QVERIFY(shell.findChild<QAbstractButton *>("nav-forward")->isEnabled());
        press(&shell, Qt::Key_BracketRight);
        QCOMPARE(shell.navigation().page(), AppPage::indices);
        QTest::mouseClick(shell.findChild<QAbstractButton *>("nav-back"), Qt::LeftButton);
        QCOMPARE(shell.navigation().page(), AppPage::favorites);
        QTest::mouseClick(shell.findChild<QAbstractButton *>("nav-movers"), Qt::LeftButton);
        QCOMPARE(shell.navigation().page(), AppPage::movers);
        // Opening movers from the middle of the history drops the indices entry ahead, so there is
        // nothing left to go forward to.
        QVERIFY(!shell.findChild<QAbstractButton *>("nav-forward")->isEnabled());

        // The account row opens the account preferences.
        auto *account = shell.findChild<QWidget *>("sidebar-account");
        QCOMPARE(account->toolTip(), QStringLiteral("Preferences"));
        QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(shell.findChild<ModalOverlay *>("account-preferences-overlay"));
        shell.findChild<ModalOverlay *>()->finish(ModalOverlay::dismissed);
        // Waits until the overlay is gone, because later lookups go by type alone and could find
        // this one again.
        QTRY_VERIFY(!shell.findChild<ModalOverlay *>());

        // Sign-out names the unsaved work and keeps everything when cancelled.
        int editor = 0;
        UnsavedWork::set(&editor, QString("Checklist draft"));
        QTest::mouseClick(shell.findChild<QAbstractButton *>("sidebar-sign-out"), Qt::LeftButton);
        QTRY_VERIFY(shell.findChild<ModalOverlay *>());
        const auto texts = shell.findChild<ModalOverlay *>()->findChildren<StyledText *>();
        QVERIFY(std::any_of(texts.begin(), texts.end(),
            [](StyledText *text) { return text->text().contains("• Checklist draft"); }));
        // Result 0 cancels and 1, used further down, confirms. Cancelling has to leave the user
        // signed in.
        shell.findChild<ModalOverlay *>()->finish(0);
        QTRY_VERIFY(!shell.findChild<ModalOverlay *>());
        QVERIFY(api.authenticated());
        // Clears the entry, which is kept outside the shell. The next sign-out still asks, even
        // with nothing unsaved.
        UnsavedWork::set(&editor, std::nullopt);

        QTest::mouseClick(shell.findChild<QAbstractButton *>("sidebar-sign-out"), Qt::LeftButton);
        QTRY_VERIFY(shell.findChild<ModalOverlay *>());
        shell.findChild<ModalOverlay *>()->finish(1);
        QTRY_VERIFY(!api.authenticated());
        QTRY_VERIFY(signInView->isVisible());
        QCOMPARE(shell.navigation().history().entries().size(), 1);
        QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(20, 20));
        // Lets queued events run first, so an overlay that opens with a delay would be caught by
        // the check for none.
        QCoreApplication::processEvents();
        QVERIFY(!shell.findChild<ModalOverlay *>());

        QTest::mouseClick(shell.findChild<QAbstractButton *>("dev-login-button"), Qt::LeftButton);
        QTRY_VERIFY(api.authenticated());
        QCOMPARE(shell.navigation().page(), AppPage::dashboard);
        // A new session starts with a fresh history, so Back can't lead to pages of the previous
        // one.
        QVERIFY(!shell.findChild<QAbstractButton *>("nav-back")->isEnabled());
        // The number in the page name has gone from 0 to 1: the dashboard was built anew, and the
        // favorites page of the first session is gone.
        QTRY_VERIFY(shell.findChild<QWidget *>("dashboard-1"));
        QVERIFY(!shell.findChild<QWidget *>("favorites-0"));

        // Waits for the api's store queue to finish before the engine and the api are torn down.
        // The queue is passed as a parameter, not captured, so the coroutine keeps its own copy.
        test::await(
            [](SharedResult<> queue) -> QCoro::Task<> { co_await queue; }(api.storeQueue()));
        // Ends the process and waits for it, as QProcess complains when destroyed while still
        // running.
        backend.kill();
        backend.waitForFinished();
    }
};

ORVEX_TEST_MAIN(DesktopShellTest)
#include "tst_desktop_shell.moc"
