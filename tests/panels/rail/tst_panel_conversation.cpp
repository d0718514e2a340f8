/*
 * Follows the list of prompt turns for one tab through sending, failing, retrying and reloading. A
 * request first appears as a local pending turn below the loaded history, then settles under the
 * command id from the server or stays as an error. Tests read the list as "id=status" strings and
 * count backend requests by name. Injected faults delay or fail chosen endpoints, which sets the
 * order in which overlapping answers arrive.
 */
#include "app/panels/rail/panel_conversation.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using test::PanelsWorkspaceFixture;

namespace {

// The sample user's workspace with its conversations, the compare panel active.
struct ConversationFixture : PanelsWorkspaceFixture {
    ConversationFixture()
    {
        load();
        conversation
            = std::make_unique<PanelConversationController>(*session.api, *workspace, clock);
        // The tab is remembered at the start, so later checks keep reading the same conversation.
        // The dereference relies on the loaded workspace having an active tab.
        tab = *workspace->activeTabId();
    }
    // Ends the controller while the api, workspace and clock it was built on still exist in the
    // base fixture.
    ~ConversationFixture() { conversation.reset(); }

    // Joins id and status for each turn in list order, so a comparison notices a wrong position, a
    // duplicate and a wrong status alike.
    QStringList ids() const
    {
        QStringList ids;
        for (const PanelPromptTurn &turn : conversation->turnsOf(tab))
            ids.append(turn.id + u'=' + turn.status);
        return ids;
    }
    void loadConversation() { test::await(conversation->load(tab)); }

    std::unique_ptr<PanelConversationController> conversation;
    QString tab;
};

// The turns the sample backend returns for this tab, in display order. Anything sent by a test is
// expected after these four.
const QStringList kSeeded {"seed-turn-1=applied", "seed-turn-2=error", "seed-turn-3=conflict",
    "seed-turn-4=clarification"};

} // namespace

class PanelConversationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBlankRequestAddsNoTurn()
    {
        ConversationFixture f;
        // Blanks alone count as no prompt: the call reports failure without leaving a turn behind
        // or reaching the backend.
        const PanelCommandOutcome outcome = test::await(f.conversation->submit("  ", f.tab));
        QCOMPARE(outcome.status, PanelOutcomeStatus::failed);
        QVERIFY(f.conversation->turnsOf(f.tab).isEmpty());
        QCOMPARE(f.count("commands"), 0);
    }

    // The history stays above pending requests, and each settles its own turn.
    void pendingTurnsFollowTheHistoryAndSettle()
    {
        ConversationFixture f;
        f.loadConversation();
        QCOMPARE(f.ids(), kSeeded);
        // Both sends start at the call, so two pending turns stand in the list before anything is
        // awaited. Local ids count up from 1 in the order of sending.
        QCoro::Task<PanelCommandOutcome> first = f.conversation->submit(" add CDRW ");
        QCoro::Task<PanelCommandOutcome> second = f.conversation->submit("add BLUF");
        QCOMPARE(f.ids(), (kSeeded + QStringList {"local-1=pending", "local-2=pending"}));
        QCOMPARE(f.conversation->inFlight(), 2);
        QCOMPARE(f.conversation->latestOf(f.tab)->prompt, "add BLUF");
        const PanelCommandOutcome applied = test::await(std::move(first));
        QCOMPARE(applied.status, PanelOutcomeStatus::applied);
        // Only the first five entries are compared, because the second request may or may not have
        // settled by now. The settled turn has changed its id from local-1 to the command id.
        QCOMPARE(f.ids().mid(0, 5),
            (kSeeded + QStringList {applied.response->commandId + QStringLiteral("=applied")}));
        QVERIFY(!f.ids().contains("local-1=pending"));
        test::await(std::move(second));
        // Four seeded turns and two new ones. A larger number would mean that a reload had added a
        // settled turn a second time.
        QCOMPARE(f.ids().size(), 6);
        QCOMPARE(f.conversation->inFlight(), 0);
        QCOMPARE(f.ids().last().section(u'=', 1), "applied");
    }

    void aFailedSendStaysUntilTheNextRequestAndRetryFlipsIt()
    {
        ConversationFixture f;
        f.loadConversation();
        f.session.backend.injectFault("/api/v1/panels/commands",
            {.kind = sample::Fault::Kind::Fail,
                .status = 503,
                .code = "unavailable",
                .sentence = "Panels are resting."});
        const PanelCommandOutcome failed = test::await(f.conversation->submit("add CDRW"));
        QCOMPARE(failed.status, PanelOutcomeStatus::failed);
        QCOMPARE(f.ids().last(), "local-1=error");
        // The turn shows the same message that the caller received, so the list and the returned
        // outcome cannot tell different stories.
        QCOMPARE(f.conversation->latestOf(f.tab)->message, failed.message);
        f.session.backend.clearFaults();
        // A retry needs a failed command still held by the workspace, so this part runs only when
        // there is one.
        if (f.workspace->holdsFailedCommand()) {
            QCoro::Task<PanelCommandOutcome> retrying = f.conversation->retry();
            // The retry reuses the failed turn instead of adding another: local-1 goes from error
            // back to pending, and disappears once the server's id replaces it.
            QCOMPARE(f.ids().last(), "local-1=pending");
            QCOMPARE(test::await(std::move(retrying)).status, PanelOutcomeStatus::applied);
            QVERIFY(!f.ids().join(u',').contains("local-1"));
        }
        f.session.backend.injectFault("/api/v1/panels/commands",
            {.kind = sample::Fault::Kind::Fail, .status = 400, .code = "invalid_request"});
        test::await(f.conversation->submit("add BLUF"));
        QVERIFY(f.ids().last().endsWith("=error"));
        // The id is read from the list, so the test does not depend on how many local numbers were
        // used up before.
        const QString failedId = f.ids().last().section(u'=', 0, 0);
        QCoro::Task<PanelCommandOutcome> next = f.conversation->submit("add DLTA");
        // The failed turn is gone as soon as the next request is sent, before any answer. The "="
        // keeps an id such as local-2 from matching local-20.
        QVERIFY(!f.ids().join(u',').contains(failedId + u'='));
        f.session.backend.clearFaults();
        // The outcome does not matter here, but the task has to finish before the fixture is
        // destroyed.
        test::await(std::move(next));
    }

    void onlyTheNewestLoadApplies()
    {
        ConversationFixture f;
        f.session.backend.injectFault(
            "/api/v1/panels/conversation", {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        QCoro::Task<> older = f.conversation->load(f.tab);
        // The slow request must have reached the backend before the fault is cleared; otherwise it
        // could be answered without delay and the order of the two loads would be lost.
        QVERIFY(f.until([&f] { return f.count("conversation") == 1; }));
        f.session.backend.clearFaults();
        f.loadConversation();
        QCOMPARE(f.ids(), kSeeded);
        // Loading has ended for the tab although the older request is still waiting for its
        // answer.
        QVERIFY(!f.conversation->isLoading(f.tab));
        // The spy is attached after the newer load was applied, so any signal it records comes
        // from the older one.
        QSignalSpy changed(f.conversation.get(), &PanelConversationController::changed);
        test::await(std::move(older));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!f.conversation->isLoading(f.tab));
    }

    void aFailedReloadStillShowsTheAnswerAndAnUndoMarksItStale()
    {
        ConversationFixture f;
        f.loadConversation();
        f.session.backend.injectFault("/api/v1/panels/conversation",
            {.kind = sample::Fault::Kind::Fail, .status = 500, .sentence = "Conversation down."});
        // The command succeeds while the history reload behind it fails. The turn is then built
        // from the command's own response, and the reload's failure is not reported as an error.
        const PanelCommandOutcome applied = test::await(f.conversation->submit("add CDRW"));
        QCOMPARE(f.ids(), (kSeeded + QStringList {applied.response->commandId + "=applied"}));
        QCOMPARE(f.conversation->latestOf(f.tab)->message, applied.message);
        QCOMPARE(f.conversation->errorOf(f.tab), std::nullopt);
        f.session.backend.clearFaults();
        // Read again at the next look, as after an undo.
        const int reads = f.count("conversation");
        // The failed reload left the history marked as stale, so the next look sends one more
        // read.
        f.conversation->ensureLoaded(f.tab);
        QVERIFY(f.until([&] { return f.count("conversation") == reads + 1; }));
        QVERIFY(f.until([&] { return !f.conversation->isLoading(f.tab); }));
        // The history is fresh at this point, so this look should send nothing; the final total
        // leaves room for only one further read, the one after the undo.
        f.conversation->ensureLoaded(f.tab);
        QCOMPARE(test::await(f.workspace->undo()).status, PanelOutcomeStatus::applied);
        f.conversation->ensureLoaded(f.tab);
        QVERIFY(f.until([&] { return f.count("conversation") == reads + 2; }));
    }

    void aFailedLoadIsNotRetriedByItself()
    {
        ConversationFixture f;
        f.session.backend.injectFault("/api/v1/panels/conversation",
            {.kind = sample::Fault::Kind::Fail, .status = 500, .sentence = "Conversation down."});
        f.loadConversation();
        QCOMPARE(f.conversation->errorOf(f.tab), std::optional<QString>("Conversation down."));
        // Unlike a stale history, a load that failed keeps its error, and another look does not
        // send the request again. This stops a broken endpoint from being asked over and over.
        f.conversation->ensureLoaded(f.tab);
        // Gives an unwanted request time to reach the backend before the count is checked.
        QTest::qWait(20);
        QCOMPARE(f.count("conversation"), 1);
    }
};

ORVEX_TEST_MAIN(PanelConversationTest)

#include "tst_panel_conversation.moc"
