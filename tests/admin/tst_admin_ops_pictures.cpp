/*
 * Renders the console's sections into PNG files, once in the light palette and once in the dark
 * one. Each pass builds its own palette guard, sample session, window and console, then goes
 * through the sections in one fixed order on that single console. A section is selected, its page
 * is cast to the screen type or searched by object name, the test waits for its data, and shoot()
 * grabs the whole window. Steps that change shared state, such as moving the session's clock,
 * carry over to the sections after them in the same pass.
 */
#include "app/admin/audit/admin_audit_screen.h"
#include "app/admin/cache/admin_cache_screen.h"
#include "app/admin/console/admin_home_screen.h"
#include "app/admin/host/admin_host_screen.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/prompt_gaps/prompt_gaps_screen.h"
#include "app/admin/spend/admin_spend_screen.h"
#include "app/admin/tickers/admin_top_tickers_screen.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/display_mode.h"
#include "app/ui/palette.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace orvex;
using orvex::test::await;

namespace {

// The shell's page area: the palette's canvas behind the console.
class OpsPictureWindow : public QWidget {
protected:
    // Fills the widget before its children paint, so wherever the console paints no background of
    // its own the grab shows the palette's colour.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), canvas()); }
};

} // namespace

// Not a check: pictures of the console's operations sections and prompt gaps against the sample
// backend in both palettes, for the eye.
class AdminOpsPicturesTest : public QObject {
    Q_OBJECT

private slots:
    // One slot takes the full series, so a QVERIFY or QTRY_VERIFY that fails directly in it ends
    // the run and leaves the later pictures untaken.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("admin-ops")) + u'/';
        // mkpath() also succeeds when the folder already exists, so repeated runs write into the
        // same place.
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Locals are destroyed in reverse order: the window with its console goes first, then
            // the session whose api and clock the console was given, and the palette last.
            const test::PictureDisplayMode palette(mode);
            test::AdminSampleSession s;
            // Finished before the console is built, so the requests its sections send come after
            // the re-authentication.
            await(endpoints::adminReauth(*s.api));
            OpsPictureWindow window;
            window.resize(1240, 820);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The last callback answers with an empty optional, meaning no path was chosen.
            auto *console = new AdminHomeScreen(
                *s.api, s.clock, [] {}, nullptr,
                [](const QString &, const QString &) { return std::optional<QString>(); });
            layout->addWidget(console);
            window.show();
            const auto shoot = [&](const QString &name) {
                // qWait() keeps the event loop running, so pending layouts and paints happen
                // before the grab.
                QTest::qWait(300);
                // QVERIFY returns from this lambda, not from pictures(): a failed save marks the
                // test as failed, yet the remaining pictures are still taken.
                QVERIFY(window.grab().save(
                    folder + name + u'-' + displayModeName(mode) + QStringLiteral(".png")));
            };

            // page() is read after select(), because it gives the page of the section now shown.
            console->select(QStringLiteral("prompt-gaps"));
            auto *gaps = qobject_cast<AdminPromptGapsScreen *>(console->page());
            QTRY_VERIFY(gaps->controller().data());
            gaps->controller().changeFilters(std::nullopt, 90, QStringLiteral("all"));
            // data() was already set before the filters changed, so the end of the reload is read
            // from loading().
            QTRY_VERIFY(!gaps->controller().loading());
            shoot(QStringLiteral("prompt-gaps"));
            // The signal is emitted directly in place of a mouse click; rows count from 0, so this
            // opens the second request.
            Q_EMIT gaps->findChild<AdminDataTable *>(QStringLiteral("gaps-requests"))
                ->rowClicked(1);
            shoot(QStringLiteral("prompt-gap-request"));
            // Ends the request dialog, which would otherwise stay over the sections that follow.
            window.findChild<ModalOverlay *>()->finish(0);

            console->select(QStringLiteral("dashboard"));
            QTRY_VERIFY(
                console->page()->findChild<QWidget *>(QStringLiteral("admin-dashboard-body")));
            shoot(QStringLiteral("dashboard"));

            console->select(QStringLiteral("cache"));
            auto *cache = qobject_cast<AdminCacheScreen *>(console->page());
            QTRY_VERIFY(cache->controller().data());
            {
                // Must exist before expireType() asks for its confirmation, and lives until the
                // notice has arrived.
                test::DialogAnswers answers(&window, {true});
                cache->controller().expireType(cache->controller().data()->stats.first(), cache);
                QTRY_VERIFY(cache->controller().notice());
            }
            shoot(QStringLiteral("cache-notice"));

            // Twenty minutes ahead of real time makes the host metrics old enough for the stale
            // badge. The clock stays there until the pass ends; the next pass starts with a new
            // session.
            s.clock.setNow(QDateTime::currentDateTimeUtc().addSecs(20 * 60));
            console->select(QStringLiteral("host-metrics"));
            QTRY_VERIFY(console->page()->findChild<QWidget *>(QStringLiteral("host-stale-badge")));
            shoot(QStringLiteral("host-metrics-stale"));

            console->select(QStringLiteral("audit-log"));
            auto *audit = qobject_cast<AdminAuditScreen *>(console->page());
            QTRY_VERIFY(audit->controller().data());
            shoot(QStringLiteral("audit-100"));

            console->select(QStringLiteral("llm-spend"));
            auto *spend = qobject_cast<AdminLlmSpendScreen *>(console->page());
            QTRY_VERIFY(spend->controller().data());
            shoot(QStringLiteral("llm-spend"));
            // Opens the third entry, so the sample data needs at least three; the detail has a
            // loading flag apart from the list's.
            spend->controller().open(spend->controller().data()->at(2));
            QTRY_VERIFY(!spend->controller().detailLoading());
            shoot(QStringLiteral("llm-spend-user"));

            console->select(QStringLiteral("top-tickers"));
            auto *tickers = qobject_cast<AdminTopTickersScreen *>(console->page());
            QTRY_VERIFY(tickers->controller().data());
            shoot(QStringLiteral("top-tickers"));
        }
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is declared in this .cpp.
ORVEX_TEST_MAIN(AdminOpsPicturesTest)
#include "tst_admin_ops_pictures.moc"
