/*
 * Drives the observation state of one research run through its transitions and checks the state
 * that comes back. Event frames, controls, run snapshots, stage lists and connection changes each
 * produce a new state and leave the old one as it was, so one starting state can serve several
 * cases. Transitions raise pending flags and queue artifacts; takeOrvexResearchWork hands these
 * out and clears them, and requeueOrvexResearchWork puts them back. Input from the server carries
 * the epoch it was requested under, and a mismatch leaves the state unchanged.
 */
#include "app/research/orvex_research_frame_validation.h"
#include "app/research/orvex_research_reducer.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

const QString kRun = QStringLiteral("11111111-1111-4111-8111-111111111111");
// kHeld is passed in as already held, so it must not be queued. kEvidence sits on a stage but is
// not held, kFinal comes from the run itself, and kCommitted first appears through a frame or a
// later stage list.
const QString kHeld = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kEvidence = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002");
const QString kFinal = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003");
const QString kCommitted = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000004");

// The defaults give generation 1 and revision 5, which becomes the cursor, so sequence 6 is the
// next frame expected in these tests. Text in extra lands inside the JSON object after updated_at
// and must therefore begin with a comma.
OrvexResearchRunView runView(const QString &status = "running", int generation = 1,
    int revision = 5, const QString &extra = {})
{
    return OrvexResearchRunView::fromJson(
        jsonObject(QStringLiteral(R"({"id": "%1", "status": "%2", "generation": %3, "revision": %4,
            "created_at": "2024-03-01T10:00:00Z", "updated_at": "2024-03-01T10:05:00Z" %5})")
                       .arg(kRun, status)
                       .arg(generation)
                       .arg(revision)
                       .arg(extra)));
}

// Tests address these stages by index: 0 is the finished evidence stage, 1 a valuation that failed
// with a timeout and still has an artifact, 2 a blocked debate without one. Reordering them would
// break those checks.
QList<OrvexResearchStageView> stageViews()
{
    return OrvexResearchStagePage::fromJson(jsonObject(QStringLiteral(R"({"stages": [
        {"id": "s0", "node_key": "evidence", "status": "succeeded", "current_artifact_id": "%1"},
        {"id": "s1", "node_key": "analyst.valuation", "status": "failed",
         "last_error_category": "timeout", "current_artifact_id": "%2"},
        {"id": "s2", "node_key": "debate", "status": "blocked"}]})")
                                                           .arg(kEvidence, kHeld)))
        .stages;
}

// Starts at epoch 0 with the initial work already taken. Otherwise kEvidence would still be queued
// and would show up in the queue sizes that later tests count.
OrvexResearchObservationState observed(const OrvexResearchRunView &run = runView())
{
    return takeOrvexResearchWork(initialOrvexResearchObservation(run, stageViews(), {kHeld})).first;
}

// The sequence fills both the first and the third member, so the two agree in every frame built
// here.
OrvexResearchValidatedEventFrame frame(const QString &type, qint64 sequence, qint64 generation = 1,
    std::optional<OrvexResearchNodeKey> nodeKey = {}, std::optional<QString> artifactId = {})
{
    // The node's text is derived from its enum value, so both forms agree; without a node key both
    // stay empty.
    std::optional<QString> text;
    if (nodeKey)
        text = QString::fromLatin1(research::wireName(*nodeKey));
    return {sequence, kRun, sequence, generation, type, nodeKey, text, artifactId};
}

const OrvexResearchStageView &stage(const OrvexResearchObservationState &state, int index)
{
    // The list holds pointers. The reference leads to a stage owned through the state, so keep
    // that state in a variable while using it.
    return *state.stages()[index];
}

bool sameState(const OrvexResearchObservationState &a, const OrvexResearchObservationState &b)
{
    // The run and the stages are compared through their pointers, which is stricter than equal
    // contents: an ignored input has to hand back the very same objects, not rebuilt ones.
    return a.epoch() == b.epoch() && a.generation() == b.generation() && a.cursor() == b.cursor()
        && a.sharedRun() == b.sharedRun() && a.stages() == b.stages() && a.pending() == b.pending()
        && a.fetchQueue() == b.fetchQueue() && a.seenArtifacts() == b.seenArtifacts()
        && a.connection() == b.connection() && a.failures() == b.failures();
}

} // namespace

class ResearchReducerTest : public QObject {
    Q_OBJECT
private slots:
    void initialQueuesWhatIsNotHeld()
    {
        // No stage carries kFinal; it is named only by the run, and it has to be queued all the
        // same.
        const auto state = initialOrvexResearchObservation(
            runView("running", 3, 5, QStringLiteral(R"(, "final_artifact_id": "%1")").arg(kFinal)),
            stageViews(), {kHeld});
        QCOMPARE(state.runId(), kRun);
        QCOMPARE(state.generation(), 3);
        QCOMPARE(state.cursor(), 5);
        QCOMPARE(state.connection(), OrvexResearchConnectionMode::idle);
        // Stage artifacts come first, in stage order, and the run's final artifact last. kHeld is
        // left out although a stage points to it.
        QCOMPARE(state.fetchQueue(),
            (QList<OrvexResearchQueuedArtifact> {
                {kEvidence, OrvexResearchNodeKey::evidence, "evidence"},
                {kFinal, OrvexResearchNodeKey::finalDossier, "final_dossier"}}));
        // Queued ids count as seen at once, before anything is fetched, so a later mention of the
        // same id does not queue it again.
        QCOMPARE(state.seenArtifacts().toList(), QStringList({kHeld, kEvidence, kFinal}));
        // A run view without a usable generation starts at 1, not 0, while the cursor starts at 0.
        const auto fresh = initialOrvexResearchObservation(OrvexResearchRunView {}, {}, {});
        QCOMPARE(fresh.generation(), 1);
        QCOMPARE(fresh.cursor(), 0);
    }

    void framesOutOfOrder()
    {
        const auto state = observed();
        // With the cursor at 5, sequence 5 is a repeat and 4 is older. The third frame has the
        // right sequence but belongs to generation 0, behind the current 1.
        for (const auto &ignored :
            {frame("stage.started", 5), frame("stage.started", 4), frame("stage.started", 6, 0)})
            QVERIFY(sameState(applyOrvexResearchFrame(state, ignored, 0), state));
        // The sequence is the expected one, but epoch 1 does not match the state's epoch 0, so the
        // frame is dropped.
        QVERIFY(sameState(applyOrvexResearchFrame(state, frame("stage.started", 6), 1), state));

        // Going from 5 to 7 means frame 6 was missed. The frame is not applied and the cursor
        // stays at 5; instead both the run and the stages are marked for reading again, and the
        // new epoch shuts out answers still on their way from the old one.
        const auto gap = applyOrvexResearchFrame(state, frame("stage.started", 7), 0);
        QCOMPARE(gap.epoch(), 1);
        QCOMPARE(gap.cursor(), 5);
        QCOMPARE(gap.pending(), (OrvexResearchPendingFlags {true, true}));
        QCOMPARE(gap.connection(), OrvexResearchConnectionMode::connecting);

        // A frame of a newer generation moves the cursor and the generation but does not touch the
        // stage: debate stays blocked, because the list held still belongs to generation 1.
        const auto newer = applyOrvexResearchFrame(
            state, frame("stage.started", 6, 2, OrvexResearchNodeKey::debate), 0);
        QCOMPARE(newer.epoch(), 1);
        QCOMPARE(newer.cursor(), 6);
        QCOMPARE(newer.generation(), 2);
        QCOMPARE(newer.run().generation, OrvexResearchIntegerView::of(2));
        QCOMPARE(stage(newer, 2).status, OrvexResearchStageStatus::blocked);
    }

    void frameTypes()
    {
        // Each frame below is applied to this same state and not to the previous result, which is
        // why they nearly all carry sequence 6.
        const auto state = observed();
        const auto started = applyOrvexResearchFrame(
            state, frame("stage.started", 6, 1, OrvexResearchNodeKey::debate), 0);
        QCOMPARE(started.cursor(), 6);
        QCOMPARE(stage(started, 2).status, OrvexResearchStageStatus::running);
        QCOMPARE(stage(started, 2).rawStatus, "running");
        // Only the named stage is replaced. The others stay the same shared objects, so a pointer
        // comparison can tell what changed.
        QCOMPARE(started.stages()[0], state.stages()[0]);
        QCOMPARE(started.pending(), (OrvexResearchPendingFlags {false, true}));

        // A scheduled retry puts the stage back to queued but keeps the timeout, so the reason for
        // the retry can still be shown.
        const auto retry = applyOrvexResearchFrame(
            state, frame("stage.retry_scheduled", 6, 1, OrvexResearchNodeKey::analystValuation), 0);
        QCOMPARE(stage(retry, 1).rawStatus, "queued");
        QCOMPARE(stage(retry, 1).lastErrorCategory, OrvexResearchErrorCategory::timeout);

        // A commit settles the stage in one step: it succeeds, both forms of the error are
        // cleared, and kCommitted takes the place of kHeld as the current artifact.
        const auto committed = applyOrvexResearchFrame(state,
            frame("artifact.committed", 6, 1, OrvexResearchNodeKey::analystValuation, kCommitted),
            0);
        QCOMPARE(stage(committed, 1).status, OrvexResearchStageStatus::succeeded);
        QVERIFY(
            !stage(committed, 1).lastErrorCategory && !stage(committed, 1).rawLastErrorCategory);
        QCOMPARE(stage(committed, 1).currentArtifactId, kCommitted);
        QCOMPARE(committed.fetchQueue().size(), 1);
        QCOMPARE(committed.fetchQueue()[0].artifactId, kCommitted);
        QVERIFY(committed.seenArtifacts().contains(kCommitted));
        // Committed again (after a recovery, say): not fetched twice.
        auto again
            = frame("artifact.committed", 7, 1, OrvexResearchNodeKey::analystValuation, kCommitted);
        // The queue is emptied before the second commit, so a count of zero can only come from the
        // seen ids, which survive taking the work. The frame needs sequence 7 because the first
        // commit moved the cursor to 6.
        QCOMPARE(takeOrvexResearchWork(
                     applyOrvexResearchFrame(takeOrvexResearchWork(committed).first, again, 0))
                     .second.artifacts.size(),
            0);

        // The run is shown as canceling straight from the frame, and both reads are requested to
        // learn the actual outcome.
        const auto canceling = applyOrvexResearchFrame(state, frame("run.cancel_requested", 6), 0);
        QCOMPARE(canceling.run().status, OrvexResearchRunStatus::canceling);
        QCOMPARE(canceling.run().rawStatus, "canceling");
        QCOMPARE(canceling.pending(), (OrvexResearchPendingFlags {true, true}));
        // A run that has already failed keeps its status when a late cancel request arrives,
        // though the reads are still requested.
        const auto failed = applyOrvexResearchFrame(
            observed(runView("failed")), frame("run.cancel_requested", 6), 0);
        QCOMPARE(failed.run().status, OrvexResearchRunStatus::failed);
        QCOMPARE(failed.pending(), (OrvexResearchPendingFlags {true, true}));

        QCOMPARE(applyOrvexResearchFrame(state, frame("run.finished", 6), 0).pending(),
            (OrvexResearchPendingFlags {true, true}));
        // A budget change concerns the run alone, so the stage flag stays down.
        QCOMPARE(applyOrvexResearchFrame(state, frame("budget.updated", 6), 0).pending(),
            (OrvexResearchPendingFlags {true, false}));
    }

    void controls()
    {
        const auto state = observed();
        const auto control = [&](OrvexResearchEventControlKind kind, qint64 epoch = 0) {
            return applyOrvexResearchControl(state, {kind, {}, kRun, {}, {}, {}}, epoch);
        };
        // A required snapshot raises the epoch, just as a gap in the sequence does.
        QCOMPARE(control(OrvexResearchEventControlKind::snapshotRequired).epoch(), 1);
        QCOMPARE(control(OrvexResearchEventControlKind::authRequired).connection(),
            OrvexResearchConnectionMode::signedOut);
        const auto unavailable = control(OrvexResearchEventControlKind::streamUnavailable);
        QCOMPARE(unavailable.connection(), OrvexResearchConnectionMode::reconnecting);
        // An unavailable stream counts as a failure, in the same counter that connection errors
        // use.
        QCOMPARE(unavailable.failures(), 1);
        // A sign-out notice from another epoch must not end the current connection.
        QVERIFY(sameState(control(OrvexResearchEventControlKind::authRequired, 1), state));
    }

    void snapshots()
    {
        const auto state = observed();
        QVERIFY(sameState(applyOrvexResearchSnapshot(state, runView(), 1), state));
        // Generation is compared before revision: 9 is ahead of the cursor, but generation 0 is
        // behind, so the snapshot is ignored.
        QVERIFY(sameState(applyOrvexResearchSnapshot(state, runView("running", 0, 9), 0), state));

        // Revision 4 is behind the cursor at 5. The run held is kept, even though the snapshot
        // says succeeded, and the run flag is raised to ask for a fresher one.
        const auto older = applyOrvexResearchSnapshot(state, runView("succeeded", 1, 4), 0);
        QCOMPARE(older.pending(), (OrvexResearchPendingFlags {true, false}));
        QCOMPARE(older.sharedRun(), state.sharedRun());

        const QString final = QStringLiteral(R"(, "final_artifact_id": "%1")").arg(kFinal);
        // Revision 9 is ahead of 5, so the cursor jumps there and the run is replaced. The events
        // skipped on the way may have changed stages, hence the stage flag.
        const auto done = applyOrvexResearchSnapshot(state, runView("succeeded", 1, 9, final), 0);
        QCOMPARE(done.cursor(), 9);
        QCOMPARE(done.run().status, OrvexResearchRunStatus::succeeded);
        QCOMPARE(done.pending(), (OrvexResearchPendingFlags {false, true}));
        QCOMPARE(done.fetchQueue().size(), 1);
        // The same snapshot again neither queues the final artifact, whose id is already seen, nor
        // asks for the stages, since the cursor does not move.
        const auto repeated = applyOrvexResearchSnapshot(
            takeOrvexResearchWork(done).first, runView("succeeded", 1, 9, final), 0);
        QVERIFY(repeated.fetchQueue().isEmpty());
        QCOMPARE(repeated.pending(), (OrvexResearchPendingFlags {false, false}));

        // A newer generation wins although its revision is lower: the cursor goes back from 5 to
        // 1. The epoch rises, so frames of the old connection cannot be measured against the new
        // cursor.
        const auto recovered = applyOrvexResearchSnapshot(state, runView("running", 2, 1), 0);
        QCOMPARE(recovered.epoch(), 1);
        QCOMPARE(recovered.generation(), 2);
        QCOMPARE(recovered.cursor(), 1);
        QCOMPARE(recovered.pending(), (OrvexResearchPendingFlags {false, true}));
        QCOMPARE(recovered.connection(), OrvexResearchConnectionMode::connecting);
        // An expired run is over, so the connection goes idle and not to connecting.
        QCOMPARE(applyOrvexResearchSnapshot(state, runView("expired", 2, 1), 0).connection(),
            OrvexResearchConnectionMode::idle);
    }

    void stageLists()
    {
        // This frame moves the cursor to 6, which makes the list read at 5 below a late one and
        // the list read at 6 a current one.
        const auto state = applyOrvexResearchFrame(observed(), frame("run.created", 6), 0);
        auto stages = stageViews();
        stages[2].currentArtifactId = kCommitted;
        // Adopting this list would undo what frame 6 reported. The old stages stay and the stage
        // flag remains set, so the list is read again.
        const auto late = applyOrvexResearchStages(state, stages, 5, 0);
        QCOMPARE(late.pending().stages, true);
        QCOMPARE(late.stages(), state.stages());
        QVERIFY(sameState(applyOrvexResearchStages(state, stages, 6, 1), state));

        const auto read
            = applyOrvexResearchStages(takeOrvexResearchWork(state).first, stages, 6, 0);
        QCOMPARE(read.pending(), (OrvexResearchPendingFlags {false, false}));
        QCOMPARE(stage(read, 2).currentArtifactId, kCommitted);
        // The list names three artifacts, but two were seen from the start, so only the new one is
        // queued.
        QCOMPARE(read.fetchQueue(),
            (QList<OrvexResearchQueuedArtifact> {
                {kCommitted, OrvexResearchNodeKey::debate, "debate"}}));
    }

    void work()
    {
        const auto idle = observed();
        // With nothing to do, taking work changes nothing, so callers may ask at any time without
        // causing a new state.
        const auto [same, nothing] = takeOrvexResearchWork(idle);
        QVERIFY(nothing.isEmpty());
        QVERIFY(sameState(same, idle));

        const OrvexResearchQueuedArtifact artifact {kCommitted, std::nullopt, std::nullopt};
        // The inner call puts back the artifact and the stage flag, the outer one the same
        // artifact and the run flag. Flags add up across calls, and an artifact already queued is
        // not queued twice.
        const auto owed = requeueOrvexResearchWork(
            requeueOrvexResearchWork(idle, {artifact}, false, true), {artifact}, true);
        QCOMPARE(owed.fetchQueue().size(), 1);
        const auto [taken, work] = takeOrvexResearchWork(owed);
        QCOMPARE(work, (OrvexResearchPendingWork {true, true, {artifact}}));
        QCOMPARE(qHash(work), qHash(OrvexResearchPendingWork {true, true, {artifact}}));
        QVERIFY(taken.fetchQueue().isEmpty());
        QCOMPARE(taken.pending(), OrvexResearchPendingFlags {});
    }

    void connectionFailuresCount()
    {
        auto state = observed();
        // Each call feeds its result into the next, so the checks below depend on their order.
        const auto apply = [&](OrvexResearchConnectionChange change) {
            state = orvexResearchConnectionChanged(state, change);
            return state.connection();
        };
        using Change = OrvexResearchConnectionChange;
        using Mode = OrvexResearchConnectionMode;
        QCOMPARE(apply(Change::error), Mode::reconnecting);
        QCOMPARE(apply(Change::error), Mode::reconnecting);
        // Opening resets the count. Without that, the next error would be the third and would
        // switch to polling one step too early.
        QCOMPARE(apply(Change::open), Mode::live);
        QCOMPARE(state.failures(), 0);
        QCOMPARE(apply(Change::error), Mode::reconnecting);
        QCOMPARE(apply(Change::error), Mode::reconnecting);
        // The third error in a row gives up on reconnecting and falls back to polling.
        QCOMPARE(apply(Change::error), Mode::polling);
        QCOMPARE(connectionModeText(Mode::signedOut), "signed-out");
    }

    void elapsedTime()
    {
        const QDateTime created(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(observed().elapsedTime(created.addSecs(90)), std::chrono::seconds(90));
        // A clock behind the server's would give -90 seconds; the result is held at zero.
        QCOMPARE(observed().elapsedTime(created.addSecs(-90)), std::chrono::milliseconds(0));
        // A finished run without a completion time stops at its last update: 10:00 to 10:05 is
        // five minutes, however late it is asked.
        QCOMPARE(
            observed(runView("failed")).elapsedTime(created.addDays(9)), std::chrono::minutes(5));
        // A completion time ends the count even while the status still says running, and it wins
        // over updated_at: one minute, not five.
        QCOMPARE(observed(runView("running", 1, 5, R"(, "completed_at": "2024-03-01T10:01:00Z")"))
                     .elapsedTime(created.addDays(9)),
            std::chrono::minutes(1));
    }

    void seenIdsBranchSafely()
    {
        // Both branches grow from one base. Adding to either must not show in the other or in the
        // base, whatever storage they share.
        const OrvexResearchArtifactIds base = OrvexResearchArtifactIds().with("a");
        const OrvexResearchArtifactIds left = base.with("b");
        const OrvexResearchArtifactIds right = base.with("c");
        QCOMPARE(base.toList(), QStringList({"a"}));
        QCOMPARE(left.toList(), QStringList({"a", "b"}));
        QCOMPARE(right.toList(), QStringList({"a", "c"}));
        QVERIFY(!base.contains("b") && !right.contains("b") && left.contains("b"));
        // Adding an id that is already present leaves the set equal and adds no second entry to
        // the list.
        QCOMPARE(left.with("a"), left);
        QVERIFY(left != right);
        // The same id again after a branch reuses the log without disturbing either side.
        const OrvexResearchArtifactIds leftAgain = base.with("b").with("d");
        QCOMPARE(leftAgain.toList(), QStringList({"a", "b", "d"}));
        QCOMPARE(left.toList(), QStringList({"a", "b"}));
        QVERIFY(!left.contains("d"));
    }

    void validatedFramesFlowIn()
    {
        // Runs the whole path from the server's JSON to the state, so the field names agreed
        // between parsing, validation and reducer are checked together: stage_key picks the stage
        // and the payload's artifact_id becomes the queued artifact.
        const OrvexResearchStreamFrame streamed = OrvexResearchStreamFrame::fromSse(
            jsonObject(QStringLiteral(R"({"version": 1, "revision": 6, "event": {
                "run_id": "%1", "sequence": 6, "generation": 1, "type": "artifact.committed",
                "created_at": "2024-03-01T10:06:00Z", "stage_key": "debate",
                "payload": {"artifact_id": "%2"}}})")
                           .arg(kRun, kCommitted)),
            "message", QString("6"));
        const auto validated = validateOrvexResearchStreamEventFrame(kRun, streamed);
        // Validation may give no frame, so this must hold before the result is dereferenced below.
        QVERIFY(validated);
        const auto next = applyOrvexResearchFrame(observed(), *validated, 0);
        QCOMPARE(stage(next, 2).status, OrvexResearchStageStatus::succeeded);
        QCOMPARE(next.fetchQueue()[0],
            (OrvexResearchQueuedArtifact {kCommitted, OrvexResearchNodeKey::debate, "debate"}));
    }
};

ORVEX_TEST_MAIN(ResearchReducerTest)
#include "tst_research_reducer.moc"
