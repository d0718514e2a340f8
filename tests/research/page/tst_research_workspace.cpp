/*
 * Checks how the research screen arranges its history and detail panes at different widths, and
 * how the history's selection and compare picks drive the buttons around them. Widgets are found
 * by object name in a fresh fixture for each case, and the history controller is the shared source
 * that the toggle, title and compare buttons follow. The last slot saves pictures of the page in
 * both palettes; it fails only if a picture cannot be made or a wait runs out.
 */
#include "app/research/history/orvex_research_history_row.h"
#include "app/research/page/orvex_research_screen.h"
#include "app/research/page/orvex_research_workspace_view.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "tests/research/page/research_page_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>

using namespace orvex;

using orvex::test::ResearchPageFixture;

// The research screen's header and workspace: the breakpoint, the narrow history toggle, the
// compare actions and the detail pane, and pictures of both layouts.
class ResearchWorkspaceTest : public QObject {
    Q_OBJECT
private slots:
    void breakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The limit belongs to the wide layout: 860 is the smallest width that gets it, and one
        // pixel less gives the narrow one.
        QTest::newRow("860") << 860 << true;
        QTest::newRow("859") << 859 << false;
    }
    void breakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        ResearchPageFixture f({width, 700});
        f.show();
        // The fixture's row has no margins and no sidebar here, so the workspace gets the full
        // window width and the table's numbers test the breakpoint itself.
        QCOMPARE(f.part("orvex-research-workspace")->width(), width);
        // Only one layout exists at a time. The other one's widgets are absent, not hidden, so
        // looking them up gives null.
        QCOMPARE(f.part("orvex-research-workspace-wide") != nullptr, wide);
        QCOMPARE(f.part("orvex-research-workspace-narrow") != nullptr, !wide);
        QCOMPARE(f.part("orvex-research-narrow-toolbar") != nullptr, !wide);
        if (wide)
            QCOMPARE(f.part("orvex-research-history-pane-wide")->width(), 260);
        QVERIFY(f.part("orvex-research-detail-pane")->isVisible());
    }

    // Narrow: the history shows until a run is selected, then the toggle brings it back; a
    // selection in the history hides it again.
    void narrowHistoryToggle()
    {
        ResearchPageFixture f({700, 700});
        auto &history = f.history();
        f.show();
        auto *toggle = f.part<KitButton>("orvex-research-narrow-history-toggle");
        QTRY_VERIFY(history.selectedRunId().has_value());
        const int count = int(history.runs().size());
        QTRY_COMPARE(toggle->text(), QStringLiteral("History (%1)").arg(count));
        QVERIFY(toggle->isEnabled());
        QVERIFY(!f.part("orvex-research-history-pane-narrow")->isVisible());
        QCOMPARE(f.part<StyledText>("orvex-research-narrow-title")->text(),
            history.selectedRunSummary()->symbol);
        toggle->click();
        QVERIFY(f.part("orvex-research-history-pane-narrow")->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Hide history (%1)").arg(count));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Hide research history"));
        Q_EMIT f.window
            .findChild<OrvexResearchHistoryRow *>(
                QStringLiteral("orvex-research-history-row-") + history.runs().at(2).id)
            ->selectRequested();
        QTRY_COMPARE(history.selectedRunId(), std::optional(history.runs().at(2).id));
        QVERIFY(!f.part("orvex-research-history-pane-narrow")->isVisible());
        // An empty id clears the selection. With no run to show, the history comes back by itself
        // and the toggle is disabled, so the history cannot be hidden and leave the pane blank;
        // its label still counts the runs.
        test::await(history.selectRun(QString()));
        QVERIFY(f.part("orvex-research-history-pane-narrow")->isVisible());
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(toggle->text(), QStringLiteral("Hide history (%1)").arg(count));
    }

    void compareShowsWithExactlyTwoPicks_data()
    {
        QTest::addColumn<int>("picks");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("three keeps two") << 3 << true;
    }
    void compareShowsWithExactlyTwoPicks()
    {
        QFETCH(int, picks);
        QFETCH(bool, shown);
        ResearchPageFixture f({700, 700});
        f.show();
        QTRY_VERIFY(f.history().hasLoaded());
        // Picks start at row 3, so three picks take rows 3, 4 and 5 and the seeded history needs
        // at least six runs. The third pick must leave two ids in the list, which keeps the
        // compare buttons visible.
        for (int pick = 0; pick < picks; ++pick)
            f.history().toggleCompareRun(f.history().runs().at(pick + 3).id);
        QCOMPARE(f.part("orvex-research-header-compare-button")->isVisible(), shown);
        QCOMPARE(f.part("orvex-research-narrow-compare-button")->isVisible(), shown);
        if (!shown)
            return;
        f.part<QAbstractButton>("orvex-research-narrow-compare-button")->click();
        const QStringList picked = f.history().compareRunIds();
        QCOMPARE(f.state().comparePair(), std::optional(std::pair(picked[0], picked[1])));
    }

    void detailPaneShowsTheSelectedRun()
    {
        ResearchPageFixture f;
        f.show();
        f.page->setActive(true);
        QTRY_VERIFY(f.run().observation().has_value());
        QTRY_VERIFY(f.part("orvex-research-stage-progress"));
        QVERIFY(f.part("orvex-research-dossier")->isVisible());
        QVERIFY(f.part("orvex-research-run-actions"));
    }

    // Not a check: pictures of the page at both sizes in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-page")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Made before the fixtures of this pass and destroyed after them, so each page is
            // built, drawn and torn down under the same palette.
            const test::PictureDisplayMode palette(mode);
            // A failing QVERIFY returns from the lambda only, so the pictures after a failed one
            // are still attempted. Names carry the window size, as in "1-two-picks-1240x860-"
            // followed by the mode's name.
            const auto shoot = [&](ResearchPageFixture &f, const QString &name) {
                ResearchPageFixture::settle();
                QVERIFY(f.window.grab().save(QStringLiteral("%1%2-%3x%4-%5.png")
                                                 .arg(folder, name)
                                                 .arg(f.window.width())
                                                 .arg(f.window.height())
                                                 .arg(displayModeName(mode))));
            };
            {
                ResearchPageFixture f({1240, 860}, true, true);
                f.show();
                QTRY_VERIFY(f.run().observation().has_value());
                f.history().toggleCompareRun(f.history().runs().at(1).id);
                f.history().toggleCompareRun(f.history().runs().at(2).id);
                shoot(f, QStringLiteral("1-two-picks"));
            }
            {
                // The sidebar takes 184 of the 940, which leaves 756 for the page, below the
                // breakpoint of 860. The 1240 window leaves 1056 and stays wide.
                ResearchPageFixture f({940, 680}, true, true);
                f.show();
                QTRY_VERIFY(f.run().observation().has_value());
                shoot(f, QStringLiteral("2-narrow"));
                f.part<QAbstractButton>("orvex-research-narrow-history-toggle")->click();
                shoot(f, QStringLiteral("3-narrow-history"));
            }
            {
                ResearchPageFixture f({1240, 860}, false, true);
                f.show();
                shoot(f, QStringLiteral("4-without-ai"));
            }
        }
    }
};

ORVEX_TEST_MAIN(ResearchWorkspaceTest)

#include "tst_research_workspace.moc"
