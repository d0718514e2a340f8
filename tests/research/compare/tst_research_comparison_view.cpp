/*
 * Checks how two research runs are set side by side, first in a bare view and then inside the
 * research page. The bare-view tests feed one canned JSON answer through the controller and read
 * the result back by looking up widgets by object name and collecting their texts. The page tests
 * ask the page's state to compare two runs of a sample account and poll until the named part
 * appears, because the answer arrives through the event loop. Switches on the sample service have
 * to be set before the comparison is started. The last test only writes image files.
 */
#include "app/research/compare/orvex_research_comparison_controller.h"
#include "app/research/compare/orvex_research_comparison_view.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/ui/styled_text.h"
#include "sample_backend/research_compare_route.h"
#include "tests/research/page/research_page_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using orvex::test::await;
using orvex::test::ResearchPageFixture;

namespace {

// These ids must equal the run ids in the scripted answer. Object names of the open button and the
// incomplete notice are built from them too, so a changed id has to change in both places.
const QString kLeftRun = QStringLiteral("5d2f8a10-aaaa-4b1c-9d2e-000000000001");
const QString kRightRun = QStringLiteral("5d2f8a10-bbbb-4b1c-9d2e-000000000002");

// The right run comes first, and its report is filed under a third run.
const char *const kScriptedAnswer = R"({"runs":[
 {"run":{"id":"5d2f8a10-bbbb-4b1c-9d2e-000000000002","symbol":"QLTX","status":"succeeded",
   "validity_state":"actionable","recommendation_status":"sell","input_mode":"saved",
   "config":{"horizon":{"style":"long_term","duration":3,"unit":"months"},"preset":{"id":"deep"},
   "budget_cap_micro_usd":0},"accounting":{"budget_unlimited":false},
   "evidence_cutoff":"2026-03-07T14:05:00Z"},
  "final_artifact":{"id":"f2","run_id":"5d2f8a10-cccc-4b1c-9d2e-000000000003",
   "kind":"final_dossier","schema_version":1,"payload":{"executive_summary":"Elsewhere"}}},
 {"run":{"id":"5d2f8a10-aaaa-4b1c-9d2e-000000000001","symbol":"MRDN","status":"succeeded",
   "validity_state":"actionable","recommendation_status":"buy","input_mode":"refresh",
   "config":{"horizon":{"duration":12,"unit":"months","style":"investing"},
   "preset":{"id":"balanced"},"budget_cap_micro_usd":5000000},
   "accounting":{"budget_unlimited":true,"actual_cost_micro_usd":1250000}},
  "final_artifact":{"id":"f1","run_id":"5d2f8a10-aaaa-4b1c-9d2e-000000000001",
   "kind":"final_dossier","schema_version":1,"payload":{"executive_summary":"Margins widen.",
   "base_thesis":5,"bull_thesis":"Share gains.","risks":[],
   "invalidation_criteria":["Churn doubles"]}}}],
 "compatibility":{"like_for_like":false,"differences":[
  {"dimension":"symbol","severity":"incompatible","message":"Different companies.",
   "left":"MRDN","right":"QLTX"},
  {"dimension":"preset","severity":"minor","message":"Presets differ.","left":"",
   "right":"deep"}]}})";

// Ignores both ids and finishes without suspending, so the same answer comes back whichever pair
// is asked for. Matching runs to sides is thereby left to the code under test. The script has to
// stay valid JSON with an object at its root, since the parse result is dereferenced unchecked.
QCoro::Task<OrvexResearchComparison> scriptedComparison(QString, QString)
{
    co_return OrvexResearchComparison::fromJson(json::parse(kScriptedAnswer)->as_object());
}

// Every text shown inside `widget`, in widget order.
QStringList textsIn(const QWidget *widget)
{
    QStringList texts;
    // The search is recursive and lists a parent before its own children, which makes the order of
    // the texts stable enough to compare as a list. The text of `widget` itself is not included.
    for (const QWidget *child : widget->findChildren<QWidget *>()) {
        // The first matching type wins, so a widget adds at most one text; plain containers add
        // none.
        if (const auto *styled = qobject_cast<const StyledText *>(child))
            texts << styled->text();
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts << button->text();
    }
    return texts;
}

QStringList textsOf(const QWidget *root, const QString &key)
{
    const auto *widget = root->findChild<QWidget *>(key);
    // A missing widget gives one readable entry instead of an empty list, so a failed comparison
    // names the key and first() still has an element to return.
    return widget ? textsIn(widget) : QStringList {QStringLiteral("<no %1>").arg(key)};
}

// Gives the first match in the service's own order, or null when no run has that status. The
// callers dereference the result at once, so the sample account must hold a run in each status
// they ask for.
const sample::SampleResearchRun *firstRunWith(ResearchPageFixture &f, const char *status)
{
    for (const sample::SampleResearchRun *run : f.runs->runsOf(ResearchPageFixture::user())) {
        if (run->status == QLatin1String(status))
            return run;
    }
    return nullptr;
}

// A pair of the account's runs of another company than `run`'s, finished.
const sample::SampleResearchRun *succeededOfAnotherCompany(
    ResearchPageFixture &f, const sample::SampleResearchRun &run)
{
    for (const sample::SampleResearchRun *other : f.runs->runsOf(ResearchPageFixture::user())) {
        // A different symbol also rules out `run` itself, so the ids need no comparison.
        if (other->status == u"succeeded" && other->symbol != run.symbol)
            return other;
    }
    return nullptr;
}

} // namespace

// The comparison view: a scripted answer that holds each case of a cell, and the research
// page's comparison of the sample account's runs, with its refusals and pictures.
class ResearchComparisonViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsEachSideOfAScriptedAnswer()
    {
        // The clock, the controller and `opened` are declared ahead of the view because locals are
        // destroyed in reverse order: the view works on the controller, and its callback writes to
        // `opened` by reference.
        ManualClock clock;
        OrvexResearchComparisonController controller(&scriptedComparison);
        QStringList opened;
        OrvexResearchComparisonView view(
            controller, {clock, {}, {}, [&opened](const QString &runId) { opened << runId; }});
        // 900 is above the 760 at which the wide layout starts. The view is never shown here, so
        // the checks go by presence and text, not by visibility.
        view.resize(900, 2000);
        // Runs the event loop until the comparison has finished, which is why the checks below
        // need no polling.
        await(controller.compare(kLeftRun, kRightRun));

        QVERIFY(view.findChild<QWidget *>(QStringLiteral("orvex-research-comparison-wide")));
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("orvex-research-compare-not-comparable")));
        // The script's severity "minor" is worded as Notice, and its empty left value appears as a
        // dash, so the reader still sees that side A had nothing to show.
        QCOMPARE(textsOf(&view, QStringLiteral("orvex-research-compare-difference-preset")),
            (QStringList {QStringLiteral("Notice"), QStringLiteral("Presets differ."),
                QStringLiteral("Run A: — · Run B: deep")}));
        QCOMPARE(textsOf(&view, QStringLiteral("orvex-research-compare-difference-symbol")).first(),
            QStringLiteral("Incompatible"));

        // Run A is the run asked for first, whatever the server's order.
        QCOMPARE(textsOf(&view, QStringLiteral("orvex-research-compare-cell-a-Recommendation")),
            (QStringList {QStringLiteral("Run A · MRDN"), QStringLiteral("Buy"),
                QStringLiteral("The final research chair's view for the stated horizon. It is "
                               "research, not an order or advice for a specific portfolio.")}));
        // The right run succeeded with "sell", but its artifact carries the run_id ending in 0003,
        // not its own ending in 0002. The report is therefore not accepted as this run's, and the
        // cell must not show the recommendation.
        const auto *cell = view.findChild<QWidget *>(
            QStringLiteral("orvex-research-compare-cell-b-Recommendation"));
        QCOMPARE(cell->accessibleName(), QStringLiteral("Run B: Recommendation"));
        QCOMPARE(textsIn(cell).last(),
            QStringLiteral("No published report was returned, so there is no recommendation to "
                           "compare."));
        // The notice is keyed by run id, not by side letter, so this also proves that it hangs on
        // the right run.
        QVERIFY(cell->findChild<QWidget *>(
            QStringLiteral("orvex-research-compare-incomplete-") + kRightRun));
        // The script gives base_thesis as the number 5. A value that is not text counts as not
        // recorded instead of being printed.
        QVERIFY(textsOf(&view, QStringLiteral("orvex-research-compare-cell-a-Base thesis"))
                    .contains(QStringLiteral("Not recorded in the report.")));
        // An empty list is an answer of its own: the report did cover risks and found none, so the
        // wording differs from that of a missing field.
        QVERIFY(textsOf(&view, QStringLiteral("orvex-research-compare-cell-a-Risks"))
                    .contains(QStringLiteral("No risks were listed.")));

        const QStringList a = textsOf(
            &view, QStringLiteral("orvex-research-compare-cell-a-Configuration and cost"));
        // Entry 0 is the cell's heading, so 12 texts from index 1 are six label and value pairs.
        // The script has no evidence_cutoff for this run, hence Unknown. budget_unlimited wins
        // over the cap of 5000000 also present, and the cost of 1250000 micro-dollars divided by
        // 1000000 gives $1.25.
        QCOMPARE(a.mid(1, 12),
            (QStringList {QStringLiteral("Horizon"), QStringLiteral("12 months · investing"),
                QStringLiteral("Preset"), QStringLiteral("balanced"), QStringLiteral("Evidence"),
                QStringLiteral("Fresh evidence"), QStringLiteral("Cutoff"),
                QStringLiteral("Unknown"), QStringLiteral("Budget"),
                QStringLiteral("Unlimited (server policy)"), QStringLiteral("Recorded cost"),
                QStringLiteral("$1.25")}));
        const QStringList b = textsOf(
            &view, QStringLiteral("orvex-research-compare-cell-b-Configuration and cost"));
        // Five pairs suffice, as the script records no cost for this run. Here budget_unlimited is
        // false, so the label turns to Spending limit, and a cap of 0 reads as unavailable, not as
        // $0. The underscore in "long_term" becomes a space.
        QCOMPARE(b.mid(1, 10),
            (QStringList {QStringLiteral("Horizon"), QStringLiteral("3 months · long term"),
                QStringLiteral("Preset"), QStringLiteral("deep"), QStringLiteral("Evidence"),
                QStringLiteral("Saved inputs"), QStringLiteral("Cutoff"),
                QStringLiteral("2026-03-07 14:05 UTC"), QStringLiteral("Spending limit"),
                QStringLiteral("Cap unavailable")}));
        view.findChild<QAbstractButton *>(
                QStringLiteral("orvex-research-compare-open-") + kRightRun)
            ->click();
        // Comparing the whole list also proves that nothing was opened before the click and that
        // one click reports one run.
        QCOMPARE(opened, QStringList {kRightRun});
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("key");
        // The two widths sit on either side of the switch: 760 already counts as wide, 759 is the
        // last stacked width.
        QTest::newRow("759") << 759 << QStringLiteral("orvex-research-comparison-stacked");
        QTest::newRow("760") << 760 << QStringLiteral("orvex-research-comparison-wide");
    }
    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, key);
        ManualClock clock;
        OrvexResearchComparisonController controller(&scriptedComparison);
        OrvexResearchComparisonView view(controller, {clock, {}, {}, {}});
        view.resize(1000, 2000);
        // Qt holds back the resize event of a hidden widget until it is shown, so the view must be
        // visible for the later resize to reach it.
        view.show();
        await(controller.compare(kLeftRun, kRightRun));
        // The answer was laid out at 1000, so the 759 row has to turn an already filled wide
        // layout into a stacked one.
        view.resize(width, 2000);
        QVERIFY(view.findChild<QWidget *>(key));
        // findChildren also counts hidden widgets, so a sum of 1 means that the old layout is
        // really gone and not merely covered by the new one.
        QCOMPARE(
            view.findChildren<QWidget *>(QStringLiteral("orvex-research-comparison-wide")).size()
                + view.findChildren<QWidget *>(QStringLiteral("orvex-research-comparison-stacked"))
                      .size(),
            1);
    }

    // The page compares two runs of the account through the sample service; a run that has not
    // finished still shows its configuration and the way to open it.
    void pageComparesTwoRunsOfTheAccount()
    {
        ResearchPageFixture f;
        f.show();
        const sample::SampleResearchRun *running = firstRunWith(f, "running");
        const sample::SampleResearchRun *done = firstRunWith(f, "succeeded");
        // Answered right run first: the left one asked for is still Run A.
        sample::SampleResearchCompare::of(f.session->backend).reverseNext = true;
        // Starts the request only; the result is picked up by the polling below. The reversal has
        // to be set before this call to affect its answer.
        f.state().compare(running->id, done->id);
        QTRY_VERIFY(f.part("orvex-research-compare-cell-a-Executive memo"));
        QCOMPARE(textsOf(f.page, QStringLiteral("orvex-research-compare-cell-a-Executive memo")),
            (QStringList {QStringLiteral("Run A · ") + running->symbol,
                QStringLiteral("This run has not finished, so there is no memo to compare.")}));
        QVERIFY(f.part("orvex-research-compare-not-comparable"));
        // The running run has no final report while the finished one does, and that gap is listed
        // as a difference of its own.
        QVERIFY(f.part("orvex-research-compare-difference-final_dossier"));
        // "to compare." ends the placeholder sentences, so its absence means that the finished
        // run's cell does not fall back to one of them.
        QVERIFY(!textsOf(f.page, QStringLiteral("orvex-research-compare-cell-b-Executive memo"))
                     .join(u' ')
                     .contains(QStringLiteral("to compare.")));
        const QString openKey = QStringLiteral("orvex-research-compare-open-") + running->id;
        // The button must exist by now, because it is dereferenced on each poll; only its becoming
        // visible is waited for.
        QTRY_VERIFY(f.page->findChild<QWidget *>(openKey)->isVisible());

        // Evidence opened from the comparison binds the loader to a compared run; back on the
        // screen it follows the selected run again.
        f.state().evidence().setRun(running->id);
        f.part<QAbstractButton>("orvex-research-compare-back")->click();
        // Going back has to reset the comparison too, not just change what the page displays.
        QCOMPARE(f.state().comparison().status(), OrvexResearchComparisonStatus::idle);
        QCOMPARE(f.state().evidence().runId(), f.state().selectedRunId());
    }

    void pageShowsRefusals_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("message");
        QTest::newRow("another account's run")
            << true
            << QStringLiteral("These two runs cannot be compared. Choose two different saved "
                              "runs from your own history.");
        QTest::newRow("service failure")
            << false << QStringLiteral("The comparison could not be loaded. Try again.");
    }
    void pageShowsRefusals()
    {
        QFETCH(bool, foreign);
        QFETCH(QString, message);
        ResearchPageFixture f;
        f.show();
        const QString own = firstRunWith(f, "succeeded")->id;
        // A second run of the same account, so in the service failure row the pair itself is a
        // valid one and only the injected failure can cause the error.
        QString other = f.newRun();
        if (foreign) {
            // Replaces the id with a run started for the administrator account, which makes the
            // pair half foreign while both runs do exist.
            other = f.runs->startRun(QString::fromLatin1(sample::SampleAccounts::kAdministratorId),
                QStringLiteral("MRDN"));
        } else {
            // Has to be set before the comparison starts, so that its request is the one answered
            // with 502.
            sample::SampleResearchCompare::of(f.session->backend).failNext = 502;
        }
        f.state().compare(own, other);
        QTRY_VERIFY(f.part("orvex-research-compare-error"));
        QVERIFY(textsOf(f.page, QStringLiteral("orvex-research-compare-error")).contains(message));
    }

    // Not a check: pictures of the comparison wide and stacked, in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-compare")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Stays in force for the whole loop pass. Each shot builds its own page after this
            // point, so the page is created under the palette it is pictured in.
            const test::PictureDisplayMode palette(mode);
            const auto shoot
                = [&](QSize size, const char *first, bool otherCompany, const QString &name) {
                      ResearchPageFixture f(size);
                      f.show();
                      const sample::SampleResearchRun *left = firstRunWith(f, first);
                      const sample::SampleResearchRun *done = firstRunWith(f, "succeeded");
                      const sample::SampleResearchRun *right
                          = otherCompany ? succeededOfAnotherCompany(f, *left) : done;
                      f.state().compare(left->id, right->id);
                      // On failure this leaves the lambda, not the test function, so a shot that
                      // fails does not keep the following ones from being tried.
                      QTRY_VERIFY(f.part("orvex-research-compare-cell-a-Recommendation"));
                      auto *scroll = f.part<QScrollArea>("orvex-research-compare-scroll");
                      // Two pictures per page: the top first, then the end of the scrolled
                      // content.
                      for (const bool end : {false, true}) {
                          // The scroll bar's maximum is only right once the layout has settled, so
                          // this comes before it is read. The second settle lets the scrolled
                          // position be painted before the grab.
                          ResearchPageFixture::settle();
                          if (end)
                              scroll->verticalScrollBar()->setValue(
                                  scroll->verticalScrollBar()->maximum());
                          ResearchPageFixture::settle();
                          // The first arg call fills the folder, the name and the suffix, the
                          // chained ones the rest. The end shot of the wide page is named
                          // 1-wide-end-1240x860- followed by the palette's name.
                          QVERIFY(f.window.grab().save(
                              QStringLiteral("%1%2%3-%4x%5-%6.png")
                                  .arg(folder, name, end ? QStringLiteral("-end") : QString())
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(displayModeName(mode))));
                      }
                  };
            shoot({1240, 860}, "succeeded", true, QStringLiteral("1-wide"));
            // A window 700 wide cannot hold a comparison of 760, which forces the stacked layout.
            // The running run on the left adds the placeholder texts to the picture.
            shoot({700, 860}, "running", false, QStringLiteral("2-stacked"));
        }
    }
};

ORVEX_TEST_MAIN(ResearchComparisonViewTest)
#include "tst_research_comparison_view.moc"
