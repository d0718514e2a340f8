/*
 * Drives the research client against a sample backend and checks what it returns, throws and
 * streams. Before each test, init builds a new session, client and user id and looks up the
 * backend's run store. The tests then work from both sides: they start, advance or break runs in
 * the store and observe the effect through the client. Single calls are awaited, with their
 * exceptions unpacked by failureOf, while collect records an event stream into a shared object
 * that the QTRY macros poll until the expected state appears.
 */
#include "app/core/api_failure.h"
#include "app/core/session_guard.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_frame_validation.h"
#include "app/research/orvex_research_payloads.h"
#include "sample_backend/research_runs.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using sample::SampleAccounts;
using sample::SampleResearchRuns;

namespace {

// What one event stream delivered.
struct Collected {
    QList<OrvexResearchStreamFrame> frames;
    std::exception_ptr error;
    // Counted, not just flagged, so that a second end would be noticed. A stream that fails also
    // ends, so error and ends can both be set.
    int ends = 0;

    // Gives one number per frame in order of arrival. A frame without a cursor shows up as -1, so
    // it cannot slip through a comparison unseen.
    QList<qint64> cursors() const
    {
        QList<qint64> sequences;
        for (const auto &frame : frames)
            sequences << frame.cursorSequence().value_or(-1);
        return sequences;
    }
};

// Subscribes to the stream and returns the record its callbacks fill. Each callback shares
// ownership of the record, so one that fires after the test has dropped its own pointer still
// writes to a live object. The stream itself stays with the caller.
std::shared_ptr<Collected> collect(OrvexResearchEventStream &stream)
{
    auto seen = std::make_shared<Collected>();
    stream.listen({[seen](const OrvexResearchStreamFrame &frame) { seen->frames << frame; },
        [seen](std::exception_ptr error) { seen->error = error; }, [seen] { ++seen->ends; }});
    return seen;
}

// Rethrows the stored exception to recover its type and returns a copy as Failure; a derived
// exception matches too and is cut down to that base. A null pointer and an exception of another
// type both end in the runtime_error, so a test cannot mistake them for the failure it expects.
template<typename Failure>
Failure failureOf(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure;
    } catch (...) {
    }
    throw std::runtime_error("another failure");
}

// Takes over the task, awaits it and hands whatever it throws to the overload above.
template<typename Failure, typename T>
Failure failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return failureOf<Failure>(std::current_exception());
    }
    // Reached only when the task succeeds. It stands outside the try block, so it is not caught
    // and reported as the task's own failure.
    throw std::runtime_error("no failure");
}

} // namespace

class ResearchClientTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        // Looked up through this session's backend, so it has to be fetched again whenever the
        // session is replaced.
        _runs = &SampleResearchRuns::of(_session->backend);
        _user = QString::fromLatin1(SampleAccounts::kOrdinaryUserId);
    }
    void cleanup()
    {
        // The client was built from the session's api, so it is released before the session.
        _client.reset();
        _session.reset();
    }

    void readsRunsStagesAndArtifacts()
    {
        const auto page = await(_client->listRuns());
        QCOMPARE(page.runs.size(), 7);
        QVERIFY(!page.nextCursor);
        QString succeeded;
        QSet<OrvexResearchRunStatus> statuses;
        for (const auto &row : page.runs) {
            statuses << row.status;
            if (row.status == OrvexResearchRunStatus::succeeded)
                succeeded = row.id;
        }
        // Seven different statuses over seven rows mean that none repeats, so the loop cannot have
        // picked between two succeeded runs.
        QCOMPARE(statuses.size(), 7);

        const auto run = await(_client->getRun(succeeded));
        QCOMPARE(run.id, succeeded);
        QCOMPARE(run.status, OrvexResearchRunStatus::succeeded);
        QCOMPARE(run.generation.value, std::optional<qint64>(1));
        QVERIFY(run.finalArtifactId);
        // The total of 20 adds up as 1 + 5 + 4 + 1 + 1 + 6 + 1 + 1, which makes two stages per
        // debate round.
        const auto stages = await(_client->listStages(succeeded));
        // The whole graph: evidence, five analysts, two debate rounds, the chair, the proposal,
        // two rounds of three risk reviews, the final report and its publication.
        QCOMPARE(stages.stages.size(), 20);
        for (const auto &stage : stages.stages)
            QCOMPARE(stage.status, OrvexResearchStageStatus::succeeded);
        QCOMPARE(stages.stages.last().rawNodeKey, "publish");
        QCOMPARE(stages.stages.last().currentArtifactId, run.finalArtifactId);

        const auto dossier = await(_client->getArtifact(succeeded, *run.finalArtifactId));
        QCOMPARE(dossier.id, *run.finalArtifactId);
        QCOMPARE(dossier.kind, OrvexResearchArtifactKind::finalDossier);
        QCOMPARE(dossier.schemaVersion, 1);
        QVERIFY(!OrvexResearchFinalDossierPayload::fromJson(dossier.payload)
                     .executiveSummary.isEmpty());
        // Each stage of the succeeded run must have an artifact id, as it is dereferenced
        // directly. The artifact must name this run and be of a kind the client knows.
        for (const auto &stage : stages.stages) {
            const auto artifact = await(_client->getArtifact(succeeded, *stage.currentArtifactId));
            QCOMPARE(artifact.runId, std::optional<QString>(succeeded));
            QVERIFY(artifact.kind != OrvexResearchArtifactKind::unknown);
        }
    }

    void pagesRunsByCursor()
    {
        // Sixteen new runs join the seven the user starts with. The 23 runs split into a page of
        // 20 and a page of 3.
        for (int i = 0; i < 16; ++i)
            _runs->startRun(_user, QStringLiteral("MRDN"));
        const auto first = await(_client->listRuns());
        QCOMPARE(first.runs.size(), 20);
        QVERIFY(first.nextCursor);
        const auto second = await(_client->listRuns({first.nextCursor, {}, {}}));
        QCOMPARE(second.runs.size(), 3);
        QVERIFY(!second.nextCursor);
        // Read before the filtered call below, so that the size check at the end can show that
        // this call sent exactly one request.
        const auto sent
            = _session->backend.requestsTo(QStringLiteral("/api/v1/orvex-research/runs"));
        // The test passes no limit, so the 20 in the query comes from the client.
        QCOMPARE(sent.back().query, QStringLiteral("cursor=%1&limit=20").arg(*first.nextCursor));
        // The padded filter still matches. It finds one run, since none of the sixteen new ones
        // was made to fail.
        const auto failed
            = await(_client->listRuns({std::nullopt, QStringLiteral(" failed "), {}}));
        QCOMPARE(failed.runs.size(), 1);
        QCOMPARE(sent.size() + 1,
            _session->backend.requestsTo(QStringLiteral("/api/v1/orvex-research/runs")).size());
    }

    void failuresAreTyped()
    {
        // Another user's run is answered like one that does not exist, with a 404 and not a 403.
        const QString otherUsers = _runs->startRun(
            QString::fromLatin1(SampleAccounts::kAdministratorId), QStringLiteral("MRDN"));
        const auto missing = failureOf<OrvexResearchApiException>(_client->getRun(otherUsers));
        QCOMPARE(missing.statusCode(), std::optional<int>(404));
        QCOMPARE(missing.errorCode(), OrvexResearchErrorCode::runNotFound);

        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        _session->backend.injectFault(QStringLiteral("/api/v1/orvex-research/runs/{id}"),
            {sample::Fault::Kind::Fail, 0, 401, QStringLiteral("unauthenticated"),
                QStringLiteral("Sign in.")});
        failureOf<SessionExpired>(_client->getRun(run));
        // The 401 fault has to go before the delay is injected, or it could answer the next call
        // first.
        _session->backend.clearFaults();

        // An answer that arrives after the account changed belongs to nobody.
        _session->backend.injectFault(
            QStringLiteral("/api/v1/orvex-research/runs/{id}"), {sample::Fault::Kind::Delay, 200});
        // Not awaited yet: the task starts at once, and the delay keeps its answer back until the
        // sign-out below is done.
        auto pending = _client->getRun(run);
        await(_session->api->signOut());
        const auto changed = failureOf<OrvexResearchAccountChangedException>(std::move(pending));
        // The status matches that of an expired session, so isAccountChanged is what tells the two
        // apart.
        QCOMPARE(changed.statusCode(), std::optional<int>(401));
        QVERIFY(changed.isAccountChanged());
    }

    void cancelsOnceAndRecoversWithOneKey()
    {
        const QString running = _runs->startRun(_user, QStringLiteral("MRDN"));
        // Three steps leave the run unfinished, so the first cancel is accepted. The second finds
        // it already canceling and gets a conflict.
        _runs->advance(running, 3);
        QCOMPARE(await(_client->cancelRun(running)).status, OrvexResearchRunStatus::canceling);
        const auto late = failureOf<OrvexResearchApiException>(_client->cancelRun(running));
        QCOMPARE(late.statusCode(), std::optional<int>(409));
        QCOMPARE(late.errorCode(), OrvexResearchErrorCode::lifecycleConflict);

        const QString failed = _runs->startRun(_user, QStringLiteral("MRDN"));
        _runs->advance(failed, 4);
        _runs->failRun(failed);
        const QString key = QStringLiteral("recover-key-1");
        QCOMPARE(
            await(_client->recoverRun(failed, {1}, key)).status, OrvexResearchRunStatus::running);
        // The same request again is a replay, not a second recovery.
        QCOMPARE(
            await(_client->recoverRun(failed, {1}, key)).status, OrvexResearchRunStatus::running);
        // Both requests reached the backend under one key, yet the generation only goes from 1 to
        // 2. A second recovery would have made it 3.
        QCOMPARE(_runs->idempotencyKeyRequests(key), 2);
        QCOMPARE(await(_client->getRun(failed)).generation.value, std::optional<qint64>(2));
        // A new key makes this a new request. It still expects generation 1 while the run is at 2,
        // so it is refused.
        const auto moved
            = failureOf<OrvexResearchApiException>(_client->recoverRun(failed, {1}, "key-2"));
        QCOMPARE(moved.statusCode(), std::optional<int>(409));
        // The body holds only the expected generation; the key is not part of it.
        QCOMPARE(
            _session->backend.requestsTo(QStringLiteral("/api/v1/orvex-research/runs/{id}/recover"))
                .front()
                .body,
            QByteArray(R"({"expected_generation":1})"));
    }

    void exportsTheDossier()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        const auto early = failureOf<OrvexResearchApiException>(_client->exportMarkdown(run));
        QCOMPARE(early.errorCode(), OrvexResearchErrorCode::exportNotAvailable);
        // More steps than the run has stages, which takes it to its end whatever its exact length.
        _runs->advance(run, 100);
        const auto exported = await(_client->exportMarkdown(run));
        QCOMPARE(exported.runId, run);
        QVERIFY(exported.markdown.startsWith(u"# "));
        QCOMPARE(exported.fileName,
            std::optional<QString>(QStringLiteral("orvexresearch-MRDN-%1.md").arg(run.left(8))));
        QCOMPARE(
            _session->backend.requestsTo(QStringLiteral("/api/v1/orvex-research/runs/{id}/export"))
                .back()
                .query,
            QStringLiteral("format=markdown"));
    }

    void followsARunAndResumes()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        auto stream = _client->streamEvents(run, 0);
        const auto seen = collect(stream);
        // One event arrives before any step is taken, so the four steps that follow bring the
        // cursors to 1 through 5.
        QTRY_COMPARE(seen->frames.size(), 1);
        _runs->advance(run, 4);
        QTRY_COMPARE(seen->cursors(), (QList<qint64> {1, 2, 3, 4, 5}));
        _runs->advance(run, 100);
        QTRY_COMPARE(seen->ends, 1);
        QVERIFY(!seen->error);
        QCOMPARE(seen->frames.size(), 24);
        // What the service sends passes the controller's strict validation.
        for (const auto &frame : seen->frames)
            QVERIFY(validateOrvexResearchStreamEventFrame(run, frame));

        // From the cursor, or from a later Last-Event-ID.
        auto resumed = _client->streamEvents(run, 20);
        // The cursor is exclusive: after 20, a run of 24 events delivers 21 to 24. The run has
        // finished, so the stream replays these and ends by itself.
        const auto fromCursor = collect(resumed);
        QTRY_COMPARE(fromCursor->ends, 1);
        QCOMPARE(fromCursor->cursors(), (QList<qint64> {21, 22, 23, 24}));
        // The id 22 is later than the cursor 3 and wins, so delivery starts at 23. The spaces
        // around it do not matter, and the query still carries only the cursor, as checked below.
        auto byId = _client->streamEvents(run, 3, QStringLiteral(" 22 "));
        const auto fromId = collect(byId);
        QTRY_COMPARE(fromId->ends, 1);
        QCOMPARE(fromId->cursors(), (QList<qint64> {23, 24}));
        const auto sent = _session->backend.requestsTo(
            QStringLiteral("/api/v1/orvex-research/runs/{id}/events"));
        QCOMPARE(sent.back().query, QStringLiteral("after=3"));
    }

    void streamFaultsReachTheClient()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        // Five steps on top of the first event put the last sequence at 6. The later streams start
        // after 6, so no ordinary event is waiting for them.
        _runs->advance(run, 5);

        _runs->faults(run).cutAfterEvents = 2;
        auto cut = _client->streamEvents(run, 0);
        const auto cutSeen = collect(cut);
        QTRY_COMPARE(cutSeen->ends, 1);
        QCOMPARE(cutSeen->cursors(), (QList<qint64> {1, 2}));

        // After cursor 2 the next number would be 3, but the first frame carries 4. The client
        // passes the gap on without raising an error, so noticing it is left to the caller.
        _runs->faults(run).skipSequence = true;
        auto skipped = _client->streamEvents(run, 2);
        const auto skippedSeen = collect(skipped);
        QTRY_VERIFY(!skippedSeen->frames.isEmpty());
        QCOMPARE(skippedSeen->frames.first().cursorSequence(), std::optional<qint64>(4));
        skipped.abort();

        _runs->faults(run).control = QStringLiteral("snapshot_required");
        auto control = _client->streamEvents(run, 6);
        const auto controlSeen = collect(control);
        QTRY_COMPARE(controlSeen->ends, 1);
        QCOMPARE(controlSeen->frames.size(), 1);
        QCOMPARE(controlSeen->frames.first().control(),
            std::optional(OrvexResearchEventControlKind::snapshotRequired));
        QCOMPARE(controlSeen->frames.first().payload().at("revision").as_int64(), 6);
        QVERIFY(validateOrvexResearchStreamControl(run, controlSeen->frames.first()));

        _runs->faults(run).tooManyRequests = 1;
        auto throttled = _client->streamEvents(run, 6);
        const auto throttledSeen = collect(throttled);
        // The refusal arrives through the error callback and not as an exception from
        // streamEvents, and the stream still ends once.
        QTRY_VERIFY(throttledSeen->error);
        QCOMPARE(throttledSeen->ends, 1);
        const auto refusal = failureOf<OrvexResearchApiException>(throttledSeen->error);
        QCOMPARE(refusal.statusCode(), std::optional<int>(429));
        QCOMPARE(refusal.code(), std::optional<QString>("rate_limited"));

        _runs->faults(run).stall = true;
        auto stalled = _client->streamEvents(run, 6);
        const auto stalledSeen = collect(stalled);
        // Real time lets the stream open first. The stall is measured on the manual clock, so the
        // jump of 60 seconds that follows triggers it without a real wait.
        QTest::qWait(50);
        _clock.advance(std::chrono::seconds(60));
        QTRY_VERIFY(stalledSeen->error);
        failureOf<StreamStalled>(stalledSeen->error);
        QVERIFY(stalledSeen->frames.isEmpty());

        // The bump adds an event behind cursor 6, so this stream delivers one frame, and it
        // carries generation 2.
        _runs->bumpGeneration(run);
        auto bumped = _client->streamEvents(run, 6);
        const auto bumpedSeen = collect(bumped);
        QTRY_COMPARE(bumpedSeen->frames.size(), 1);
        QCOMPARE(bumpedSeen->frames.first().payload().at("event").at("generation").as_int64(), 2);
        bumped.abort();
    }

    void artifactFaultsCountPerArtifact()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        // The steps come first because the artifact id is read from the run right after.
        _runs->advance(run, 2);
        const QString artifact = *await(_client->getRun(run)).finalArtifactId;
        _runs->faults(run).artifactFailures = 2;
        // Two failures are set, so two calls fail and the third succeeds. This also shows that the
        // client does not retry by itself: a hidden retry would use up a failure and let an
        // earlier call through.
        for (int attempt = 0; attempt < 2; ++attempt)
            QCOMPARE(failureOf<OrvexResearchApiException>(_client->getArtifact(run, artifact))
                         .statusCode(),
                std::optional<int>(500));
        QCOMPARE(await(_client->getArtifact(run, artifact)).id, artifact);
        _runs->faults(run).artifactsForbidden = true;
        QCOMPARE(
            failureOf<OrvexResearchApiException>(_client->getArtifact(run, artifact)).statusCode(),
            std::optional<int>(403));
        // Affects a single answer: the first read returns another run's id and the second is right
        // again. The client hands the foreign id on, so comparing it with the requested one is up
        // to the caller.
        _runs->faults(run).foreignSnapshot = true;
        QVERIFY(await(_client->getRun(run)).id != run);
        QCOMPARE(await(_client->getRun(run)).id, run);
    }

    void accountChangeEndsTheStream()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        auto stream = _client->streamEvents(run, 0);
        const auto seen = collect(stream);
        // Waiting for a frame makes sure the stream is open before the account goes away.
        QTRY_COMPARE(seen->frames.size(), 1);
        await(_session->api->signOut());
        // Gives the open stream new activity after the sign-out. It must finish with an
        // account-change error and a single end.
        _runs->advance(run);
        QTRY_VERIFY(seen->error);
        QVERIFY(failureOf<OrvexResearchApiException>(seen->error).isAccountChanged());
        QCOMPARE(seen->ends, 1);
    }

    void abortIsIdempotent()
    {
        const QString run = _runs->startRun(_user, QStringLiteral("MRDN"));
        auto stream = _client->streamEvents(run, 0);
        const auto seen = collect(stream);
        QTRY_COMPARE(seen->frames.size(), 1);
        // Both aborts are started before either is awaited, so the second may overlap the first.
        // Together they must cause one end and no error.
        auto first = stream.abort();
        auto second = stream.abort();
        await(test::settled(first));
        await(test::settled(second));
        _runs->advance(run, 3);
        // There is no event to wait for when the point is that nothing arrives, so a short fixed
        // wait stands in for one.
        QTest::qWait(50);
        QCOMPARE(seen->frames.size(), 1);
        QCOMPARE(seen->ends, 1);
        QVERIFY(!seen->error);

        const QString events = QStringLiteral("/api/v1/orvex-research/runs/{id}/events");
        const int opened = _session->backend.requestCount(events);
        auto unopened = _client->streamEvents(run, 0);
        // Aborted before anyone listens. The listener added afterwards gets no frames, and the
        // request count stays as it was, so no connection was opened.
        await(test::settled(unopened.abort()));
        const auto unseen = collect(unopened);
        QTest::qWait(50);
        QCOMPARE(_session->backend.requestCount(events), opened);
        QVERIFY(unseen->frames.isEmpty());
    }

private:
    // Declared ahead of the session that uses it, so it is destroyed after it. It is not reset
    // between tests: time advanced in one test carries over into the next.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    SampleResearchRuns *_runs = nullptr;
    QString _user;
};

ORVEX_TEST_MAIN(ResearchClientTest)
#include "tst_research_client.moc"
