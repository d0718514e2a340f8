/*
 * Tests how blog jobs are started, followed and shown in the admin pages, against a sample
 * backend. A start goes through a dialog and, if the server wants it, an identity confirmation;
 * the resulting job joins a job list, and a tracker reads its status until it settles. Time limits
 * and polling follow the session's clock, which tests advance by hand, while injected delays and
 * network answers take real time. Tests therefore move the clock first and then wait for the
 * effect to appear.
 */
#include "app/admin/blog/blog_admin_controller.h"
#include "app/admin/blog/blog_admin_screen.h"
#include "app/admin/blog/blog_job_tracker.h"
#include "app/admin/console/admin_home_screen.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "sample_backend/sample_accounts.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

#include "base/task_runner.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace orvex;
using orvex::sample::Fault;
using orvex::sample::SampleAccounts;
using orvex::test::await;
using orvex::test::DialogAnswers;

namespace {

// Requests are counted per route pattern, so reads of different job ids add up under this one key.
const QString kStatusRoute = QStringLiteral("/api/v1/admin/orvexblog/jobs/{id}/status");

// Declare it before the controllers, screens and trackers that use its api, clock and job list, so
// that they are destroyed first.
struct BlogSession : test::AdminSampleSession {
    BlogAdminJobList jobs;

    // Confirming the identity up front keeps later starts from asking for it, so tests prepare
    // answers for the start dialogs alone. A test about the confirmation itself needs the plain
    // AdminSampleSession.
    BlogSession() { await(endpoints::adminReauth(*api)); }

    // A tracker that may poll, already holding its first status.
    std::unique_ptr<BlogJobTracker> follow(qint64 jobId)
    {
        auto tracker = std::make_unique<BlogJobTracker>(*api, clock, jobId);
        // Set before refresh(), so that the first answer can already schedule the next read.
        tracker->timersAllowed = [] { return true; };
        tracker->refresh();
        // An error ends the wait too, because an unknown job never gets a status. A timeout only
        // warns; the tracker is returned regardless and describe() then says "none".
        if (!QTest::qWaitFor(
                [&tracker] { return tracker->status() || tracker->pollError(); }, 5000))
            qWarning("no status arrived");
        return tracker;
    }
};

// Puts a tracker's state into words for comparison, such as "pending polling" or "failed retryable
// polling". A failure without "retryable" is final. The middle part brings its own trailing space,
// so leaving it out does not double the gap.
QString describe(const BlogJobTracker &tracker)
{
    const std::optional<BlogJobStatus> &status = tracker.status();
    return QStringLiteral("%1 %2%3")
        .arg(status ? status->status() : QStringLiteral("none"))
        .arg(status && status->isFailed() && status->retryable() ? QStringLiteral("retryable ")
                                                                 : QString())
        .arg(tracker.polling() ? QStringLiteral("polling") : QStringLiteral("stopped"));
}

} // namespace

class BlogAdminTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(900, 700);
        _window.show();
    }

    // A second action confirmed while the first one runs does nothing.
    void busyAfterTheDialog()
    {
        BlogSession s;
        BlogAdminController page(*s.api, s.jobs);
        // The delay keeps the first start running while the second dialog is being answered.
        s.backend.injectFault(QStringLiteral("/api/v1/admin/orvexblog/generate"),
            {.kind = Fault::Kind::Delay, .delayMs = 300});
        DialogAnswers answers(&_window, {true, true});
        // Both starts are spawned, not awaited, because they have to overlap.
        spawn(&page, page.generateDaily(&_window, true), ignoreFailure);
        spawn(&page, page.generateDaily(&_window, false), ignoreFailure);
        // Two titles prove that the second start got through its dialog, so it is the check after
        // the dialog that stops it.
        QTRY_COMPARE(answers.titles.size(), 2);
        QTRY_VERIFY(!page.busy() && page.notice());
        QCOMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/orvexblog/generate")), 1);
        QCOMPARE(s.jobs.jobs().size(), 1);
        QCOMPARE(*page.notice(), QStringLiteral("Queued Daily article as job #17."));
        QCOMPARE(answers.messages.first(),
            QStringLiteral(
                "The worker writes the article, then the image, then the narration in the "
                "background (about $0.10). The digest goes to admin subscribers only."));
    }

    // A start the server wants confirmed asks "Confirm it is you" once and then starts the job;
    // declining starts nothing and leaves no notice.
    void startsAskForAFreshConfirmation_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }

    void startsAskForAFreshConfirmation()
    {
        QFETCH(bool, confirm);
        test::AdminSampleSession s;
        BlogAdminJobList jobs;
        BlogAdminController page(*s.api, jobs);
        DialogAnswers answers(&_window, {true, confirm});
        await(page.generateDaily(&_window, true));
        QCOMPARE(answers.titles,
            (QStringList {QStringLiteral("Generate a new OrvexBlog post?"),
                QStringLiteral("Confirm it is you")}));
        // A confirmed start is sent twice: once to be told that confirmation is needed, and again
        // after it. A declined one leaves just the first request.
        QCOMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/orvexblog/generate")),
            confirm ? 2 : 1);
        QCOMPARE(jobs.jobs().size(), confirm ? 1 : 0);
        QCOMPARE(page.notice().has_value(), confirm);
        QVERIFY(!page.busy());
    }

    void customBody()
    {
        BlogSession s;
        BlogAdminController page(*s.api, s.jobs);
        DialogAnswers answers(&_window, {true});
        // The values are positional and several share a type, so swapping two of them would still
        // compile; only the comparison of the sent body shows it.
        await(page.generateCustom(&_window,
            {QStringLiteral("Why did chips rally?"), QStringLiteral("ALPN, bluf"), QString(),
                QStringLiteral("long"), false, true, false, true}));
        const auto sent
            = s.backend.requestsTo(QStringLiteral("/api/v1/admin/orvexblog/generate-custom"));
        QCOMPARE(sent.size(), size_t(1));
        // Compared byte for byte: the tickers go out as typed, with their space and lower case,
        // and an empty title hint is sent as an empty string, not left out.
        QCOMPARE(sent.front().body,
            QByteArray(
                R"({"prompt":"Why did chips rally?","tickers":"ALPN, bluf","length":"long","title_hint":"","generate_image":false,"generate_audio":true,"send_digest":false,"skip_digest":true})"));
    }

    // The page reads its fields when a button is pressed; blank texts keep buttons off.
    void blankFields()
    {
        BlogSession s;
        OrvexBlogAdminScreen screen(*s.api, s.clock, s.jobs);
        // Widgets are found by object name, so renaming one in the screen makes the lookup here
        // return null.
        auto *slug = screen.findChild<QLineEdit *>(QStringLiteral("blog-admin-slug-field"));
        auto *unpublish
            = screen.findChild<KitButton *>(QStringLiteral("blog-admin-unpublish-button"));
        auto *custom = screen.findChild<KitButton *>(QStringLiteral("blog-admin-custom-button"));
        auto *preview = screen.findChild<QAbstractButton *>(
            QStringLiteral("blog-admin-preview-only-checkbox"));
        QTest::keyClicks(slug, QStringLiteral("   "));
        QVERIFY(!unpublish->isEnabled());
        // Typed after the three blanks already in the field, so leading blanks do not keep the
        // button off once there is real text.
        QTest::keyClicks(slug, QStringLiteral("fed-cut"));
        QVERIFY(unpublish->isEnabled());
        QVERIFY(!custom->isEnabled());
        QTest::keyClicks(
            screen.findChild<QPlainTextEdit *>(QStringLiteral("blog-admin-prompt-field")),
            QStringLiteral("  "));
        QVERIFY(!custom->isEnabled());
        // The preview option depends on the digest option and stays off until that one is ticked.
        QVERIFY(!preview->isEnabled());
        screen.findChild<QAbstractButton *>(QStringLiteral("blog-admin-send-digest-checkbox"))
            ->click();
        QVERIFY(preview->isEnabled());
    }

    void polling_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("daily") << "daily"
                               << QStringList {
                                      "pending polling", "running polling", "success stopped"};
        // A retryable failure does not settle the job: polling goes on and sees it run again.
        QTest::newRow("custom, retried by the worker")
            << "custom"
            << QStringList {"pending polling", "running polling", "failed retryable polling",
                   "running polling", "success stopped"};
        // The first two failures are retryable; the third is not, and only that one stops the
        // polling.
        QTest::newRow("narration, given up")
            << "audio"
            << QStringList {"pending polling", "running polling", "failed retryable polling",
                   "running polling", "failed retryable polling", "running polling",
                   "failed stopped"};
    }

    // Each answer schedules the next read 4 s later until the job settles.
    void polling()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, states);
        BlogSession s;
        // The jobs are started through the endpoints directly, without dialogs, which relies on
        // the confirmation made by BlogSession.
        const qint64 job = start == u"daily" ? await(endpoints::generateBlogArticle(*s.api, true))
            : start == u"custom"
            ? await(endpoints::generateCustomBlogArticle(*s.api, QStringLiteral("q"), QString(),
                QStringLiteral("short"), QString(), true, false, false, true))
            : await(endpoints::regenerateBlogAudio(*s.api, QStringLiteral("weekly")));
        const std::unique_ptr<BlogJobTracker> tracker = s.follow(job);
        // follow() has already read the first status, so the three states of the daily job need
        // two turns of the loop.
        QStringList seen {describe(*tracker)};
        // The size limit ends the loop even if a tracker never stops; the last entry then reads
        // "polling" and the comparison fails.
        while (tracker->polling() && seen.size() < states.size()) {
            // A copy, since status() is compared against it after the tracker has moved on.
            const std::optional<BlogJobStatus> before = tracker->status();
            s.clock.advance(BlogJobTracker::kPollInterval);
            // The sample moves a job on at every read, so each answer differs from the last.
            QTRY_VERIFY(tracker->status() != before);
            seen.append(describe(*tracker));
        }
        QCOMPARE(seen, states);
    }

    // A failed read shows under the card and keeps polling; the same status read again clears
    // it. A job the server does not know stops polling for good.
    void pollErrors()
    {
        BlogSession s;
        const qint64 job = await(endpoints::generateBlogArticle(*s.api, true));
        const std::unique_ptr<BlogJobTracker> tracker = s.follow(job);
        s.backend.injectFault(kStatusRoute, {.status = 503, .sentence = QStringLiteral("Busy.")});
        s.clock.advance(BlogJobTracker::kPollInterval);
        QTRY_COMPARE(tracker->pollError(), QStringLiteral("Busy."));
        QVERIFY(tracker->polling());
        // The last good status stays in place beside the error.
        QCOMPARE(tracker->status()->status(), QStringLiteral("pending"));
        // Cleared before the clock moves, or the next read would fail as well.
        s.backend.clearFaults();
        s.clock.advance(BlogJobTracker::kPollInterval);
        QTRY_VERIFY(!tracker->pollError());

        const std::unique_ptr<BlogJobTracker> unknown = s.follow(999);
        QCOMPARE(
            unknown->pollError(), QStringLiteral("Not found. Check the article slug or the job."));
        QVERIFY(unknown->gone() && !unknown->polling());
    }

    // A start that timed out and is started again reuses its key: the server starts one job.
    void retriedStartCountedOnce()
    {
        BlogSession s;
        BlogAdminController page(*s.api, s.jobs);
        // A minute of real delay keeps the answer away for the whole test, so the start can only
        // end by timing out on the session's clock.
        s.backend.injectFault(QStringLiteral("/api/v1/admin/orvexblog/generate"),
            {.kind = Fault::Kind::Delay, .delayMs = 60000});
        DialogAnswers answers(&_window, {true, true, true});
        spawn(&page, page.generateDaily(&_window, true), ignoreFailure);
        // The request must have reached the server before time moves; otherwise this would not be
        // a start the server already knows.
        QTRY_COMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/orvexblog/generate")), 1);
        s.clock.advance(Millis(121000));
        QTRY_VERIFY(!page.busy() && page.noticeIsError());
        s.backend.clearFaults();
        await(page.generateDaily(&_window, true));
        // Number 17 is also what a single start gets in busyAfterTheDialog, so the attempt that
        // timed out used up no second number.
        QCOMPARE(*page.notice(), QStringLiteral("Queued Daily article as job #17."));
        // Once a start has succeeded, the next one counts as new and gets its own job.
        await(page.generateDaily(&_window, true));
        QCOMPARE(*page.notice(), QStringLiteral("Queued Daily article as job #18."));
    }

    // Inside the console the probe runs once, when the page first shows.
    void oneProbe()
    {
        BlogSession s;
        AdminHomeScreen console(
            *s.api, s.clock, [] {}, &_window);
        console.show();
        QTRY_COMPARE(s.backend.requestCount(kStatusRoute), 1);
        console.hide();
        console.show();
        // A second probe needs time to show up; without this pause the count below would still be
        // 1 whether or not one was sent.
        QTest::qWait(50);
        QCOMPARE(s.backend.requestCount(kStatusRoute), 1);
        QVERIFY(!console.denied());
    }
};

ORVEX_TEST_MAIN(BlogAdminTest)
#include "tst_blog_admin.moc"
