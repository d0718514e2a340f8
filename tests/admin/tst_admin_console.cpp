/*
 * Tests two parts of the admin console: running an action that may demand a fresh confirmation,
 * and the console screen with its sections and its refusal of accounts that are not admins. The
 * confirmation cases are table driven; a scripted action and a counter stand in for the backend,
 * while DialogAnswers clicks the real dialogs over a shared window. The console cases run against
 * a sample session.
 */
#include "app/admin/admin_reauth.h"
#include "app/admin/admin_scope.h"
#include "app/admin/blog/blog_admin_jobs.h"
#include "app/admin/console/admin_home_screen.h"
#include "app/admin/console/admin_rail_tab.h"
#include "app/core/api_failure.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <stdexcept>

using namespace orvex;
using orvex::test::await;
using orvex::test::DialogAnswers;

namespace {

// An action that asks for a fresh confirmation the first `demands` times it runs.
struct ScriptedAction {
    // With `demands` at 1, the first run throws and the second returns 42. `runs` counts both.
    int demands = 0;
    int runs = 0;

    QCoro::Task<int> run()
    {
        ++runs;
        // Because run is a coroutine, the exception is kept in the task and surfaces when the task
        // is awaited, not at the call.
        if (runs <= demands)
            throw AdminReauthRequired();
        co_return 42;
    }
};

// Stands in for a confirmation that succeeds, leaving only the count behind. The counter must
// outlive the task.
QCoro::Task<> countConfirmation(int *confirmations)
{
    ++*confirmations;
    co_return;
}

} // namespace

class AdminConsoleTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(900, 600);
        _window.show();
    }

    void runOutcome_data()
    {
        QTest::addColumn<int>("demands");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("pageGone");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<int>("runs");
        QTest::newRow("success without a dialog")
            << 0 << QList<bool>() << false << "value 42" << 0 << 0 << 1;
        QTest::newRow("dismissed")
            << 1 << QList<bool> {false} << false << "cancelled" << 1 << 0 << 1;
        QTest::newRow("confirmed, then success")
            << 1 << QList<bool> {true} << false << "value 42" << 1 << 1 << 2;
        // Two answers are supplied but one dialog is expected: a second demand straight after a
        // confirmation is reported as a failure instead of asking again.
        QTest::newRow("asked again after confirming")
            << 2 << QList<bool> {true, true} << false
            << "failure: Your confirmation did not take effect. Try again." << 1 << 1 << 2;
        // The action still runs once, but with its page deleted there is nothing to ask over, so
        // its demand ends as cancelled without a dialog.
        QTest::newRow("page gone") << 1 << QList<bool> {true} << true << "cancelled" << 0 << 0 << 1;
    }

    void runOutcome()
    {
        QFETCH(int, demands);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, pageGone);
        QFETCH(QString, outcome);
        QFETCH(int, dialogs);
        QFETCH(int, confirmations);
        QFETCH(int, runs);
        // Must exist before the await below, since its timer answers the dialog while the awaited
        // action waits for it.
        DialogAnswers dialog(&_window, answers);
        auto *page = new QWidget(&_window);
        // The pointer turns null when the page is deleted, which is how the "page gone" row is
        // told apart.
        QPointer<QWidget> context(page);
        if (pageGone)
            delete page;
        ScriptedAction action {demands};
        int confirmed = 0;
        const AdminReauth reauth {[&confirmed] { return countConfirmation(&confirmed); }};
        const AdminActionResult<int> result = await(
            AdminReauth::runOutcome<int>(reauth, context, [&action] { return action.run(); }));
        // The value is read last, only when the result is neither cancelled nor an error.
        const QString told = result.cancelled ? QStringLiteral("cancelled")
            : result.error ? QStringLiteral("failure: ") + adminFailureMessage(result.error)
                           : QStringLiteral("value %1").arg(*result.value);
        QCOMPARE(told, outcome);
        QCOMPARE(dialog.titles.size(), dialogs);
        if (dialogs) {
            QCOMPARE(dialog.titles.first(), QStringLiteral("Confirm it is you"));
            QCOMPARE(dialog.messages.first(), AdminReauth::kDefaultMessage);
        }
        QCOMPARE(confirmed, confirmations);
        QCOMPARE(action.runs, runs);
        // Does nothing in the "page gone" row, where the pointer is already null.
        delete context;
    }

    void failureMessage_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("gate") << std::make_exception_ptr(ApiFailure("Not found", 404))
                              << "This account is not an admin.";
        // The wording of a 404 makes no difference to the message shown, unlike in the denial
        // test, where it decides whether the console is refused.
        QTest::newRow("other 404") << std::make_exception_ptr(ApiFailure("whatever", 404))
                                   << "This account is not an admin.";
        QTest::newRow("server sentence")
            << std::make_exception_ptr(ApiFailure("Busy.", 503)) << "Busy.";
        QTest::newRow("not a backend failure")
            << std::make_exception_ptr(std::runtime_error("bad format")) << "bad format";
    }

    void failureMessage()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, text);
        QCOMPARE(adminFailureMessage(failure), text);
    }

    // Only the gate's own denial refuses the console, once however many pages report it.
    void denial()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        int denials = 0;
        AdminHomeScreen console(*session.api, clock, [&denials] { ++denials; });
        QWidget *page = console.page();
        // Neither the right status with another message nor another status refuses the console; it
        // takes a 404 saying "Not found".
        AdminScope::reportFrom(page, std::make_exception_ptr(ApiFailure("user_not_found", 404)));
        AdminScope::reportFrom(page, std::make_exception_ptr(ApiFailure("Forbidden", 403)));
        QVERIFY(!console.denied());
        for (int i = 0; i < 3; ++i)
            AdminScope::reportFrom(page, std::make_exception_ptr(ApiFailure("Not found", 404)));
        QVERIFY(console.denied());
        QCOMPARE(denials, 1);
        // The console itself is never shown here, so visibility is checked relative to it;
        // isVisible would be false.
        QVERIFY(
            console.findChild<QWidget *>(QStringLiteral("admin-denied"))->isVisibleTo(&console));
    }

    // The console opens on the blog; other sections start afresh, the blog jobs stay.
    void sections()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        AdminHomeScreen console(*session.api, clock, [] {});
        QCOMPARE(console.section(), QStringLiteral("orvexblog"));
        // The job is added to the console's own list, so it should outlast the blog page that
        // displays it.
        console.blogJobs().prepend({QStringLiteral("Daily article"), 17});
        QPointer<QWidget> blog = console.page();
        // Selecting the section already open must keep its page rather than rebuild it.
        console.select(QStringLiteral("orvexblog"));
        QCOMPARE(console.page(), blog);
        console.select(QStringLiteral("users"));
        QCOMPARE(console.page()->objectName(), QStringLiteral("admin-section-users"));
        // The blog page went with the switch; a fresh one comes back.
        QVERIFY(!blog);
        console.select(QStringLiteral("orvexblog"));
        QCOMPARE(console.blogJobs().jobs().size(), 1);
        // The new blog page has to draw the job from the kept list, as the page that was open when
        // it was added is gone.
        QVERIFY(console.findChild<QWidget *>(QStringLiteral("blog-job-17")));
        const auto *tab = console.findChild<AdminRailTab *>(QStringLiteral("admin-tab-orvexblog"));
        QVERIFY(tab && tab->isSelected());
    }
};

ORVEX_TEST_MAIN(AdminConsoleTest)
#include "tst_admin_console.moc"
