/*
 * Checks how the admin console handles client flags, from single rules up to whole controllers.
 * The table-driven tests pass a hand-made flag or a plain string to free functions and compare the
 * wording, the refusal or the request body that comes back. The later tests each build their own
 * AdminSampleSession, let a screen or controller load from it, and then wait or poll, because
 * answers arrive through the event loop. Confirmation dialogs are answered by a DialogAnswers set
 * up on the shared window before the action that opens them.
 */
#include "app/admin/flags/admin_client_flags_screen.h"
#include "app/admin/flags/admin_flag_detail_controller.h"
#include "app/admin/flags/admin_flags_controller.h"
#include "app/admin/flags/admin_flags_view.h"
#include "app/core/api_failure.h"
#include "app/ui/styled_text.h"
#include "sample_backend/sample_accounts.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using orvex::sample::SampleAccounts;
using orvex::test::await;
using orvex::test::DialogAnswers;

namespace {

AdminClientFlag flagWith(qint64 overrides, std::optional<QString> retireOn = std::nullopt)
{
    AdminClientFlag flag;
    flag.key = QStringLiteral("new_overview");
    flag.description = QStringLiteral("Old words");
    flag.owner = QStringLiteral("web");
    flag.status = QStringLiteral("active");
    flag.overrideCount = overrides;
    flag.targetRetireOn = std::move(retireOn);
    return flag;
}

} // namespace

class AdminFlagsTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(800, 600);
        _window.show();
    }

    void keysAndDates_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("keyRefused");
        QTest::addColumn<bool>("dateRefused");
        const QString longest = QStringLiteral("a") + QString(63, u'b');
        QTest::newRow("shortest") << "abc"
                                  << "" << false << false;
        QTest::newRow("two letters") << "ab"
                                     << "" << true << false;
        QTest::newRow("upper case") << "abC"
                                    << "" << true << false;
        QTest::newRow("digit first") << "1abc"
                                     << "" << true << false;
        // A pattern that ends in $ would also match just before a final line break, so this row
        // makes sure both checks cover the whole text.
        QTest::newRow("line break after") << "abc\n"
                                          << "2027-01-31\n"
                                          << true << true;
        // The date check looks at the shape: 2027-13-40 passes although no such day exists, while
        // 2027-1-31 below fails for its one-digit month. An empty date, as in the first row, is
        // accepted too.
        QTest::newRow("64 characters") << longest << "2027-13-40" << false << false;
        QTest::newRow("65 characters") << longest + "c"
                                       << "2027-1-31" << true << true;
    }

    void keysAndDates()
    {
        QFETCH(QString, key);
        QFETCH(QString, date);
        QFETCH(bool, keyRefused);
        QFETCH(bool, dateRefused);
        QCOMPARE(adminFlagKeyProblem(key).has_value(), keyRefused);
        QCOMPARE(adminFlagDateProblem(date).has_value(), dateRefused);
    }

    void saveBody_data()
    {
        QTest::addColumn<QString>("had");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("retireOn");
        QTest::addColumn<QString>("body");
        QTest::newRow("unchanged") << QStringLiteral("2027-01-31") << "Old words"
                                   << "2027-01-31"
                                   << "nothing";
        // Clearing a date has to send an explicit null, since fields that did not change are left
        // out of the body altogether.
        QTest::newRow("date emptied") << QStringLiteral("2027-01-31") << "Old words"
                                      << ""
                                      << R"({"target_retire_on":null})";
        // An empty `had` becomes nullopt in the test, and an empty input counts as no date as
        // well, so the two agree and there is nothing to save.
        QTest::newRow("no date to clear") << QString() << "Old words"
                                          << ""
                                          << "nothing";
        QTest::newRow("new words and date")
            << QString() << "New words"
            << "2027-02-01"
            << R"({"description":"New words","target_retire_on":"2027-02-01"})";
    }

    void saveBody()
    {
        QFETCH(QString, had);
        QFETCH(QString, description);
        QFETCH(QString, retireOn);
        QFETCH(QString, body);
        // The owner passed in equals the one from flagWith, so it must not turn up in any of the
        // expected bodies. With no difference at all the plan is empty, which the comparison
        // spells as "nothing".
        const auto plan
            = adminFlagSavePlan(flagWith(0, had.isEmpty() ? std::nullopt : std::optional(had)),
                description, QStringLiteral("web"), retireOn);
        QCOMPARE(plan ? QString::fromStdString(
                     boost::json::serialize(endpoints::adminClientFlagUpdateBody(*plan)))
                      : QStringLiteral("nothing"),
            body);
    }

    void wording_data()
    {
        QTest::addColumn<qint64>("overrides");
        QTest::addColumn<QString>("holders");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("none") << qint64(0) << "0 users have"
                              << "its 0 overrides are";
        QTest::newRow("one") << qint64(1) << "1 user has"
                             << "its override is";
        QTest::newRow("many") << qint64(7) << "7 users have"
                              << "its 7 overrides are";
    }

    void wording()
    {
        QFETCH(qint64, overrides);
        QFETCH(QString, holders);
        QFETCH(QString, deleted);
        QVERIFY(adminFlagDefaultDialog(flagWith(overrides), true)
                    .message.contains(holders + " an override"));
        QVERIFY(adminFlagRetireDialog(flagWith(overrides)).message.contains(deleted + " deleted"));
    }

    void overrideLines()
    {
        // The updater's id equals the viewer's id, which turns it into "by you"; the timestamp is
        // cut down to its day.
        const AdminClientFlagOverride mine {QStringLiteral("u-1"), QStringLiteral("a@x.org"),
            QStringLiteral("Ann"), true, QStringLiteral("u-9001"),
            QStringLiteral("2026-11-20T10:00:00Z")};
        QCOMPARE(adminOverrideDetail(mine, QStringLiteral("u-9001")),
            QStringLiteral("Ann · Updated 2026-11-20 · by you"));
        // Without an email and an update time the line loses both the name and the date. Another
        // admin's id is cut to its first eight characters, so u-2003-abcdef reads u-2003-a.
        const AdminClientFlagOverride theirs {QStringLiteral("u-1"), std::nullopt,
            QStringLiteral("Ann"), false, QStringLiteral("u-2003-abcdef"), std::nullopt};
        QCOMPARE(
            adminOverrideDetail(theirs, QStringLiteral("u-9001")), QStringLiteral("by u-2003-a"));
        QCOMPARE(adminOverrideCleared(QStringLiteral("Ann"), false, false),
            QStringLiteral("Ann had no override; they get the default (off)."));
    }

    // A retired flag shows no usage count; a deprecated one counts its references.
    void listCells()
    {
        test::AdminSampleSession s;
        AdminClientFlagsScreen screen(*s.api, s.clock);
        screen.resize(1200, 900);
        screen.show();
        QTRY_VERIFY(!screen.controller().loading());
        // Gives a text even when the label does not exist yet, so that QTRY_COMPARE can go on
        // polling instead of reading through a null pointer.
        const auto cell = [&screen](const QString &key) {
            auto *text = screen.findChild<StyledText *>(key);
            return text ? text->text() : QStringLiteral("not shown");
        };
        QTRY_COMPARE(cell(QStringLiteral("admin-flag-usages-legacy_charts")), QStringLiteral("3"));
        QCOMPARE(cell(QStringLiteral("admin-flag-usages-old_search")), QStringLiteral("0"));
        // Rows further down are built once they scroll into view.
        for (auto *area : screen.findChildren<QScrollArea *>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTRY_COMPARE(cell(QStringLiteral("admin-flag-usages-voice_v1")), QStringLiteral("—"));
        QCOMPARE(cell(QStringLiteral("admin-flag-usages-overview_v2")), QStringLiteral("—"));
        QCOMPARE(cell(QStringLiteral("admin-flag-overrides-earnings_digest")), QStringLiteral("5"));
    }

    // A new flag registers under re-confirmation; its key taken twice is refused in words.
    void create()
    {
        test::AdminSampleSession s;
        AdminFlagsController flags(*s.api);
        await(flags.reload());
        const qsizetype before = flags.flags().size();
        flags.startCreating();
        // No DialogAnswers exists yet: a two-letter key has to be refused, with the reason in
        // createError, before any confirmation is asked for.
        await(flags.create(&_window, {QStringLiteral("ab"), {}, {}, false, {}}));
        QCOMPARE(flags.createError(),
            QStringLiteral(
                "A flag key is lowercase snake_case, 3-64 characters, starting with a letter."));
        DialogAnswers yes(&_window, {true});
        // The blanks around the key are trimmed before it is registered, which is why plain
        // "fresh_flag" counts as taken further down.
        await(flags.create(
            &_window, {QStringLiteral(" fresh_flag "), QStringLiteral("d"), {}, true, {}}));
        // Success ends the creating state by the time the task is done, so the second attempt
        // calls startCreating again. The list may catch up later, hence the polling for one more
        // flag.
        QVERIFY(!flags.creating());
        QTRY_COMPARE(flags.flags().size(), before + 1);
        flags.startCreating();
        await(flags.create(&_window, {QStringLiteral("fresh_flag"), {}, {}, false, {}}));
        QCOMPARE(flags.createError(), QStringLiteral("A flag with this key already exists."));
    }

    // Overrides listed, set for a found user, then the flag retired and read-only.
    void detail()
    {
        test::AdminSampleSession s;
        AdminFlagsController flags(*s.api);
        await(flags.reload());
        // The detail controller is built from *flags.selectedFlag(), so the list must be loaded
        // and the flag selected first; otherwise there would be nothing to dereference.
        flags.select(QStringLiteral("compact_sidebar"));
        AdminFlagDetailController detail(flags, *flags.selectedFlag());
        detail.loadOverrides();
        QTRY_VERIFY(detail.existing().has_value());
        QCOMPARE(detail.existing()->size(), 1);

        // search has to report searching() before it returns, or the wait would end at once and
        // the results would still be empty.
        detail.search(QStringLiteral("lucia"));
        QTRY_VERIFY(!detail.searching());
        QVERIFY(!detail.results().isEmpty());
        const AdminUserRow user = detail.results().first();
        // Three yeses are queued up front for the dialogs of both setOverride and retire, so the
        // object has to outlive the two actions.
        DialogAnswers yes(&_window, {true, true, true});
        detail.setOverride(&_window, user.id, *user.email, true);
        QTRY_VERIFY(detail.notice().has_value());
        QCOMPARE(
            *detail.notice(), QStringLiteral("Turned compact_sidebar on for %1.").arg(*user.email));
        QTRY_COMPARE(detail.existing()->size(), 2);
        QCOMPARE(detail.flag().overrideCount, 2);

        await(detail.retire(&_window));
        QCOMPARE(detail.notice(), QStringLiteral("Retired compact_sidebar."));
        QVERIFY(!detail.flag().live());
        detail.search(QString());
        QVERIFY(detail.results().isEmpty());
    }
};

ORVEX_TEST_MAIN(AdminFlagsTest)
#include "tst_admin_flags.moc"
