/*
 * Drives the Strategy Lab screen against an in-process sample backend, mostly through its
 * controller and once through the widget itself. Each test builds its own fixture and page,
 * compiles one of two prompts, and then follows the result: a supported prompt leads to a
 * confirmation, a refused one to a suggestion that can be run instead. A test scripts the answer
 * to the coming command just before sending it; unscripted commands get the sample backend's own
 * answer. Replies arrive through the event loop, so results are awaited with the QTRY macros,
 * while plain checks right after a call read what changed synchronously.
 */
#include "app/strategylab/page/strategy_lab_compile_panels.h"
#include "app/strategylab/page/strategy_lab_confirmation.h"
#include "app/strategylab/page/strategy_lab_screen.h"
#include "app/strategylab/page/strategy_lab_screen_controller.h"
#include "app/ui/kit_button.h"
#include "sample_backend/sample_accounts.h"
#include "tests/strategylab/strategy_lab_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;

namespace {

const QString kSupportedPrompt = QStringLiteral("Buy the 15 best quality names quarterly");
const QString kRefusedPrompt = QStringLiteral("Sell covered call options every week");

// A ready page whose prompt compiled to the outcome the test reads.
void screenCompiled(StrategyLabScreenController &page, const QString &prompt)
{
    // The page must have loaded before the prompt is set and compiled, so this wait comes first.
    QTRY_VERIFY(page.page().has_value());
    page.setPrompt(prompt);
    page.compile();
    // Either result ends the wait, so a failed compile shows up in the caller's checks instead of
    // as a timeout here.
    QTRY_VERIFY(page.outcome().has_value() || page.compileError().has_value());
}

// Builds the reply to a run command with a chosen status. The prompt is fixed, so tests using this
// answer should compare the id or the status, not the prompt.
sample::HttpResponse screenRunAnswer(const QString &id, const char *status)
{
    return sample::HttpResponse::json(boost::json::object {
        {"run", {{"id", id.toStdString()}, {"status", status}, {"prompt", "Buy value"}}}});
}

} // namespace

class StrategyLabScreenTest : public QObject {
    Q_OBJECT
private slots:
    void confirmOpensTheRunOnlyOnceItIsQueued()
    {
        test::StrategyLabFixture fixture;
        StrategyLabScreenController page(*fixture.api, true);
        // The prompt is padded with spaces on both sides, yet the run is expected to carry it
        // trimmed.
        screenCompiled(page, QStringLiteral("  %1 ").arg(kSupportedPrompt));
        StrategyLabConfirmation *review = page.confirmation();
        QVERIFY(review);
        QCOMPARE(review->run().prompt, kSupportedPrompt);
        const QString id = review->run().id;

        // Still awaiting confirmation: the panel stays, actionable, with that run.
        fixture.lab().refuseNextCommand(screenRunAnswer(id, "awaiting_confirmation"));
        review->act(StrategyLabConfirmation::Action::confirm);
        // Pending is set within act() itself, before any reply can arrive, so it is checked
        // without waiting.
        QVERIFY(review->pending());
        QTRY_VERIFY(!review->pending());
        QVERIFY(review->actionable());
        QVERIFY(!page.openRunId());

        // Counted before the second confirm, so that the later comparison proves exactly one more
        // page load, whatever number came before.
        const int pageLoads
            = fixture.backend.requestCount(QStringLiteral("/api/v1/strategy-lab/page"));
        // Nothing is scripted this time, so the backend queues the run itself and the screen may
        // open it.
        review->act(StrategyLabConfirmation::Action::confirm);
        QTRY_COMPARE(page.openRunId(), id);
        QVERIFY(!page.outcome());
        QTRY_COMPARE(fixture.backend.requestCount(QStringLiteral("/api/v1/strategy-lab/page")),
            pageLoads + 1);
        // The reload has been requested by now but its reply may still be on the way, so the list
        // is read again until the new run heads it.
        QTRY_COMPARE(std::get<StrategyLabReady>(*page.page()).recentRuns.first().id, id);
    }

    // The rereads column says whether the refusal makes the panel fetch the run again, and gone
    // whether the run is lost for good. The two 409 rows differ only by code, which shows that the
    // status alone does not choose the sentence.
    void conflictsAndRefusalsOfConfirm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("rereads");
        QTest::addColumn<bool>("gone");
        QTest::newRow("active run conflict")
            << 409 << "active_run_conflict"
            << "Another Strategy Lab run is active. Wait for it to finish or cancel it, then "
               "select Confirm again."
            << false << false;
        QTest::newRow("other 409")
            << 409 << "stale"
            << "This run is no longer available to confirm. Refused." << true << false;
        QTest::newRow("422") << 422 << "invalid"
                             << "Strategy Lab cannot confirm this run. Refused." << true << false;
        QTest::newRow("404 marks the run gone")
            << 404 << "not_found"
            << "This run no longer exists, so it cannot be confirmed or cancelled." << false
            << true;
    }
    void conflictsAndRefusalsOfConfirm()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, sentence);
        QFETCH(bool, rereads);
        QFETCH(bool, gone);
        test::StrategyLabFixture fixture;
        StrategyLabScreenController page(*fixture.api, true);
        screenCompiled(page, kSupportedPrompt);
        StrategyLabConfirmation *review = page.confirmation();
        // The conflict row sends its code as the message too, so the expected sentence cannot have
        // come from the server's text. The other rows send "Refused.", which the stale and 422
        // sentences repeat and the 404 sentence leaves out.
        const QString message = code == u"active_run_conflict" ? code : QStringLiteral("Refused.");
        fixture.lab().refuseNextCommand(sample::HttpResponse::error(status, message, code));
        review->act(StrategyLabConfirmation::Action::confirm);
        QTRY_COMPARE(review->error(), sentence);
        QCOMPARE(review->gone(), gone);
        // Only a vanished run takes the buttons away; after the other refusals the user can still
        // confirm or cancel.
        QCOMPARE(review->actionable(), !gone);
        if (rereads)
            QTRY_COMPARE(fixture.reads(), 1);
        // Gives a surplus read time to arrive. Without this pause the rows that expect no read
        // would pass before one could be counted.
        QTest::qWait(20);
        QCOMPARE(fixture.reads(), rereads ? 1 : 0);
        QVERIFY(!page.openRunId());
    }

    void cancellingTellsWhatHappened()
    {
        test::StrategyLabFixture fixture;
        StrategyLabScreenController page(*fixture.api, true);
        screenCompiled(page, kSupportedPrompt);
        const QString id = page.confirmation()->run().id;
        // The cancel request is answered with a run that has already succeeded, so the notice must
        // report that final state, not a cancellation.
        fixture.lab().refuseNextCommand(screenRunAnswer(id, "succeeded"));
        page.confirmation()->act(StrategyLabConfirmation::Action::cancel);
        QTRY_COMPARE(page.cancelNotice(),
            QStringLiteral("Run %1 already finished (Succeeded), so it was not cancelled.")
                .arg(id));
        QVERIFY(!page.outcome());

        // A new compile clears the notice.
        screenCompiled(page, kSupportedPrompt);
        QVERIFY(!page.cancelNotice());
    }

    void finalRunClosestFailureGatesTheButtonUntilTheNextCompile()
    {
        test::StrategyLabFixture fixture;
        StrategyLabScreenController page(*fixture.api, true);
        screenCompiled(page, kRefusedPrompt);
        // Taken as a copy, so the run id stays usable whatever the controller later does with its
        // outcome.
        const auto refused = std::get<StrategyLabRefused>(*page.outcome());
        // A 503 is treated as passing: the error is shown but the suggestion stays runnable. The
        // 422 further down is final and blocks it until the next compile.
        fixture.lab().refuseNextCommand(
            sample::HttpResponse::error(503, QStringLiteral("Down."), QStringLiteral("down")));
        page.runClosest(*refused.runId);
        QVERIFY(page.preparingClosest());
        QTRY_VERIFY(page.closestError());
        QVERIFY(!page.closestFinal());

        fixture.lab().refuseNextCommand(
            sample::HttpResponse::error(422, QStringLiteral("Stale."), QStringLiteral("stale")));
        page.runClosest(*refused.runId);
        QTRY_VERIFY(page.closestFinal());
        QCOMPARE(page.closestError(),
            QStringLiteral("The suggested strategy no longer passes today's checks. Edit the "
                           "prompt and compile it again."));
        // Final: pressing again sends nothing.
        const int sent = fixture.reads(QStringLiteral("/run-closest"));
        page.runClosest(*refused.runId);
        // An accepted press turns this flag on at once, as the first one above showed, so false
        // here means the press was dropped. The request count alone, read without waiting, could
        // miss a late request.
        QVERIFY(!page.preparingClosest());
        QCOMPARE(fixture.reads(QStringLiteral("/run-closest")), sent);

        screenCompiled(page, kRefusedPrompt);
        QVERIFY(!page.closestFinal() && !page.closestError());
        const auto again = std::get<StrategyLabRefused>(*page.outcome());
        page.runClosest(*again.runId);
        QTRY_VERIFY(page.confirmation());
        // The prepared run carries the suggested prompt, not the refused one that was typed.
        QCOMPARE(page.confirmation()->run().prompt, *again.closestSupportedPrompt);

        // "Use this prompt" puts the closest prompt into the field and clears the result.
        screenCompiled(page, kRefusedPrompt);
        // Created after the compile, so the count of one covers adoptPrompt() alone and not the
        // setPrompt() call in the helper.
        QSignalSpy set(&page, &StrategyLabScreenController::promptSet);
        page.adoptPrompt(*again.closestSupportedPrompt);
        QCOMPARE(set.size(), 1);
        QCOMPARE(page.prompt(), *again.closestSupportedPrompt);
        QVERIFY(!page.outcome());
    }

    void pageStatesAndLoading()
    {
        test::StrategyLabFixture fixture;
        // Passing false creates the page inactive, and an inactive page must not send its first
        // request.
        StrategyLabScreenController page(*fixture.api, false);
        QVERIFY(!page.loading());
        QCOMPARE(fixture.backend.requestCount(QStringLiteral("/api/v1/strategy-lab/page")), 0);

        // Switched off before the first activation, because that activation triggers the load that
        // has to come back gated.
        sample::SampleAccounts::of(fixture.backend)
            .setLlmFeaturesEnabled(
                QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId), false);
        page.setActive(true);
        QVERIFY(page.loading());
        QTRY_VERIFY(page.page());
        QVERIFY(std::holds_alternative<StrategyLabGated>(*page.page()));

        // Later visits do not reload by themselves; "Try again" does.
        fixture.lab().setOffered(false);
        page.setActive(false);
        page.setActive(true);
        QTest::qWait(20);
        QVERIFY(std::holds_alternative<StrategyLabGated>(*page.page()));
        page.load();
        QTRY_VERIFY(std::holds_alternative<StrategyLabUnavailable>(*page.page()));
    }

    void theWidgetFollowsTheController()
    {
        test::StrategyLabFixture fixture;
        QTemporaryDir folder;
        // The preferences file lives in the temporary folder. The folder is declared first and so
        // is destroyed after the preferences and the screen that use it.
        UiPreferences preferences(folder.filePath(QStringLiteral("prefs.json")));
        test::PageContextFixture services(*fixture.api, preferences);
        StrategyLabScreen screen(services.context, {});
        screen.resize(1240, 860);
        screen.setActive(true);
        // The recent runs appear once the page is ready, so the compile button is looked up only
        // after this wait.
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("strategy-lab-recent-runs")));
        auto *compile = screen.findChild<KitButton *>(QStringLiteral("strategy-lab-compile"));
        screen.controller().setPrompt(QStringLiteral("   "));
        QVERIFY(!compile->isEnabled());
        // A prompt is cut at 4000 characters: 5000 go in and 4000 are kept.
        screen.controller().setPrompt(QStringLiteral("x").repeated(5000));
        QCOMPARE(screen.controller().prompt().size(), 4000);
        screen.controller().setPrompt(kRefusedPrompt);
        QVERIFY(compile->isEnabled());
        compile->click();
        // From here each step waits for the panel that the previous click brings up, because the
        // next button does not exist before it: refusal, confirmation, run view, then back.
        QTRY_VERIFY(screen.findChild<StrategyLabRefusalPanel *>());
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("strategy-lab-closest-echo")));
        screen.findChild<KitButton *>(QStringLiteral("strategy-lab-run-closest"))->click();
        QTRY_VERIFY(screen.findChild<StrategyLabConfirmationPanel *>());
        screen.findChild<KitButton *>(QStringLiteral("strategy-lab-confirm"))->click();
        QTRY_VERIFY(screen.runView());
        QTRY_VERIFY(screen.findChild<KitButton *>(QStringLiteral("strategy-lab-run-cancel")));
        screen.findChild<KitButton *>(QStringLiteral("strategy-lab-run-back"))->click();
        QTRY_VERIFY(!screen.runView());
    }
};

// The test class is declared in this source file, so its moc output has to be included below for
// Q_OBJECT to link.
ORVEX_TEST_MAIN(StrategyLabScreenTest)
#include "tst_strategy_lab_screen.moc"
