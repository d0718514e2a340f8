/*
 * Runs the shell's Panels workspace against a sample backend through PaletteFixture. Signing out
 * must put an empty workspace in place of the loaded one, destroying the shell must still deliver
 * the chosen tab, and an unanswered rename must be listed as work in flight. The tests load the
 * workspace first, because the tabs they pick come from its state.
 */
#include "app/panels/panels_workspace_controller.h"
#include "sample_backend/panels_workspace.h"
#include "tests/palette/palette_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using test::PaletteFixture;

namespace {

int activeTabSaves(PaletteFixture &f)
{
    return int(f.session.backend.requestsTo("/api/v1/panels/active-tab").size());
}

} // namespace

// The shell's Panels workspace: one per signed-in account, ended when the account goes or the
// shell closes, its last tab selection saved first.
class ShellPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void aSignOutEndsTheWorkspace()
    {
        PaletteFixture f;
        QPointer<PanelsWorkspaceController> first(&f.shell->panelsWorkspace());
        test::await(first->load());
        QVERIFY(first->state());
        f.session.api->clearSession();
        QVERIFY(&f.shell->panelsWorkspace() != first);
        QVERIFY(!f.shell->panelsWorkspace().state());
        // The old controller may go only on a later event-loop turn, so the QPointer is polled
        // until it clears.
        QTRY_VERIFY(!first);
    }

    void closingTheShellSavesTheSelection()
    {
        PaletteFixture f;
        PanelsWorkspaceController &workspace = f.shell->panelsWorkspace();
        test::await(workspace.load());
        // Copied out now: workspace must not be touched once the shell is reset.
        const QString thesis = workspace.state()->tabs().at(2)->id();
        workspace.selectTab(thesis);
        f.shell.reset();
        // The save may arrive after the shell is destroyed, hence the polling.
        QTRY_COMPARE(activeTabSaves(f), 1);
        QTRY_COMPARE(sample::SamplePanels::of(f.session.backend)
                         .workspace(sample::SampleAccounts::kOrdinaryUserId)
                         .activeTabId,
            thesis);
    }

    void aRunningCommandIsWorkInFlight()
    {
        PaletteFixture f;
        PanelsWorkspaceController &workspace = f.shell->panelsWorkspace();
        test::await(workspace.load());
        QVERIFY(!f.shell->inFlightWork().contains("A Panels command that is still running"));
        // The one withheld answer keeps the rename below unfinished while the list is read.
        sample::SamplePanels::of(f.session.backend).withholdAnswersAfterApplying(1);
        QCoro::Task<PanelCommandOutcome> renaming
            = workspace.renameTab(workspace.state()->tabs().at(0)->id(), "Busy");
        QVERIFY(f.shell->inFlightWork().contains("A Panels command that is still running"));
    }
};

ORVEX_TEST_MAIN(ShellPanelsTest)
#include "tst_shell_panels.moc"
