/*
 * Renders the console's blog jobs, users, client flags, confirmation dialog and denied state into
 * PNG files, in the light and then the dark palette. Each pass starts a new sample session and
 * console, so jobs and filters from one palette don't reach the other. The test drives the screens
 * mainly through their controllers, waits where something has to load, and lets shoot() settle and
 * grab the window. The blog jobs are prepared against the backend first and then handed to the
 * console's job list.
 */
#include "app/admin/admin_reauth.h"
#include "app/admin/admin_scope.h"
#include "app/admin/blog/blog_admin_jobs.h"
#include "app/admin/console/admin_home_screen.h"
#include "app/admin/flags/admin_client_flags_screen.h"
#include "app/admin/users/admin_users_screen.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/display_mode.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "tests/admin/admin_session.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include "base/task_runner.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace orvex;
using orvex::test::await;

namespace {

// A window painted in the palette's canvas, as the shell's page area is.
class PictureWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), canvas()); }
};

// Runs the event loop for a fixed 300 ms so that layouts and paints finish, which a plain sleep
// would not allow. It checks no condition; whatever has to be loaded needs its own QTRY_VERIFY
// before this.
void settlePictures()
{
    QTest::qWait(300);
}

} // namespace

// Not a check: pictures of the console's sections against the sample backend in both palettes,
// for the eye.
class AdminPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("admin-console")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared first so that it is destroyed last, after the window and the session.
            const test::PictureDisplayMode palette(mode);
            test::AdminSampleSession s;
            await(endpoints::adminReauth(*s.api));
            PictureWindow window;
            window.resize(1240, 820);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *console = new AdminHomeScreen(*s.api, s.clock, [] {});
            layout->addWidget(console);
            window.show();
            const auto shoot = [&](const QString &name) {
                settlePictures();
                // A failed save leaves only the lambda, so the series goes on with the test
                // already marked as failed.
                QVERIFY(window.grab().save(
                    folder + name + u'-' + displayModeName(mode) + QStringLiteral(".png")));
            };

            // A running daily article and a narration the worker gave up on.
            const qint64 daily = await(endpoints::generateBlogArticle(*s.api, true));
            // One status read leaves the daily job running, while the six reads below take the
            // audio job as far as offering a retry.
            await(endpoints::blogJobStatus(*s.api, daily));
            const qint64 audio = await(
                endpoints::regenerateBlogAudio(*s.api, QStringLiteral("fed-rate-cut-analysis")));
            for (int read = 0; read < 6; ++read)
                await(endpoints::blogJobStatus(*s.api, audio));
            // prepend() puts the newest on top, so the daily article added second stands above the
            // narration.
            console->blogJobs().prepend({QStringLiteral("Audio for fed-rate-cut-analysis"), audio});
            console->blogJobs().prepend({QStringLiteral("Daily article"), daily});
            // The button's object name ends in the job id: for id 7 it would be
            // "blog-job-retry-7". Waiting for it shows that the list has read the job's failed
            // state.
            QTRY_VERIFY(
                console->findChild<QWidget *>(QStringLiteral("blog-job-retry-%1").arg(audio)));
            shoot(QStringLiteral("blog-jobs"));

            console->select(QStringLiteral("users"));
            auto *users = qobject_cast<AdminUsersScreen *>(console->page());
            QTRY_VERIFY(!users->controller().loading());
            // The text is set so that the picture shows it in the field; the search itself is
            // started directly on the controller, without relying on the field to report it.
            users->findChild<QLineEdit *>(QStringLiteral("admin-filter-search"))
                ->setText(QStringLiteral("lucia"));
            users->controller().search(QStringLiteral("lucia"));
            QTRY_VERIFY(!users->controller().loading());
            shoot(QStringLiteral("users-search"));

            // The detail gets no wait of its own, just the 300 ms inside shoot().
            users->controller().open(QStringLiteral("u-2003"));
            shoot(QStringLiteral("user-detail"));

            console->select(QStringLiteral("client-flags"));
            auto *flags = qobject_cast<AdminClientFlagsScreen *>(console->page());
            QTRY_VERIFY(!flags->controller().loading());
            shoot(QStringLiteral("flags"));
            flags->controller().select(QStringLiteral("legacy_charts"));
            shoot(QStringLiteral("flag-detail"));

            // The task is kept instead of awaited, because it finishes only once the dialog is
            // answered and the picture needs the dialog open.
            QCoro::Task<bool> asking
                = showAdminConfirm(&window, QStringLiteral("Confirm it is you"),
                    AdminReauth::kDefaultMessage, QStringLiteral("Confirm"), true);
            shoot(QStringLiteral("confirm-it-is-you"));
            // The answer has to come before the await, which would otherwise wait for a dialog
            // that nobody closes.
            window.findChild<ModalOverlay *>()->finish(0);
            await(std::move(asking));

            // A 404 built here is reported from the current page, without a request to the
            // backend. It comes last, when the sections have already been pictured.
            AdminScope::reportFrom(
                console->page(), std::make_exception_ptr(ApiFailure("Not found", 404)));
            shoot(QStringLiteral("denied"));
        }
    }
};

ORVEX_TEST_MAIN(AdminPicturesTest)
#include "tst_admin_pictures.moc"
