/*
 * Sends links, clicks and signals at the research page and checks where the page state, the
 * history and the run controller end up. Each test builds its own fixture, so no selection or
 * layer carries over between tests or table rows. A link sent before the window is drawn waits as
 * pending; once taken, it shows in the shared page state and in the controllers beside it. Much of
 * this happens in later turns of the event loop, so tests wait with the QTRY macros for an
 * expected change and let the loop settle before checking that nothing changed.
 */
#include "app/research/builder/orvex_research_builder_sheet.h"
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/page/orvex_research_page_controller.h"
#include "app/research/page/orvex_research_page_links.h"
#include "app/shared/shell_commands.h"
#include "app/ui/kit_button.h"
#include "tests/research/page/research_page_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

// Test tables hold their values through Qt's meta-type system, which addColumn and QFETCH use to
// look these types up. The macro specialises a Qt template, so it has to stand outside every
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(orvex::OrvexResearchTarget)
Q_DECLARE_METATYPE(orvex::OrvexResearchLayerSlug)
using orvex::test::ResearchPageFixture;

namespace {

// Sets the run id and the view only. Neither is checked, so bad links can be built with it too,
// and a missing view stays distinct from an empty one.
OrvexResearchTarget runLink(const QString &runId, std::optional<QString> view = {})
{
    OrvexResearchTarget target;
    target.runId = runId;
    target.view = std::move(view);
    return target;
}

OrvexResearchTarget compareLink(const QString &first, const QString &second)
{
    OrvexResearchTarget target;
    target.compareRuns = std::pair(first, second);
    return target;
}

OrvexResearchTarget newResearchLink()
{
    OrvexResearchTarget target;
    target.startNew = true;
    return target;
}

} // namespace

// The research page's intents against the sample backend: links taken after the first frame,
// layers, evidence and comparison links, the builder, the run it creates and activity.
class ResearchPageTest : public QObject {
    Q_OBJECT
private slots:
    // Pairs a link's view segment with the layer it must lead to. A missing segment, the unknown
    // word "verdicts" and an empty string all end on the overview; the last is an optional that
    // holds a value, so it is a different input from the first.
    void runLinkShowsItsLayer_data()
    {
        QTest::addColumn<std::optional<QString>>("segment");
        QTest::addColumn<OrvexResearchLayerSlug>("layer");
        QTest::newRow("no segment") << std::optional<QString>() << OrvexResearchLayerSlug::overview;
        QTest::newRow("risks") << std::optional<QString>(QStringLiteral("risks"))
                               << OrvexResearchLayerSlug::risks;
        QTest::newRow("inspect") << std::optional<QString>(QStringLiteral("inspect"))
                                 << OrvexResearchLayerSlug::inspect;
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("verdicts"))
                                 << OrvexResearchLayerSlug::overview;
        QTest::newRow("empty") << std::optional<QString>(QString())
                               << OrvexResearchLayerSlug::overview;
    }
    void runLinkShowsItsLayer()
    {
        QFETCH(std::optional<QString>, segment);
        QFETCH(OrvexResearchLayerSlug, layer);
        ResearchPageFixture f;
        f.show();
        // No row expects debate, so the rows that end on the overview prove that the link set the
        // layer and did not just leave it alone.
        f.state().setSelectedLayer(OrvexResearchLayerSlug::debate);
        const QString run = f.newRun();
        // The id is padded with a blank on each side while the checks compare with the bare id, so
        // the padding has to be trimmed on the way.
        f.services->commands.openResearch(runLink(QStringLiteral(" %1 ").arg(run), segment));
        QTRY_COMPARE(f.run().selectedRunId(), std::optional(run));
        QCOMPARE(f.state().selectedLayer(), layer);
        QCOMPARE(f.state().selectedRunId(), std::optional(run));
        QCOMPARE(f.history().selectedRunId(), std::optional(run));
        QCOMPARE(f.state().assessment().runId(), std::optional(run));
        QVERIFY(!f.state().evidenceRequest());
    }

    // Stored before the page was drawn, the newest link is taken once the page is: once only,
    // so the layer picked afterwards stays.
    void linkBeforeTheFirstFrameIsAppliedOnce()
    {
        ResearchPageFixture f;
        const QString first = f.newRun();
        const QString second = f.newRun();
        f.services->commands.openResearch(runLink(first));
        f.services->commands.openResearch(runLink(second, QStringLiteral("debate")));
        ResearchPageFixture::settle();
        QVERIFY(!f.state().selectedRunId());
        QVERIFY(f.page->pageController().hasPending());
        f.show();
        QTRY_COMPARE(f.run().selectedRunId(), std::optional(second));
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::debate);
        QVERIFY(!f.page->pageController().hasPending());
        // The newest link asked for debate, so applying it a second time while the loop runs would
        // undo this choice and fail the check below.
        f.state().setSelectedLayer(OrvexResearchLayerSlug::proposal);
        ResearchPageFixture::settle();
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::proposal);
        QCOMPARE(f.run().selectedRunId(), std::optional(second));
    }

    void evidenceLinkKeepsPointerAndInputMode()
    {
        ResearchPageFixture f;
        f.show();
        const QString run = f.newRun();
        OrvexResearchTarget target = runLink(run);
        target.evidenceId = QStringLiteral("ev-7");
        target.pointer = QStringLiteral("/metrics/0/value");
        f.services->commands.openResearch(target);
        // The request carries the run's input mode. The checks below dereference the observation
        // without another wait, so they rely on the run having been read by the time the request
        // exists.
        QTRY_VERIFY(f.state().evidenceRequest().has_value());
        QCOMPARE(f.run().observation()->runId(), run);
        const OrvexResearchEvidenceRequest expected {run, QStringLiteral("ev-7"),
            QStringLiteral("/metrics/0/value"), f.run().observation()->run().inputMode};
        QCOMPARE(*f.state().evidenceRequest(), expected);
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::overview);
    }

    // A comparison link shows the comparison; back returns to the screen, and opening one of
    // the two runs leaves the comparison for that run's summary.
    void compareLinkAndBackToResearch()
    {
        ResearchPageFixture f;
        f.show();
        const QString first = f.newRun();
        const QString second = f.newRun();
        f.state().setSelectedLayer(OrvexResearchLayerSlug::risks);
        f.services->commands.openResearch(compareLink(first, second));
        QTRY_VERIFY(f.state().comparing());
        QVERIFY(f.part("orvex-research-compare-page")->isVisible());
        QVERIFY(!f.part("orvex-research-screen")->isVisible());
        f.part<QAbstractButton>("orvex-research-compare-back")->click();
        QVERIFY(!f.state().comparing());
        QVERIFY(f.part("orvex-research-screen")->isVisible());

        f.services->commands.openResearch(compareLink(first, second));
        QTRY_VERIFY(f.state().comparing());
        // The button's object name ends in the run id, so it is put together here; the wait covers
        // the time until the comparison has created the button.
        const QString openSecond = QStringLiteral("orvex-research-compare-open-") + second;
        QTRY_VERIFY(f.page->findChild<QAbstractButton *>(openSecond));
        f.page->findChild<QAbstractButton *>(openSecond)->click();
        QTRY_COMPARE(f.run().selectedRunId(), std::optional(second));
        QVERIFY(!f.state().comparing());
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::overview);
    }

    // A link naming something that is not a run id changes nothing, and throws nowhere.
    void linkWithoutARunIdChangesNothing_data()
    {
        QTest::addColumn<OrvexResearchTarget>("target");
        // Letter case is part of the rule: this id counts as well formed, its upper-case form does
        // not. The two comparison rows spoil one half each, as a single bad id must refuse the
        // whole pair. The run rows ask for risks, which would show if the layer were applied
        // before the id was checked.
        const QString good = QStringLiteral("8d1c33a0-0000-4000-8000-000000000001");
        QTest::newRow("run") << runLink(QStringLiteral("not-a-run"), QStringLiteral("risks"));
        QTest::newRow("upper case") << runLink(good.toUpper(), QStringLiteral("risks"));
        QTest::newRow("compare first") << compareLink(QStringLiteral("../x"), good);
        QTest::newRow("compare second") << compareLink(good, QString());
        OrvexResearchTarget evidence = runLink(QStringLiteral("42"));
        evidence.evidenceId = QStringLiteral("ev-1");
        QTest::newRow("evidence") << evidence;
    }
    void linkWithoutARunIdChangesNothing()
    {
        QFETCH(OrvexResearchTarget, target);
        ResearchPageFixture f;
        f.show();
        const QString first = f.newRun();
        const QString second = f.newRun();
        // Sets up a layer, a selected run and an open comparison that a bad link would disturb if
        // any part of it were applied.
        f.services->commands.openResearch(runLink(first, QStringLiteral("debate")));
        QTRY_COMPARE(f.run().selectedRunId(), std::optional(first));
        f.state().compare(first, second);
        f.services->commands.openResearch(target);
        // No event is awaited for a refused link, so the test lets time pass instead: 20 turns
        // with a 5 ms wait each, about 100 ms, and then compares everything with the state before.
        ResearchPageFixture::settle();
        QVERIFY(f.state().comparing());
        QCOMPARE(f.state().comparePair(), std::optional(std::pair(first, second)));
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::debate);
        QCOMPARE(f.state().selectedRunId(), std::optional(first));
        QCOMPARE(f.run().selectedRunId(), std::optional(first));
        QVERIFY(!f.state().evidenceRequest());
    }

    void newResearchTwiceOpensOneSheet()
    {
        ResearchPageFixture f;
        f.show();
        f.services->commands.openResearch(newResearchLink());
        ResearchPageFixture::settle();
        f.part<QAbstractButton>("orvex-research-header-new-run-button")->click();
        ResearchPageFixture::settle();
        QCOMPARE(f.window.findChildren<OrvexResearchBuilderSheet *>().size(), 1);
        QVERIFY(f.state().builderOpen());
        f.window.findChild<OrvexResearchBuilderSheet *>()->handleDismiss();
        QTRY_VERIFY(!f.state().builderOpen());
        QCOMPARE(f.state().selectedRunId(), f.history().selectedRunId());
    }

    void startAgainOpensTheBuilderOnTheRun()
    {
        ResearchPageFixture f;
        f.show();
        // No link is sent here, so the page has to settle on a run from the seeded history by
        // itself. The button may exist before it is enabled, hence the two waits.
        QTRY_VERIFY(
            f.window.findChild<QAbstractButton *>(QStringLiteral("orvex-research-action-clone")));
        auto *startAgain = f.part<QAbstractButton>("orvex-research-action-clone");
        QTRY_VERIFY(startAgain->isEnabled());
        startAgain->click();
        QTRY_VERIFY(f.window.findChild<OrvexResearchBuilderSheet *>());
        const auto &draft
            = f.window.findChild<OrvexResearchBuilderSheet *>()->controller().cloneDraft();
        QVERIFY(draft.has_value());
        QCOMPARE(std::optional(draft->sourceRunId), f.state().selectedRunId());
    }

    // The created run is selected on its summary, the newest runs are read again and the
    // action bar starts afresh.
    void createdRunShowsItsSummary()
    {
        ResearchPageFixture f;
        f.show();
        QTRY_VERIFY(f.history().selectedRunId().has_value());
        const QString earlier = f.newRun();
        f.state().setSelectedLayer(OrvexResearchLayerSlug::provenance);
        f.state().compare(earlier, *f.history().selectedRunId());
        f.part<QAbstractButton>("orvex-research-compare-back")->click();
        f.part<QAbstractButton>("orvex-research-header-new-run-button")->click();
        QTRY_VERIFY(f.window.findChild<OrvexResearchBuilderSheet *>());
        // The run is started directly in the backend, so the loaded history does not list it yet.
        // The two checks below confirm that; otherwise finding it in the first row later would not
        // prove a new read.
        const QString created = f.newRun();
        QVERIFY(!f.history().runs().isEmpty());
        QVERIFY(f.history().runs().first().id != created);
        // Emitting the sheet's signal by hand skips filling in the form, so the test covers only
        // what the page does with the new run id.
        Q_EMIT f.window.findChild<OrvexResearchBuilderSheet *>()->created({created});
        QTRY_COMPARE(f.run().selectedRunId(), std::optional(created));
        QTRY_VERIFY(!f.state().builderOpen());
        QCOMPARE(f.state().selectedRunId(), std::optional(created));
        QCOMPARE(f.history().selectedRunId(), std::optional(created));
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::overview);
        QVERIFY(!f.state().comparing());
        QTRY_COMPARE(f.history().runs().first().id, created);
        QVERIFY(!f.state().lifecycle().outcome());
    }

    void accountWithoutAiGetsAMessageInsteadOfTheSheet()
    {
        ResearchPageFixture f({1240, 860}, false);
        f.show();
        QVERIFY(!f.part("orvex-research-header-new-run-button")->isVisible());
        QVERIFY(f.part("orvex-research-header-generation-disabled")->isVisible());
        f.services->commands.openResearch(newResearchLink());
        ResearchPageFixture::settle();
        QVERIFY(!f.window.findChild<OrvexResearchBuilderSheet *>());
        // Comparing whole lists also fixes the count: one request gives exactly one message. The
        // check after it rules out an empty text that would match itself.
        QCOMPARE(f.services->navigator.messages, QStringList {f.state().generation().message});
        QVERIFY(!f.state().generation().message.isEmpty());
        QVERIFY(!f.state().builderOpen());
    }

    // The run controller moving to another run (a history row) carries the page's selection.
    void followsTheRunControllersSelection()
    {
        ResearchPageFixture f;
        f.show();
        QTRY_VERIFY(f.state().selectedRunId().has_value());
        const QString other = f.history().runs().at(1).id;
        test::await(f.history().selectRun(other));
        QCOMPARE(f.state().selectedRunId(), std::optional(other));
        // Following works in one direction only: when the run controller drops its selection, the
        // page keeps the run it last had.
        f.run().clearSelection();
        QCOMPARE(f.state().selectedRunId(), std::optional(other));
    }

    // The run controller is active only while the page is active and the app is in the foreground;
    // showing the window is not enough. Each change takes effect within the call, so the checks
    // need no wait.
    void backgroundAndForeground()
    {
        ResearchPageFixture f;
        f.show();
        QVERIFY(!f.run().isActive());
        f.page->setActive(true);
        QVERIFY(f.run().isActive());
        Q_EMIT f.services->commands.appInactive();
        QVERIFY(!f.run().isActive());
        Q_EMIT f.services->commands.appResumed();
        QVERIFY(f.run().isActive());
        f.page->setActive(false);
        // A trip to the background and back must not wake the run controller while the page itself
        // is inactive.
        Q_EMIT f.services->commands.appInactive();
        Q_EMIT f.services->commands.appResumed();
        QVERIFY(!f.run().isActive());
    }
};

ORVEX_TEST_MAIN(ResearchPageTest)

#include "tst_research_page.moc"
