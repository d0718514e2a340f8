/*
 * Drives the strategy lab page through one session, from a refused prompt to a report with its
 * trading plan, and saves five PNGs per palette along the way. A click starts a step,
 * fixture.advance moves the sample lab's time on, and a wait for a named child widget tells when
 * the page has caught up. The order matters, because a step often clicks a button that the step
 * before it brought up. Nothing compares the pictures, but the test fails if an awaited widget
 * does not appear.
 */
#include "app/strategylab/page/strategy_lab_plan_panel.h"
#include "app/strategylab/page/strategy_lab_screen.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "tests/strategylab/strategy_lab_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QScrollArea>

using namespace orvex;

namespace {

// Finds the button by its object name and waits until it is enabled, since click() on a disabled
// button does nothing and the next wait would then time out.
void pictureClick(QWidget &root, const char *key)
{
    auto *button = root.findChild<KitButton *>(QString::fromLatin1(key));
    QVERIFY2(button, key);
    QTRY_VERIFY(button->isEnabled());
    button->click();
}

} // namespace

class StrategyLabPicturesTest : public QObject {
    Q_OBJECT
private slots:
    // Not a check: the page at 1240 × 860 and the whole report, in both palettes, for the eye.
    void picturesInBothPalettes()
    {
        const QString folder = test::outputPath(QStringLiteral("strategy-lab")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared before the fixtures because they borrow its preferences and display, and so
            // it is destroyed after them.
            test::PictureDisplayMode palette(mode);
            test::StrategyLabFixture fixture;
            test::PageContextFixture services(*fixture.api, palette.preferences);
            DisplayModeHost host(palette.display, nullptr);
            auto *screen = new StrategyLabScreen(services.context, {});
            host.setContent(screen);
            host.resize(1240, 860);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            screen->setActive(true);
            // Both palettes write to one folder, so the mode's name in the suffix keeps the second
            // pass from overwriting the first.
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            const auto save = [&](QWidget &widget, const QString &name) {
                // Layouts settle over a few passes of the event loop, as on screen.
                QTest::qWait(100);
                QVERIFY(widget.grab().save(folder + name + suffix));
            };

            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-recent-runs")));
            // The sample lab refuses this prompt and offers a closest supported strategy, which
            // the next step runs.
            screen->controller().setPrompt(QStringLiteral("Sell covered call options every week"));
            pictureClick(*screen, "strategy-lab-compile");
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-refusal")));
            save(host, QStringLiteral("refusal"));

            pictureClick(*screen, "strategy-lab-run-closest");
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-compiled")));
            save(host, QStringLiteral("confirmation"));

            pictureClick(*screen, "strategy-lab-confirm");
            QTRY_VERIFY(screen->runView());
            // The clock moves once the poller is armed, so that a poll is there to fall due.
            QTRY_VERIFY(screen->runView()->controller().poller().armed());
            fixture.advance(12);
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-run-progress")));
            save(host, QStringLiteral("running"));

            // Opens a seeded run that has already succeeded instead of waiting for the new one to
            // finish.
            screen->controller().openRun(QStringLiteral("sl-seed-succeeded"));
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-report")));
            pictureClick(*screen, "strategy-lab-plan-generate");
            QTRY_VERIFY(
                screen->findChild<QWidget *>(QStringLiteral("strategy-lab-plan-generating")));
            fixture.advance(6);
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("strategy-lab-plan-failed")));
            save(host, QStringLiteral("report-top"));
            pictureClick(*screen, "strategy-lab-plan-retry");
            QTRY_VERIFY(
                screen->findChild<QWidget *>(QStringLiteral("strategy-lab-plan-generating")));
            fixture.advance(6);
            QTRY_VERIFY(
                screen->findChild<QWidget *>(QStringLiteral("strategy-lab-plan-succeeded")));
            auto *scroll = screen->findChildren<QScrollArea *>().first();
            QWidget *column = scroll->widget();
            // Grows the scrolled column to its full size, so the grab holds the whole report and
            // not just the part that fits the window.
            column->adjustSize();
            save(*column, QStringLiteral("report-whole"));
        }
    }
};

ORVEX_TEST_MAIN(StrategyLabPicturesTest)
#include "tst_strategy_lab_pictures.moc"
