/*
 * Runs the application root over a sample backend and raises the minimum client version while the
 * shell is open. The next request is refused, and from then on the root must show the update
 * screen in place of the shell. A small table checks the wording of the version line separately.
 */
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/app_root.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/update_required_screen.h"
#include "app/ui/styled_text.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;

// The application under the splash: the shell until the server refuses this client version.
class AppRootTest : public QObject {
    Q_OBJECT
private slots:
    void versionsLine_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << "0.2.0"
                               << "You have 0.1.1+4466; 0.2.0 or newer is required.";
        // With no minimum given, the second half of the sentence is left out.
        QTest::newRow("none named") << ""
                                    << "You have 0.1.1+4466.";
    }
    void versionsLine()
    {
        QFETCH(QString, minimum);
        QTEST(updateRequiredVersionsText(QStringLiteral("0.1.1+4466"), minimum), "expected");
    }

    void aRefusedVersionReplacesTheShellForGood()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        QTemporaryDir dir;
        UiPreferences preferences(dir.filePath("ui_preferences.json"));
        int settled = 0;
        AppRoot root(
            *session.api,
            [&](QWidget *parent) { return new DesktopShell(*session.api, preferences, parent); },
            [&] { ++settled; });
        QVERIFY(root.shell());
        // The callback may come from a later event loop turn, so the test waits for it before
        // raising the minimum.
        QTRY_COMPARE(settled, 1);

        sample::SampleAccounts::of(session.backend).setMinimumClientVersion("99.0");
        try {
            test::await(session.api->get(QStringLiteral("/api/v1/auth/me")));
            // QFAIL records the failure and returns, so it is reached only if the request
            // succeeds. The refusal itself arrives as an exception and is expected.
            QFAIL("the old client was served");
        } catch (const std::exception &) {
        }
        QVERIFY(!root.shell());
        auto *screen = root.findChild<UpdateRequiredScreen *>();
        QVERIFY(screen);
        QCOMPARE(root.findChild<StyledText *>("update-required-versions")->text(),
            QStringLiteral("You have %1; 99.0 or newer is required.")
                .arg(session.api->clientVersion()));
        // shell() is already null above, but the widget may outlive it until the event loop
        // deletes it, so this check waits.
        QTRY_VERIFY(!root.findChild<DesktopShell *>());
        // Swapping the screens must not report settling a second time.
        QCOMPARE(settled, 1);

        // It stays whatever the client says next.
        session.api->setUnreadNewsCount(3);
        // A further change in the client must neither bring the shell back nor stack a second
        // update screen.
        QCOMPARE(root.findChildren<UpdateRequiredScreen *>().size(), 1);
    }
};

ORVEX_TEST_MAIN(AppRootTest)
#include "tst_app_root.moc"
