/*
 * Checks the palette's "#" rows and the Panels commands behind them against the sample backend's
 * workspace. The row tests open the palette, type "#" and a query, and wait until the workspace
 * has a state, since there are no panels to list before that. The command tests skip the typing
 * and call GlobalPalette directly, so they can archive a panel, keep a command running or sign out
 * between two steps.
 */
#include "app/panels/panels_workspace_controller.h"
#include "app/shell/global_palette.h"
#include "app/shell/page_table.h"
#include "app/ui/display_mode.h"
#include "sample_backend/panels_workspace.h"
#include "tests/palette/palette_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>

using namespace orvex;
using test::PaletteFixture;

namespace {

// The palette opened on "#" plus `query`, once the panels it started loading are in; none when
// they never come.
CommandPaletteDialog *panelRowsFor(PaletteFixture &f, const QString &query)
{
    CommandPaletteDialog *dialog = f.open();
    QTest::keyClicks(dialog->field(), "#" + query);
    // Polls for up to five seconds while events keep running. The text is typed before the panels
    // arrive, so the rows must also refresh when the load ends.
    const bool loaded
        = QTest::qWaitFor([&f] { return f.shell->panelsWorkspace().state() != nullptr; }, 5000);
    // Callers check the result with QVERIFY before using it, so a load that never ends fails there
    // and not in a null access.
    return loaded ? dialog : nullptr;
}

QStringList rowTitles(const CommandPaletteDialog &dialog)
{
    QStringList titles;
    for (const PaletteResult &row : dialog.model().results())
        titles << row.title;
    return titles;
}

} // namespace

// The palette's "#" rows: the account's panels, filtered by their titles, each selecting its
// panel on the Panels page.
class PalettePanelRowsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsListThePanels_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        const QString compare = "Compare ALPN vs BLUF vs CDRW vs DLTA";
        QTest::newRow("all but the archived")
            << "" << QStringList {"Quality compounders", compare, "Thesis: ALPN", "EMBR research"};
        // The query is lower case and the titles are not; the two matches keep the order of the
        // panels.
        QTest::newRow("by title, in any case") << "alpn" << QStringList {compare, "Thesis: ALPN"};
        // The query fits only an archived panel's title, so the list is empty rather than showing
        // that panel.
        QTest::newRow("an archived title") << "old" << QStringList {};
    }
    void rowsListThePanels()
    {
        QFETCH(QString, query);
        PaletteFixture f;
        CommandPaletteDialog *dialog = panelRowsFor(f, query);
        QVERIFY(dialog);
        QTEST(rowTitles(*dialog), "titles");
        // The details of a row are checked once, on the unfiltered list, where row 2 and tab 2 are
        // the same panel.
        if (query.isEmpty()) {
            const PanelStateRef state = f.shell->panelsWorkspace().state();
            const PaletteResult &thesis = dialog->model().results().at(2);
            QCOMPARE(thesis.id, "panel-" + state->tabs().at(2)->id());
            // The number counts from one, so the tab at index 2 is Panel 3.
            QCOMPARE(*thesis.subtitle, "5 widgets · Panel 3");
        }
    }

    void choosingARowSelectsItsPanel()
    {
        PaletteFixture f;
        CommandPaletteDialog *dialog = panelRowsFor(f, "thesis");
        QVERIFY(dialog);
        // No Down is needed: with "#" input the first row is already the default, and "thesis"
        // matches a single panel.
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        PanelsWorkspaceController &workspace = f.shell->panelsWorkspace();
        // Selecting is asynchronous, so the page is polled first; the active tab is read only once
        // the page has changed.
        QTRY_COMPARE(f.shell->navigation().page(), AppPage::panels);
        QCOMPARE(workspace.activeTab()->title(), "Thesis: ALPN");
        QCOMPARE(f.snack(), "");
    }

    // A panel archived after the palette opened is refused; a Panels command started before the
    // panels ever loaded loads them first, and waits for no running command.
    void rowActionsCheckTheWorkspace()
    {
        PaletteFixture f;
        PanelsWorkspaceController &workspace = f.shell->panelsWorkspace();
        const auto palette = GlobalPalette::open(*f.shell);
        // No message means ready, and awaiting it also guarantees the state that the next lines
        // read.
        QCOMPARE(test::await(palette->ready()), std::nullopt);
        QVERIFY(workspace.state());
        const QString thesis = workspace.state()->tabs().at(2)->id();
        QCOMPARE(test::await(workspace.archiveTab(thesis)).status, PanelOutcomeStatus::applied);
        QCOMPARE(test::await(palette->selectPanel(thesis)),
            std::optional<QString>("That panel is no longer available."));
        // A refused selection must not have moved to the Panels page.
        QCOMPARE(f.shell->navigation().page(), AppPage::dashboard);

        sample::SamplePanels::of(f.session.backend).withholdAnswersAfterApplying(1);
        // The backend withholds its answer, so this prompt is still running when ready is asked
        // again. Awaiting it here would keep the test from reaching that call.
        QCoro::Task<PanelCommandOutcome> prompting = workspace.sendPrompt("add ALPN");
        QCOMPARE(test::await(palette->ready()),
            std::optional<QString>("Wait for the current panel command and try again."));
    }

    // A sign-out while a Panels command waits for the panels leaves it stale.
    void aSignOutWhileLoadingMakesTheCommandStale()
    {
        PaletteFixture f;
        // The delay is set up before anything asks for the panels; it leaves a gap of 100 ms in
        // which the sign-out falls.
        f.session.backend.injectFault(
            "/api/v1/panels/state", {.kind = sample::Fault::Kind::Delay, .delayMs = 100});
        const auto palette = GlobalPalette::open(*f.shell);
        QCoro::Task<std::optional<QString>> readying = palette->ready();
        // Comes after ready has started and before the delayed answer, so the command resumes
        // under a session that has ended.
        f.session.api->clearSession();
        QCOMPARE(test::await(std::move(readying)),
            std::optional<QString>("This panel command is no longer current."));
    }

    // Not a check: the "#" rows, all and filtered, in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("palette-panels")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared before the fixture, so the shell is built in this mode and is destroyed
            // before the mode object goes.
            const test::PictureDisplayMode palette(mode);
            PaletteFixture f;
            const auto shoot = [&](const QString &name) {
                QTest::qWait(200);
                // QVERIFY returns from the lambda only, so a failed save marks the test as failed
                // but the remaining pictures are still taken.
                QVERIFY(f.shell->window()->grab().save(
                    QStringLiteral("%1%2-%3.png").arg(folder, name, displayModeName(mode))));
            };
            CommandPaletteDialog *dialog = panelRowsFor(f, QString());
            QVERIFY(dialog);
            shoot(QStringLiteral("1-all-panels"));
            // The field already holds "#", so this makes it "#alpn".
            QTest::keyClicks(dialog->field(), "alpn");
            shoot(QStringLiteral("2-filtered"));
        }
    }
};

ORVEX_TEST_MAIN(PalettePanelRowsTest)
#include "tst_palette_panel_rows.moc"
