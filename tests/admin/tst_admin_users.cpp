/*
 * Tests the admin user list and user detail controllers against a sample backend, together with
 * the helpers that turn a detail record into names, lines and actions. Tests that talk to the
 * backend build their own session, so the requests they count are theirs alone. The controllers
 * answer asynchronously: a test starts a load, waits for the state it needs and only then reads
 * it. Dialogs raised by an action get their answers from a list prepared before the action starts,
 * with one shared window as their parent.
 */
#include "app/admin/admin_user_detail.h"
#include "app/admin/users/admin_user_detail_controller.h"
#include "app/admin/users/admin_user_detail_view.h"
#include "app/admin/users/admin_users_controller.h"
#include "app/core/api_failure.h"
#include "sample_backend/sample_accounts.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/models/json_fixture.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using orvex::sample::SampleAccounts;
using orvex::test::await;
using orvex::test::DialogAnswers;
using orvex::test::jsonObject;

namespace {

// Runs the event loop until the condition holds, for at most 5 seconds. A timeout marks the test
// as failed but returns only from this helper, so the caller's next lines still run.
void settleUsers(const std::function<bool()> &done)
{
    QTRY_VERIFY_WITH_TIMEOUT(done(), 5000);
}

} // namespace

class AdminUsersTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(800, 600);
        _window.show();
    }

    // Searching goes back to page 1; a new page size asks from the start; closing a user's
    // detail reloads the same page with the same search.
    void paging()
    {
        // Every load is waited for before the next step, so requests never overlap and their
        // recorded order is fixed.
        test::AdminSampleSession s;
        AdminUsersController users(*s.api);
        users.load();
        settleUsers([&] { return !users.loading(); });
        QCOMPARE(users.total(), 240);
        QCOMPARE(users.rows().size(), 25);
        // Page 3 at 25 rows starts at offset (3 - 1) * 25 = 50.
        users.goToPage(3);
        settleUsers([&] { return !users.loading(); });
        users.choosePageSize(100);
        settleUsers([&] { return !users.loading(); });
        // Moves off the first page again, to offset 100, so that the search below has a page to
        // reset.
        users.goToPage(2);
        settleUsers([&] { return !users.loading(); });
        users.search(QStringLiteral("lucia"));
        settleUsers([&] { return !users.loading(); });
        // Opening a user adds nothing to the list queries; closing the detail does, which is why
        // the lucia query stands twice in the expected list.
        users.open(users.rows().first().id);
        users.closeDetail();
        settleUsers([&] { return !users.loading(); });
        // An empty search drops the q parameter instead of sending it blank, and the page size of
        // 100 is kept.
        users.search(QString());
        settleUsers([&] { return !users.loading(); });
        // The whole list is compared, so an extra or repeated request fails the test just as a
        // wrong offset does.
        QCOMPARE(s.queries("/api/v1/admin/dashboard/users"),
            (QStringList {"limit=25&offset=0", "limit=25&offset=50", "limit=100&offset=0",
                "limit=100&offset=100", "q=lucia&limit=100&offset=0", "q=lucia&limit=100&offset=0",
                "limit=100&offset=0"}));
    }

    void selfAcrossCase()
    {
        test::AdminSampleSession s;
        // The signed-in admin is u-9001, as selfChangeRefused shows; the capital letter must not
        // hide the match.
        QVERIFY(isSelfAccount(*s.api, QStringLiteral("U-9001")));
        QVERIFY(!isSelfAccount(*s.api, QStringLiteral("u-1001")));
        QVERIFY(!isSelfAccount(*s.api, QString()));
    }

    void detailRecord()
    {
        // Preferences come as an array where an object is expected and everything else is absent.
        // Parsing still yields a record, with empty texts and unset fields.
        const AdminUserDetail bare
            = AdminUserDetail::fromJson(jsonObject(R"({"preferences":[1]})"));
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.who(), QString());
        QVERIFY(!bare.email && !bare.isAdmin && !bare.disabledAt);
        QCOMPARE(bare.maskedKeysLine(), QString());

        // Mixes usable and wrongly typed values: the number 3 among the keys and the bare "x"
        // among the favorites are dropped, while their neighbours are kept.
        const AdminUserDetail full = AdminUserDetail::fromJson(jsonObject(R"({
            "target_user":{"id":"u-7","email":"","is_admin":"true"},
            "preferences":{"rows":12,"dark":true,"name":"x"},
            "hidden_keys":["a",3,"b","c"],
            "favorites":[{"symbol":"ALPN"},"x"],
            "recent_views":[{"symbol":"BLUF","view_count":4.9}]})"));
        // An empty email does not count as a name, so who() falls back to the id.
        QCOMPARE(full.who(), QStringLiteral("u-7"));
        // Only a JSON boolean grants the admin flag; the string "true" does not.
        QVERIFY(!full.isAdmin);
        // Numbers and booleans become text, and the pairs keep the order of the document, not an
        // alphabetical one.
        QCOMPARE(full.preferences,
            (QList<QPair<QString, QString>> {{"rows", "12"}, {"dark", "true"}, {"name", "x"}}));
        QCOMPARE(full.maskedKeysLine(),
            QStringLiteral("3 keys are masked (secrets or oversized values): a, b, c"));
        QCOMPARE(full.favorites.size(), 1);
        // A view count of 4.9 is cut to 4, not rounded to 5, and a missing time shows as a dash.
        QCOMPARE(
            adminRecentViewText(full.recentViews.first()), QStringLiteral("4 views, last — UTC"));
        // The tests below pick actions by position: last() is the disabling one here, first() the
        // admin toggle.
        QCOMPARE(adminUserActions(full).last().message,
            QStringLiteral("Disable u-7? They will be blocked from signing in."));
    }

    void actionMessage_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("text");
        // This row and the next share status 409, so the text decides: the marker is replaced by a
        // full sentence, while other text passes through unchanged.
        QTest::newRow("self, marked")
            << std::make_exception_ptr(ApiFailure("cannot_modify_self", 409))
            << "You cannot change your own admin or disabled state. Ask "
               "another admin to do it.";
        QTest::newRow("conflict without the marker") << std::make_exception_ptr(
            ApiFailure("Changed meanwhile.", 409)) << "Changed meanwhile.";
        QTest::newRow("gone") << std::make_exception_ptr(ApiFailure("user_not_found", 404))
                              << "This user no longer exists.";
    }

    void actionMessage()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, text);
        QCOMPARE(adminUserActionMessage(failure), text);
    }

    // Cancelling sends nothing; confirming asks "Confirm it is you" on a fresh session, then
    // disables and reloads.
    void disable()
    {
        test::AdminSampleSession s;
        AdminUserDetailController user(*s.api, QStringLiteral("u-2004"));
        user.load();
        // The actions are built from the loaded record, so it has to be there before
        // adminUserActions() is called.
        settleUsers([&] { return user.detail().has_value(); });
        const AdminUserAction disable = adminUserActions(*user.detail()).last();
        {
            // The inner scope retires the refusing answers before the accepting ones are set up on
            // the same window.
            DialogAnswers no(&_window, {false});
            await(user.perform(&_window, disable));
        }
        QCOMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/users/{id}/disable")), 0);
        DialogAnswers yes(&_window, {true, true});
        await(user.perform(&_window, disable));
        QCOMPARE(yes.titles, (QStringList {"Disable user", "Confirm it is you"}));
        QCOMPARE(user.notice(), QStringLiteral("Disabled %1.").arg(user.detail()->who()));
        // The record shown when perform() ends may still be the old one; disabledAt arrives with
        // the reload.
        settleUsers([&] { return user.detail()->disabledAt.has_value(); });
    }

    // The server keeps self-protection; the view shows its answer.
    void selfChangeRefused()
    {
        test::AdminSampleSession s;
        AdminUserDetailController self(*s.api, QStringLiteral("u-9001"));
        self.load();
        settleUsers([&] { return self.detail().has_value(); });
        // The controller knows this is the own account, yet the action is still sent and refused
        // by the server.
        QVERIFY(self.isSelf());
        DialogAnswers yes(&_window, {true, true});
        await(self.perform(&_window, adminUserActions(*self.detail()).first()));
        QCOMPARE(self.actionError(),
            QStringLiteral("You cannot change your own admin or disabled state. Ask another admin "
                           "to do it."));
    }

    // A confirmation is taken only from a recent sign-in; the server's sentence is shown.
    void staleSignInRefused()
    {
        test::AdminSampleSession s;
        SampleAccounts::of(s.backend).backdateSignIns(11 * 60);
        AdminUserDetailController user(*s.api, QStringLiteral("u-2004"));
        user.load();
        settleUsers([&] { return user.detail().has_value(); });
        DialogAnswers yes(&_window, {true, true});
        await(user.perform(&_window, adminUserActions(*user.detail()).first()));
        QVERIFY(user.actionError()->startsWith(QStringLiteral("Sign in again")));
        // One request only: after the refused confirmation the toggle is not sent again.
        QCOMPARE(
            s.backend.requestCount(QStringLiteral("/api/v1/admin/users/{id}/toggle-admin")), 1);
    }

    void aiSwitch()
    {
        test::AdminSampleSession s;
        AdminUserDetailController user(*s.api, QStringLiteral("u-2000"));
        user.load();
        settleUsers([&] { return user.detail().has_value(); });
        QVERIFY(user.detail()->llmFeaturesEnabled);
        DialogAnswers yes(&_window, {true});
        await(user.setLlm(&_window, false));
        QVERIFY(!user.detail()->llmFeaturesEnabled);
        QVERIFY(!user.llmError());
        // Still the one read from load(): the switch changes the record in place, without fetching
        // it again.
        QCOMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/dashboard/users/{id}")), 1);

        // With the route failing, the switch has to stay off and the server's sentence has to land
        // in llmError().
        s.backend.injectFault(QStringLiteral("/api/v1/admin/users/{id}/llm-enabled"),
            {.status = 500, .sentence = QStringLiteral("The switch is stuck.")});
        await(user.setLlm(&_window, true));
        QVERIFY(!user.detail()->llmFeaturesEnabled);
        QCOMPARE(user.llmError(), QStringLiteral("The switch is stuck."));
    }
};

ORVEX_TEST_MAIN(AdminUsersTest)
#include "tst_admin_users.moc"
