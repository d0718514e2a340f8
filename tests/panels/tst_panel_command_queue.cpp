/*
 * Drives the panels workspace controller against a sample backend with a hand-moved clock, to pin
 * down how commands are queued, merged, sent again, retried, undone and closed. A test usually
 * loads the fixture, makes the backend withhold, stall or refuse answers, starts calls as
 * coroutine tasks, moves the clock and then awaits the outcomes. The requests recorded under
 * "commands" and "state" show what was really sent. Order matters throughout: a call only waits in
 * the queue if an earlier command is already out, and time passes only when a test advances it.
 */
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using test::PanelsWorkspaceFixture;

namespace {

// Expected both as the outcome's message and as the workspace's error message.
const QString kConflict = "Your panels changed elsewhere. They have been reloaded.";

// Takes a QString because the coalescing rows are filled in with ids before they are parsed.
boost::json::array queueOperations(const QString &text)
{
    return boost::json::parse(text.toStdString()).as_array();
}

// The screen panel's table.
QString screenTableId(PanelsWorkspaceFixture &f)
{
    // The first table in the first tab is taken, so the tab has to be loaded already.
    for (const PanelWidget &widget : f.workspace->state()->tabs().at(0)->document().widgets())
        if (widget.isTable())
            return widget.id();
    // Without a table the id is empty, and operations built from it would name no widget.
    return {};
}

// The index counts transmissions, not commands: a command sent three times fills three places, all
// with the same id.
std::string sentId(PanelsWorkspaceFixture &f, int index)
{
    return std::string(f.body("commands", index).at("command_id").as_string());
}

} // namespace

class PanelCommandQueueTest : public QObject {
    Q_OBJECT
private slots:
    // Calls made while an earlier command is out: waiting edits of one table merge into one
    // operation, later keys winning, and share one outcome; anything else is sent on its own.
    void coalescing_data()
    {
        QTest::addColumn<bool>("blocked"); // another command is out first
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("merged"); // empty: sent apart
        // "%1" and "%2" are filled in while the rows are built. "@" and "#" stay in the text for
        // the test itself, because the real table and tab ids are known only after the fixture has
        // loaded.
        const QString edit = R"([{"op": "update_table", "widget_id": "%1", %2}])";
        // The later "table" replaces the earlier one as a whole, giving title "B", while "limit"
        // is missing from the second edit and keeps its 5.
        QTest::newRow("waiting edits of one table")
            << true << edit.arg("@", R"("table": {"title": "A"}, "limit": 5)")
            << edit.arg("@", R"("table": {"title": "B"})")
            << edit.arg("@", R"("table": {"title": "B"}, "limit": 5)");
        // Nothing is out before these two, so the first edit is sent at once. What is already
        // under way can no longer take in the second edit.
        QTest::newRow("an edit being sent")
            << false << edit.arg("@", R"("limit": 5)") << edit.arg("@", R"("limit": 6)") << "";
        QTest::newRow("renames without their own tab")
            << true << R"([{"op": "rename_tab", "title": "A"}])"
            << R"([{"op": "rename_tab", "title": "B"}])"
            << "";
        // Both calls wait and start with a rename of the same tab, but a call with two operations
        // has no key to merge by.
        QTest::newRow("two operations")
            << true << R"([{"op": "rename_tab", "tab_id": "#", "title": "A"}, {"op": "x"}])"
            << R"([{"op": "rename_tab", "tab_id": "#", "title": "B"}, {"op": "x"}])"
            << "";
    }
    void coalescing()
    {
        QFETCH(bool, blocked);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, merged);
        PanelsWorkspaceFixture f;
        f.load();
        // Puts the first panel's table id in place of "@" and the fourth tab's id in place of "#",
        // then parses the result.
        const auto expand = [&f](QString text) {
            return queueOperations(text.replace("@", screenTableId(f)).replace("#", f.tabId(3)));
        };
        // Losing one answer keeps the first command out long enough for the later calls to meet a
        // busy queue.
        f.panels().withholdAnswersAfterApplying(1);
        std::optional<QCoro::Task<PanelCommandOutcome>> blocker;
        // Has to start before the two calls under test, so that it is the one being sent while
        // they wait.
        if (blocked)
            blocker = f.workspace->renameTab(f.tabId(2), "Blocker");
        QCoro::Task<PanelCommandOutcome> one = f.workspace->runOperations(expand(first));
        // Waits until a command has really left. Without a blocker that is the first edit itself,
        // so the second call arrives while it is being sent.
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        QCoro::Task<PanelCommandOutcome> two = f.workspace->runOperations(expand(second));
        QVERIFY(f.timeOutAndResend());
        // Both calls, and the blocker if there is one, have to finish before the requests are
        // counted.
        const PanelCommandOutcome a = test::await(std::move(one));
        const PanelCommandOutcome b = test::await(std::move(two));
        if (blocker)
            test::await(std::move(*blocker));

        // The command out first is sent twice: its answer is lost once.
        if (merged.isEmpty()) {
            // With a blocker, two transmissions of it plus one for each call make 4. Without one,
            // two of the first call plus one of the second make 3.
            QCOMPARE(f.count("commands"), blocked ? 4 : 3);
            QCOMPARE(f.body("commands", f.count("commands") - 1).at("operations"),
                boost::json::value(expand(second)));
        } else {
            // Two transmissions of the blocker and one merged command make 3, so the merged
            // operations are in the body at index 2.
            QCOMPARE(f.count("commands"), 3);
            QCOMPARE(f.body("commands", 2).at("operations"), boost::json::value(expand(merged)));
            // Both callers get the response of the one command that stood for them.
            QCOMPARE(a.response, b.response);
        }
    }

    // Lost answers are waited out and the same command is sent again, at most three times in
    // all, 700 ms apart: the server sees one id and one expected revision three times.
    void lostAnswersResendTheSameCommand()
    {
        PanelsWorkspaceFixture f;
        f.load();
        // Two answers are lost after the change was applied, so only the third transmission can
        // bring the result.
        f.panels().withholdAnswersAfterApplying(2);
        QCoro::Task<PanelCommandOutcome> renaming = f.workspace->renameTab(f.tabId(0), "Once");
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        // The first step lets the request time out. The second stops one millisecond short of the
        // resend delay, so the count has to be 1 still, and the next millisecond sends the command
        // again.
        f.clock.advance(Millis(90'000));
        f.clock.advance(PanelsWorkspaceController::kResendDelay - Millis(1));
        QCOMPARE(f.count("commands"), 1);
        QVERIFY(f.advanceUntil([&f] { return f.count("commands") == 2; }, Millis(1)));
        QVERIFY(f.timeOutAndResend());
        const PanelCommandOutcome outcome = test::await(std::move(renaming));
        QCOMPARE(outcome.status, PanelOutcomeStatus::applied);
        // The server's own count agrees: one id arrived three times, not three commands once.
        QCOMPARE(f.panels().transmissions(f.userId(), QString::fromStdString(sentId(f, 0))), 3);
        // The resends keep revision 1 although the rename has already been applied on the server.
        // A new id or revision would make them a different command.
        for (int index : {1, 2}) {
            QCOMPARE(sentId(f, index), sentId(f, 0));
            QCOMPARE(f.body("commands", index).at("expected_revision"), 1);
        }
        QCOMPARE(f.workspace->state()->tabs().at(0)->title(), "Once");
    }

    // Three lost transmissions fail retryably, and a retry sends the same command once more,
    // unless another command started in between.
    void exhaustedSendsAreRetried_data()
    {
        QTest::addColumn<bool>("anotherBetween");
        QTest::newRow("retried") << false;
        QTest::newRow("another command started") << true;
    }
    void exhaustedSendsAreRetried()
    {
        QFETCH(bool, anotherBetween);
        PanelsWorkspaceFixture f;
        f.load();
        // The fault stays in force for every transmission until clearFaults is called.
        f.session.backend.injectFault(
            "/api/v1/panels/commands", {.kind = sample::Fault::Kind::Stall});
        QCoro::Task<PanelCommandOutcome> renaming = f.workspace->renameTab(f.tabId(0), "Later");
        std::optional<QCoro::Task<PanelCommandOutcome>> another;
        // This call queues behind the rename and starts only when the rename has given up.
        if (anotherBetween)
            another = f.workspace->archiveTab(f.tabId(3));
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        // Each of these two calls loses a transmission and lets the next one go out, which makes
        // three. The third is then only timed out by the clock step, since no resend follows it.
        QVERIFY(f.timeOutAndResend());
        QVERIFY(f.timeOutAndResend());
        f.clock.advance(Millis(90'000));
        const PanelCommandOutcome failed = test::await(std::move(renaming));
        QCOMPARE(failed.status, PanelOutcomeStatus::failed);
        QVERIFY(failed.retryable);
        QCOMPARE(failed.message, "The Go API took too long to respond. Try again.");
        // The failure is both returned to the caller and shown by the workspace.
        QCOMPARE(f.workspace->errorMessage(), std::optional(failed.message));
        // The outcome names the id that was sent, so the failed command can still be identified.
        QCOMPARE(failed.attemptedCommandId, std::optional(QString::fromStdString(sentId(f, 0))));
        QCOMPARE(failed.transportFailure, std::optional(PanelTransportFailure::timeout));

        if (anotherBetween) {
            // Three transmissions of the rename and the first of the archive make 4. Once that
            // other command has started, the failed one can no longer be retried.
            QVERIFY(f.until([&f] { return f.count("commands") == 4; }));
            QCOMPARE(test::await(f.workspace->retryFailed()).message, "There is nothing to retry.");
            return;
        }
        // The stall has to go first, or the retry would run into the same timeouts.
        f.session.backend.clearFaults();
        QCOMPARE(test::await(f.workspace->retryFailed()).status, PanelOutcomeStatus::applied);
        QCOMPARE(f.count("commands"), 4);
        // The retry is the fourth transmission and repeats the id and the expected revision of the
        // first, so it is still the same command.
        QCOMPARE(sentId(f, 3), sentId(f, 0));
        QCOMPARE(f.body("commands", 3).at("expected_revision"), 1);
        // A successful retry uses up the failed command, so a second one finds nothing.
        QCOMPARE(test::await(f.workspace->retryFailed()).message, "There is nothing to retry.");
    }

    // After a conflict the workspace is read again. Operations whose targets are all still
    // there go once more with a fresh id on the new revision; a gone target, a whole value built
    // on the old view, and a prompt end in the conflict.
    void conflicts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<PanelOutcomeStatus>("status");
        QTest::addColumn<int>("sends");
        QTest::newRow("a rename is sent again") << "rename" << PanelOutcomeStatus::applied << 2;
        QTest::newRow("a deleted panel") << "gone" << PanelOutcomeStatus::conflict << 1;
        QTest::newRow("a table's whole settings") << "table" << PanelOutcomeStatus::conflict << 1;
        QTest::newRow("a prompt") << "prompt" << PanelOutcomeStatus::conflict << 1;
    }
    void conflicts()
    {
        QFETCH(QString, call);
        QFETCH(int, sends);
        PanelsWorkspaceFixture f;
        f.load();
        // The fourth tab is removed on the server only after loading. The workspace still holds it
        // when the rename is made, and learns that it is gone from the read after the conflict.
        if (call == "gone") {
            auto &tabs = f.server().tabs;
            tabs.erase(tabs.begin() + 3);
        }
        // Moves the server to revision 2 while the workspace still expects 1, which makes the
        // first transmission conflict.
        f.panels().changeElsewhere(f.userId());
        PanelCommandOutcome outcome;
        if (call == "prompt")
            outcome = test::await(f.workspace->sendPrompt("add ALPN"));
        else if (call == "table")
            outcome = test::await(f.workspace->runOperations({{{"op", "update_table"},
                {"widget_id", screenTableId(f).toStdString()}, {"table", {{"title", "Mine"}}}}}));
        else
            outcome = test::await(f.workspace->renameTab(f.tabId(call == "gone" ? 3 : 0), "New"));
        QTEST(outcome.status, "status");
        QCOMPARE(f.count("commands"), sends);
        // One read comes from loading and one from the conflict, whether or not the command is
        // sent again.
        QCOMPARE(f.count("state"), 2);
        // Loading gave revision 1 and the change elsewhere 2. A rename that is sent again makes it
        // 3, otherwise the workspace stops at 2.
        QCOMPARE(f.workspace->revision(), sends == 2 ? 3 : 2);
        if (sends == 2) {
            // Unlike a resend after a lost answer, this is a new command: it has its own id and
            // expects the revision just read.
            QVERIFY(sentId(f, 1) != sentId(f, 0));
            QCOMPARE(f.body("commands", 1).at("expected_revision"), 2);
            // A conflict that was solved by sending again leaves no message behind.
            QVERIFY(!f.workspace->errorMessage());
        } else {
            QCOMPARE(outcome.message, kConflict);
            QCOMPARE(f.workspace->errorMessage(), std::optional(kConflict));
        }
    }

    // A target the server no longer has fails for good and makes the workspace read again.
    void notFoundRefreshes()
    {
        PanelsWorkspaceFixture f;
        f.load();
        // The backend answers this one with a real error instead of staying silent, so nothing is
        // sent again.
        f.session.backend.injectFault("/api/v1/panels/commands",
            {.status = 404, .code = "not_found", .sentence = "This widget no longer exists."});
        const auto outcome = test::await(f.workspace->runOperations(
            {{{"op", "remove_widget"}, {"widget_id", screenTableId(f).toStdString()}}}));
        QCOMPARE(outcome.status, PanelOutcomeStatus::failed);
        QCOMPARE(outcome.message, "This widget no longer exists.");
        QVERIFY(!outcome.retryable);
        // Waits for the second read, because the outcome alone does not show that the refresh has
        // been made.
        QVERIFY(f.until([&f] { return f.count("state") == 2; }));
    }

    // An answer older than the state held still ends its call, but neither its state nor its
    // undo is taken.
    void anOlderAnswerKeepsTheNewerState()
    {
        PanelsWorkspaceFixture f;
        f.load();
        // The rename is applied as revision 2, but its answer is held back so that a newer state
        // can overtake it.
        f.panels().withholdAnswersAfterApplying(1);
        QCoro::Task<PanelCommandOutcome> renaming = f.workspace->renameTab(f.tabId(0), "Older");
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        f.panels().changeElsewhere(f.userId());
        // Read while the rename is still out, this brings the workspace to revision 3.
        QVERIFY(test::await(f.workspace->refresh(true)));
        QCOMPARE(f.workspace->revision(), 3);
        const PanelStateRef newer = f.workspace->state();
        QVERIFY(f.timeOutAndResend());
        const auto outcome = test::await(std::move(renaming));
        QCOMPARE(outcome.status, PanelOutcomeStatus::applied);
        // The caller still gets the response of its own command with revision 2, although the
        // workspace stays at 3.
        QCOMPARE(outcome.response->state->revision(), 2);
        // The state taken before the late answer has to be the one still held afterwards.
        QCOMPARE(f.workspace->state(), newer);
        QVERIFY(!f.workspace->canUndo());
    }

    // Undo reverts the last change and can itself be undone, until any newer revision arrives.
    void undoEndsWithANewerRevision()
    {
        PanelsWorkspaceFixture f;
        f.load();
        const QString title = f.workspace->state()->tabs().at(0)->title();
        const auto renamed = test::await(f.workspace->renameTab(f.tabId(0), "Undo me"));
        QVERIFY(f.workspace->canUndo());
        // What would be undone is identified by the id of the command that made the change.
        QCOMPARE(f.workspace->undoCommandId(), std::optional(renamed.response->commandId));
        QCOMPARE(test::await(f.workspace->undo()).status, PanelOutcomeStatus::applied);
        QCOMPARE(f.workspace->state()->tabs().at(0)->title(), title);
        // The undo is a change of its own, so it can be undone in turn.
        QVERIFY(f.workspace->canUndo());

        // The change elsewhere brings a newer revision, and reading it takes the undo away.
        f.panels().changeElsewhere(f.userId());
        QVERIFY(test::await(f.workspace->refresh()));
        QVERIFY(!f.workspace->canUndo());
        QCOMPARE(test::await(f.workspace->undo()).message, "There is nothing to undo right now.");
        // Only the first undo reached the server; the refused one was answered without a request.
        QCOMPARE(f.count("commands/{id}/undo"), 1);
    }

    void anUnknownOperationIsUnsupported()
    {
        PanelsWorkspaceFixture f;
        f.load();
        // The nested braces build an array with one object that has the single pair "op" and
        // "frobnicate".
        const auto outcome = test::await(f.workspace->runOperations({{{"op", "frobnicate"}}}));
        QCOMPARE(outcome.status, PanelOutcomeStatus::unsupported);
        QCOMPARE(outcome.message, "Panels cannot do \"frobnicate\".");
        QVERIFY(outcome.response);
    }

    // Disposing ends every waiting call at once; the one being sent ends before it would send
    // again, and nothing reaches the closed outcome stream.
    void disposeWithThreeWaiting()
    {
        PanelsWorkspaceFixture f;
        f.load();
        // Keeps the rename out, so that the three calls below have to wait behind it.
        f.panels().withholdAnswersAfterApplying(1);
        QCoro::Task<PanelCommandOutcome> running = f.workspace->renameTab(f.tabId(0), "Out");
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        std::vector<QCoro::Task<PanelCommandOutcome>> waiting;
        waiting.push_back(f.workspace->sendPrompt("add ALPN"));
        waiting.push_back(f.workspace->archiveTab(f.tabId(3)));
        waiting.push_back(f.workspace->runOperations({{{"op", "x"}}}));
        // Created just before disposing, so it counts only what is emitted from then on.
        QSignalSpy outcomes(f.workspace.get(), &PanelsWorkspaceController::outcomes);
        f.workspace->dispose();
        // No clock step is needed here: the waiting calls end because of the disposal, not by a
        // timeout.
        for (QCoro::Task<PanelCommandOutcome> &each : waiting)
            QCOMPARE(test::await(std::move(each)).message, "Panels was closed.");
        // The rename is still waiting for its lost answer. It ends after this timeout, at the
        // point where it would otherwise be sent again, so the count below stays 1.
        f.clock.advance(Millis(90'000));
        QVERIFY(f.advanceUntil([&running] { return running.isReady(); }));
        QCOMPARE(test::await(std::move(running)).message, "Panels was closed.");
        QCOMPARE(f.count("commands"), 1);
        QCOMPARE(outcomes.count(), 0);
    }

    // Edits that could merge leave the workspace free for other work; anything else makes it
    // busy. Either way it is saving.
    void busyAndSaving()
    {
        PanelsWorkspaceFixture f;
        f.load();
        f.panels().withholdAnswersAfterApplying(1);
        const std::string table = screenTableId(f).toStdString();
        // An edit of one table and a rename of a named tab can both merge with later ones, so they
        // count as saving but not as busy.
        QCoro::Task<PanelCommandOutcome> edit = f.workspace->runOperations(
            {{{"op", "update_table"}, {"widget_id", table}, {"limit", 5}}});
        QCoro::Task<PanelCommandOutcome> rename = f.workspace->renameTab(f.tabId(3), "R");
        // Nothing is awaited between the calls and these checks, so the flags have to change as
        // soon as the calls are made.
        QVERIFY(f.workspace->saving());
        QVERIFY(!f.workspace->busy());
        // A prompt cannot merge, so it turns the workspace busy even while it is still waiting.
        QCoro::Task<PanelCommandOutcome> prompt = f.workspace->sendPrompt("add ALPN");
        QVERIFY(f.workspace->busy());
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        QVERIFY(f.timeOutAndResend());
        test::await(std::move(edit));
        test::await(std::move(rename));
        test::await(std::move(prompt));
        QVERIFY(!f.workspace->saving());
        QVERIFY(!f.workspace->busy());
    }

    // Calls refused before they are queued.
    void refusals()
    {
        PanelsWorkspaceFixture f;
        // Called before load on purpose: without a state the call is refused, whatever it asks
        // for.
        QCOMPARE(test::await(f.workspace->renameTab("t", "A")).message,
            "Panels is not ready yet. Try again in a moment.");
        f.load();
        QCOMPARE(test::await(f.workspace->runOperations({})).message, "Nothing to change.");
        // Blanks alone count as an empty prompt.
        QCOMPARE(test::await(f.workspace->sendPrompt("   ")).message, "Type a request first.");
        QCOMPARE(f.count("commands"), 0);
    }
};

ORVEX_TEST_MAIN(PanelCommandQueueTest)
#include "tst_panel_command_queue.moc"
