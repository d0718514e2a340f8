/*
 * Checks that the share button and the shares controller keep step with the run selected on the
 * research page. The test lets the page select a run, switches to another through the history,
 * opens the dialog, and then clears the selection.
 */
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/research/share/orvex_research_share_sheet.h"
#include "app/research/share/orvex_research_shares_controller.h"
#include "tests/research/page/research_page_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QTest>

using namespace orvex;
using orvex::test::ResearchPageFixture;

// "Share…" on the research page: shown while a run is followed, and the dialog it opens shows
// the links of that run.
class ResearchSharePageTest : public QObject {
    Q_OBJECT
private slots:
    void shareFollowsTheSelectedRun()
    {
        ResearchPageFixture f;
        f.show();
        // The test selects nothing itself, so it has to wait for the page to do so.
        QTRY_VERIFY(f.run().selectedRunId().has_value());
        const QString first = *f.run().selectedRunId();
        QCOMPARE(f.state().shares().runId(), std::optional(first));
        auto *share = f.part<QAbstractButton>("orvex-research-share-open");
        QVERIFY(share && share->isVisible());

        // Needs at least two runs in the history.
        const QString other = f.history().runs().at(1).id;
        test::await(f.history().selectRun(other));
        QCOMPARE(f.state().shares().runId(), std::optional(other));

        share->click();
        QTRY_VERIFY(f.window.findChild<OrvexResearchShareSheet *>());
        // The path carries the id of the newly selected run, so a list fetched for the first run
        // would not be counted. Exactly one fetch is expected from opening the dialog.
        QTRY_COMPARE(f.session->backend.requestCount(
                         QStringLiteral("/api/v1/orvex-research/runs/%1/shares").arg(other)),
            1);

        f.run().clearSelection();
        // The same button pointer is used again here: without a selection the button is hidden,
        // not deleted.
        QVERIFY(!share->isVisible());
    }
};

ORVEX_TEST_MAIN(ResearchSharePageTest)
#include "tst_research_share_page.moc"
