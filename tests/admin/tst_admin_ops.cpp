/*
 * Runs the operations sections of the admin console: dashboard, audit log, spend, top tickers and
 * cache. ScriptedOps isolates the loading rules that AdminOpsLoad keeps, with answers from a
 * script and time that moves when the test advances it. The page tests build a section with
 * openSection over a sample session, act mostly through its controller, and check the widgets, the
 * controller's state and the requests that the sample backend received. Small tables cover the
 * texts and limits the pages use.
 */
#include "app/admin/audit/admin_audit_screen.h"
#include "app/admin/cache/admin_cache_screen.h"
#include "app/admin/console/admin_home_screen.h"
#include "app/admin/console/admin_ops_sections.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/admin/spend/admin_spend_screen.h"
#include "app/admin/tickers/admin_top_tickers_screen.h"
#include "app/core/api_failure.h"
#include "sample_backend/sample_backend.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <stdexcept>

using namespace orvex;
using namespace std::chrono_literals;
using orvex::test::DialogAnswers;

namespace {

// A fetch that answers `text` after `delay` on `clock`; "!" in front fails with the rest.
QCoro::Task<QString> opsAnswerAfter(Clock &clock, Millis delay, QString text)
{
    // `text` is passed by value because the coroutine goes on after its caller has returned;
    // `clock` is a reference and has to outlive the task.
    co_await clock.sleep(delay);
    if (text.startsWith(u'!'))
        throw std::runtime_error(text.mid(1).toStdString());
    co_return text;
}

// A section state whose answers come from a script, one per fetch.
struct ScriptedOps {
    // The clock and the script are declared before `load`, so they are destroyed after it and its
    // lambdas do not reach dead members. The lambdas hold `this`, so the object has to stay where
    // it was built.
    ManualClock clock;
    QList<std::pair<Millis, QString>> script;
    int fetches = 0;
    int changes = 0;
    QList<QString> reported;
    // Takes one script entry per fetch, so a test must supply as many as it causes; takeFirst may
    // not be called on an empty list. The second function decides whether a fresh answer equals
    // the shown one.
    AdminOpsLoad<QString> load {[this] {
                                    ++fetches;
                                    const auto [delay, text] = script.takeFirst();
                                    return opsAnswerAfter(clock, delay, text);
                                },
        [](const QString &shown, const QString &fresh) { return shown == fresh; }};

    ScriptedOps()
    {
        QObject::connect(&load, &AdminOpsController::changed, &load, [this] { ++changes; });
        load.onLoadFailure
            = [this](std::exception_ptr failure) { reported.append(failureText(failure)); };
    }
};

template<typename Screen>
Screen *openSection(test::AdminSampleSession &s, const char *id, QWidget *window)
{
    // Passes the session's API and clock to the page, which then hangs on the window. The window
    // outlives the session of a single test, so callers delete the page before they return.
    QWidget *page = buildAdminOpsSection(QString::fromLatin1(id), *s.api, s.clock, false);
    page->setParent(window);
    page->resize(window->size());
    page->show();
    return qobject_cast<Screen *>(page);
}

AdminDataTable *opsTable(QWidget *page, const char *key)
{
    return page->findChild<AdminDataTable *>(QString::fromLatin1(key));
}

} // namespace

class AdminOpsTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(1200, 800);
        _window.show();
    }

    // Two loud reloads: only the second lands, and loading holds until it does. A quiet reload
    // during a loud one asks nothing.
    void loudReloadsSupersede()
    {
        ScriptedOps ops;
        // The first answer takes longer than the second, so it comes in last. The quiet reload has
        // no entry in the script, and a third fetch would show up in the count.
        ops.script = {{20ms, QStringLiteral("first")}, {10ms, QStringLiteral("second")}};
        ops.load.reload();
        ops.load.reload();
        ops.load.reload(true);
        QCOMPARE(ops.fetches, 2);
        ops.clock.advance(10ms);
        QCOMPARE(ops.load.data(), QStringLiteral("second"));
        QVERIFY(!ops.load.loading());
        // At 20 ms the superseded first answer wakes up; it has to be dropped and must not replace
        // the newer one.
        ops.clock.advance(10ms);
        QCOMPARE(ops.load.data(), QStringLiteral("second"));
    }

    // An equal quiet answer rebuilds nothing, the same answer loudly does; a failure then an
    // answer shows the answer only; a quiet failure over data is reported and changes nothing.
    void quietAndLoud()
    {
        ScriptedOps ops;
        ops.script = {{1ms, QStringLiteral("a")}, {1ms, QStringLiteral("a")},
            {1ms, QStringLiteral("a")}, {1ms, QStringLiteral("!down")},
            {1ms, QStringLiteral("!gone")}, {1ms, QStringLiteral("b")}};
        ops.load.reload();
        ops.clock.advance(1ms);
        const int afterFirst = ops.changes;
        ops.load.reload(true);
        ops.clock.advance(1ms);
        QCOMPARE(ops.changes, afterFirst);
        ops.load.reload();
        ops.clock.advance(1ms);
        // The loud reload announces two changes although the answer is the same, while the quiet
        // one before it announced none.
        QCOMPARE(ops.changes, afterFirst + 2);
        ops.load.reload(true);
        ops.clock.advance(1ms);
        // The quiet failure reaches onLoadFailure but leaves error() unset, so the old data stays
        // on show. The loud failure after it does set error(), until the next answer clears it.
        QCOMPARE(ops.load.error(), std::nullopt);
        QCOMPARE(ops.load.data(), QStringLiteral("a"));
        ops.load.reload();
        ops.clock.advance(1ms);
        QCOMPARE(ops.load.error(), QStringLiteral("gone"));
        ops.load.reload();
        ops.clock.advance(1ms);
        QCOMPARE(ops.load.error(), std::nullopt);
        QCOMPARE(ops.load.data(), QStringLiteral("b"));
        QCOMPARE(ops.reported, (QList<QString> {QStringLiteral("down"), QStringLiteral("gone")}));
    }

    void unknownSection()
    {
        test::AdminSampleSession s;
        // An id that is no operations section gives a null page instead of some default.
        QCOMPARE(buildAdminOpsSection(QStringLiteral("users"), *s.api, s.clock, false), nullptr);
    }

    // A quiet refresh that fails with a 404 other than the gate's denial keeps the console and
    // the data; the gate's own denial closes it.
    void quietNotFoundKeepsConsole()
    {
        test::AdminSampleSession s;
        AdminHomeScreen console(
            *s.api, s.clock, [] {}, &_window);
        console.select(QStringLiteral("dashboard"));
        auto *dashboard = qobject_cast<AdminDashboardScreen *>(console.page());
        QTRY_VERIFY(dashboard->controller().data());
        // Status 404 is the same in both faults; the code and the sentence tell a missing user
        // from the gate's denial, and just the latter may close the console.
        s.backend.injectFault(QStringLiteral("/api/v1/admin/dashboard"),
            {.status = 404,
                .code = QStringLiteral("user_not_found"),
                .sentence = QStringLiteral("user_not_found")});
        QSignalSpy changed(&dashboard->controller(), &AdminOpsController::changed);
        dashboard->controller().reload(true);
        // The two requests are the first load and this refresh. The count can rise before the
        // answer is handled, so the short wait that follows lets an unwanted reaction happen
        // before its absence is checked.
        QTRY_VERIFY(s.backend.requestCount(QStringLiteral("/api/v1/admin/dashboard")) == 2);
        QTest::qWait(50);
        QVERIFY(!console.denied());
        QCOMPARE(changed.count(), 0);
        QVERIFY(dashboard->findChild<QWidget *>(QStringLiteral("admin-dashboard-body")));
        s.backend.clearFaults();
        s.backend.injectFault(QStringLiteral("/api/v1/admin/dashboard"),
            {.status = 404,
                .code = QStringLiteral("not_found"),
                .sentence = QStringLiteral("Not found")});
        dashboard->controller().reload(true);
        QTRY_VERIFY(console.denied());
    }

    void dashboardTexts_data()
    {
        QTest::addColumn<qint64>("uptime");
        QTest::addColumn<QString>("shown");
        // 86399 s is 23 h 59 min 59 s, and what is left over after whole hours is dropped; 90000 s
        // is 86400 + 3600.
        QTest::newRow("a second short of a day") << qint64(86399) << "0d 23h";
        QTest::newRow("a day and an hour") << qint64(90000) << "1d 1h";
    }
    void dashboardTexts()
    {
        QFETCH(qint64, uptime);
        QFETCH(QString, shown);
        QCOMPARE(adminUptime(uptime), shown);
        // A sample without any value: a dash in every tile.
        for (const auto &[name, value] : adminHostTileTexts(AdminHostLatest {}))
            QCOMPARE(value, QStringLiteral("—"));
        QCOMPARE(adminCardTableHeight(0), 230);
        QCOMPARE(adminCardTableHeight(10), 480);
        AdminAuditEntry entry;
        // The fields are filled from the weakest to the strongest: the email wins over the display
        // name, and that over the id.
        entry.actorUserId = QStringLiteral("u-1");
        QCOMPARE(adminActorName(entry), QStringLiteral("u-1"));
        entry.actorDisplayName = QStringLiteral("Ada");
        QCOMPARE(adminActorName(entry), QStringLiteral("Ada"));
        entry.actorEmail = QStringLiteral("ada@example.com");
        QCOMPARE(adminActorName(entry), QStringLiteral("ada@example.com"));
    }

    // The sample dashboard reads whole; without a host sample the card says the sampler has
    // not run.
    void dashboardPage()
    {
        test::AdminSampleSession s;
        auto *page = openSection<AdminDashboardScreen>(s, "dashboard", &_window);
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("admin-dashboard-body")));
        QCOMPARE(opsTable(page, "admin-dashboard-cache")->state().rowCount, 3);
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("admin-host-none")));
        std::unique_ptr<QWidget> none(adminHostLatestContent(std::nullopt));
        QCOMPARE(qobject_cast<StyledText *>(none.get())->text(),
            QStringLiteral("No host metrics yet. The sampler has not run."));
        delete page;
    }

    // Page 2 asks offset 100; 250 rows go back to page 1; page 0 and the current page ask nothing.
    void auditPaging()
    {
        test::AdminSampleSession s;
        auto *page = openSection<AdminAuditScreen>(s, "audit-log", &_window);
        AdminAuditController &audit = page->controller();
        QTRY_VERIFY(audit.data());
        // Page 3 at 100 rows starts at (3 - 1) * 100 = 200, the second request in the list.
        audit.goToPage(3);
        QTRY_VERIFY(!audit.loading());
        // A new page size shifts what each page holds, so paging restarts at offset 0. Page 1 is
        // therefore the current one below, and page 2 then starts at 250.
        audit.resize(250);
        QTRY_VERIFY(!audit.loading());
        audit.goToPage(0);
        audit.goToPage(1);
        audit.goToPage(2);
        QTRY_VERIFY(!audit.loading());
        QCOMPARE(s.queries("/api/v1/admin/dashboard/audit-log"),
            (QStringList {"limit=100&offset=0", "limit=100&offset=200", "limit=250&offset=0",
                "limit=250&offset=250"}));
        QVERIFY(page->findChild<StyledText *>(QStringLiteral("admin-page-subtitle"))
                    ->text()
                    .endsWith(QStringLiteral(" admin actions, newest first.")));
        delete page;
    }

    // Page 3 of 117 users reads 101–117 with no next page; a full page offers one that then
    // answers empty; opening A then B shows only B's rows.
    void spendPaging()
    {
        // Pages hold 50 users, so page 3 starts at 2 * 50 + 1 = 101, and 17 rows end at 117.
        QCOMPARE(adminSpendRangeText(3, 17), QStringLiteral("Users 101–117"));
        QCOMPARE(adminSpendRangeText(2, 0), QStringLiteral("No rows"));
        test::AdminSampleSession s;
        auto *page = openSection<AdminLlmSpendScreen>(s, "llm-spend", &_window);
        AdminSpendController &spend = page->controller();
        QTRY_VERIFY(spend.data());
        QCOMPARE(spend.rowCount(), 50);
        // A full page of 50 is taken as a sign that more may follow; a shorter one ends the
        // paging.
        QVERIFY(spend.hasNext());
        QVERIFY(!spend.hasPrevious());
        spend.goToPage(3);
        QTRY_VERIFY(!spend.loading());
        QCOMPARE(page->findChild<StyledText *>(QStringLiteral("llm-range"))->text(),
            QStringLiteral("Users 101–%1").arg(100 + spend.rowCount()));
        QCOMPARE(spend.hasNext(), spend.rowCount() == 50);
        const AdminTokenUser a = spend.data()->at(0);
        const AdminTokenUser b = spend.data()->at(1);
        s.backend.injectFault(QStringLiteral("/api/v1/admin/token-usage/") + a.userId,
            {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        // The answer for a is held back for 300 ms, so it is still under way when b is opened.
        // Waiting another 400 ms once b has loaded makes sure the late answer has had its chance
        // to disturb the selection.
        spend.open(a);
        spend.back();
        spend.open(b);
        QTRY_VERIFY(!spend.detailLoading());
        QTest::qWait(400);
        QCOMPARE(spend.selected()->userId, b.userId);
        QVERIFY(spend.breakdown() && !spend.breakdown()->isEmpty());
        spend.back();
        QVERIFY(!spend.selected());
        QCOMPARE(spend.page(), 3);
        delete page;
    }

    // Inputs are clamped and written back; the stacking follows the width.
    void topTickers()
    {
        // The arguments are the text, the upper limit and the fallback. A number is pulled into
        // the range from 1 to the limit, blanks around it are ignored, and text without a number
        // gives the fallback.
        QCOMPARE(adminClampedInput(QStringLiteral("0"), 365, 30), 1);
        QCOMPARE(adminClampedInput(QStringLiteral("1000"), 365, 30), 365);
        QCOMPARE(adminClampedInput(QStringLiteral(" 500 "), 200, 50), 200);
        QCOMPARE(adminClampedInput(QStringLiteral(""), 365, 7), 7);
        QCOMPARE(adminClampedInput(QStringLiteral("ten"), 365, 7), 7);
        test::AdminSampleSession s;
        auto *page = openSection<AdminTopTickersScreen>(s, "top-tickers", &_window);
        QTRY_VERIFY(page->controller().data());
        auto *window = page->findChild<QLineEdit *>(QStringLiteral("top-tickers-window"));
        window->setText(QStringLiteral("1000"));
        page->findChild<QAbstractButton *>(QStringLiteral("top-tickers-apply"))->click();
        // The value that is really asked for is written back into the field, so input and request
        // agree.
        QCOMPARE(window->text(), QStringLiteral("365"));
        QTRY_VERIFY(!page->controller().loading());
        QCOMPARE(s.queries("/api/v1/admin/dashboard/top-tickers").last(),
            QStringLiteral("window_days=365&limit=50"));
        // Side by side starts at a page width of 1004, which is 980 + 24; one pixel less still
        // stacks.
        page->resize(979 + 24, 700);
        QVERIFY(!page->sideBySide());
        page->resize(980 + 24, 700);
        QVERIFY(page->sideBySide());
        delete page;
    }

    // A blank prefix asks nothing; a declined confirmation changes nothing; while an action
    // runs everything that acts is disabled; a 404 takes the in-memory card away for good.
    void cacheActions()
    {
        test::AdminSampleSession s;
        auto *page = openSection<AdminCacheScreen>(s, "cache", &_window);
        AdminCacheController &cache = page->controller();
        QTRY_VERIFY(cache.data());
        cache.expirePrefix(QStringLiteral("   "), page);
        QCOMPARE(cache.notice(), QStringLiteral("Enter a value first."));
        QVERIFY(cache.noticeIsError());
        cache.clearMemory(QString(), page);
        QCOMPARE(cache.notice(), QStringLiteral("Enter a prefix first."));
        // Clears the earlier error, so the check after the declined dialog can tell that no new
        // notice was set.
        cache.dismissNotice();
        {
            // The block ends the life of these answers, so they do not reply to dialogs of the
            // next step.
            DialogAnswers answers(&_window, {false});
            cache.deleteAll(page);
            QTRY_COMPARE(answers.titles.size(), 1);
        }
        QVERIFY(!cache.notice());
        // Covers both earlier attempts: neither the blank prefix nor the declined dialog sent a
        // request to this path.
        QCOMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/cache/expire")), 0);

        // The delay keeps the action running long enough for the disabled buttons to be seen.
        s.backend.injectFault(QStringLiteral("/api/v1/admin/cache/expire"),
            {.kind = sample::Fault::Kind::Delay, .delayMs = 200});
        {
            // The type's confirmation, then "Confirm it is you".
            DialogAnswers answers(&_window, {true, true});
            cache.expireType(cache.data()->stats.first(), page);
            QTRY_VERIFY(cache.acting());
            for (const char *key : {"admin-refresh", "cache-expire-prefix", "cache-delete-expired",
                     "cache-delete-all", "cache-mem-clear", "cache-expire-quote"})
                QVERIFY2(!page->findChild<QAbstractButton *>(QLatin1String(key))->isEnabled(), key);
            QTRY_VERIFY(!cache.acting());
        }
        QVERIFY(cache.notice()->startsWith(QStringLiteral("Expired ")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("cache-notice")));
        s.backend.clearFaults();

        s.backend.injectFault(QStringLiteral("/api/v1/admin/cache/mem/clear"),
            {.status = 404,
                .code = QStringLiteral("not_found"),
                .sentence = QStringLiteral("Not found")});
        {
            DialogAnswers answers(&_window, {true});
            cache.clearMemory(QStringLiteral("quote:"), page);
            QTRY_VERIFY(!cache.memClearAvailable());
        }
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("cache-mem-card")));
        delete page;
    }

    void memClearNotice_data()
    {
        // A QVariant column can hold an invalid value, which stands for a result without a process
        // id.
        QTest::addColumn<QVariant>("pid");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("notice");
        QTest::newRow("pid") << QVariant(4242) << ""
                             << "Cleared 12 entries on process 4242.";
        QTest::newRow("no pid") << QVariant() << ""
                                << "Cleared 12 entries.";
        QTest::newRow("warning") << QVariant(7) << "Others keep theirs."
                                 << "Cleared 12 entries on process 7.\nOthers keep theirs.";
    }
    void memClearNotice()
    {
        QFETCH(QVariant, pid);
        QFETCH(QString, warning);
        QFETCH(QString, notice);
        AdminMemClearResult result;
        result.deleted = 12;
        if (pid.isValid())
            result.workerPid = pid.toLongLong();
        if (!warning.isEmpty())
            result.warning = warning;
        QCOMPARE(adminMemClearNotice(result), notice);
    }

    void cacheFailureMessages()
    {
        const auto said = [](const char *message, int status) {
            return adminCacheFailureMessage(
                std::make_exception_ptr(ApiFailure(QString::fromLatin1(message), status)));
        };
        // Known codes get a sentence of their own, a 404 is explained as an action the server does
        // not offer, and a message that is already a sentence passes through unchanged.
        QCOMPARE(said("missing_value", 400), QStringLiteral("Enter a value first."));
        QCOMPARE(said("invalid_mode", 400),
            QStringLiteral("The server did not recognise that cache action."));
        QCOMPARE(said("Not found", 404),
            QStringLiteral("This cache action is not available on this server."));
        QCOMPARE(said("Server busy.", 503), QStringLiteral("Server busy."));
    }
};

ORVEX_TEST_MAIN(AdminOpsTest)
#include "tst_admin_ops.moc"
