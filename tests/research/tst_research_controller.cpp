/*
 * Drives the research controller through the life of one followed run, with a sample backend whose
 * faults are set per run. Time for retries and polls comes from a manual clock, so nothing is due
 * until a test advances it; the QTRY macros and qWait only let the real event loop deliver
 * answers. The usual order is to start a run, set its faults, select it, then advance the run or
 * the clock. Waits are checked from both sides: one millisecond early nothing may be sent, and at
 * the full interval the request must follow.
 */
#include "app/research/orvex_research_controller.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using Mode = OrvexResearchConnectionMode;
using namespace std::chrono_literals;

// Following one run over its stream: to the end, across a cut, through rate limits into
// polling, after failed reads and after the server signs the stream out.
class ResearchControllerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { _f = std::make_unique<test::ResearchControllerFixture>(); }
    void cleanup() { _f.reset(); }

    // Takes a run from selection to its end and checks that the controller collects every artifact
    // once and then falls quiet.
    void followsARunFromQueuedToSucceeded()
    {
        const QString run = _f->startRun();
        // The padded id must be trimmed before it is checked and stored; the next line compares
        // with the bare id.
        await(_f->controller->selectRun(QStringLiteral("  %1 ").arg(run)));
        QCOMPARE(_f->controller->selectedRunId(), std::optional(run));
        QCOMPARE(_f->observation().run().status, OrvexResearchRunStatus::queued);
        // Selecting has read the snapshot, but the stream is not live yet; that follows once the
        // run is advanced.
        QCOMPARE(_f->connection(), Mode::connecting);

        _f->runs->advance(run);
        QTRY_COMPARE(_f->connection(), Mode::live);
        // Far more steps than the run needs, so it is carried to its end in one go.
        _f->runs->advance(run, 100);
        QTRY_VERIFY(_f->observation().isTerminal());
        QCOMPARE(_f->observation().run().status, OrvexResearchRunStatus::succeeded);
        const auto *served = _f->runs->find(run);
        QTRY_COMPARE(_f->controller->artifacts().size(), served->artifacts.size());
        // Each artifact must be held under its own id and have been asked for once, even though
        // several events may have mentioned it.
        for (const QString &id : served->artifactOrder) {
            QCOMPARE(_f->controller->artifacts().value(id).id, id);
            QCOMPARE(_f->runs->artifactRequests(id), 1);
        }
        QVERIFY(_f->controller->failedArtifactIds().isEmpty());
        QVERIFY(!_f->controller->problem());
        // Finished: no reconnect and no poll.
        _f->clock.advance(60s);
        // Real time for the event loop, so a request wrongly caused by the clock step would be
        // sent before the counts are read.
        QTest::qWait(50);
        QCOMPARE(_f->requests(_f->kEventsRoute), 1);
        QCOMPARE(_f->clock.pendingTimers(), 0);
        QVERIFY(_f->controller->elapsedTime());
    }

    // The selected run starts at cursor 1. The stream is cut after two events, at 3, while the
    // server is already at 5, so the reconnect has to fetch the two missing events without
    // repeating any.
    void aCutStreamResumesFromTheCursor()
    {
        const QString run = _f->startRun();
        _f->runs->faults(run).cutAfterEvents = 2;
        await(_f->controller->selectRun(run));
        _f->runs->advance(run, 4);
        QTRY_COMPARE(_f->cursor(), 3);
        QTRY_COMPARE(_f->connection(), Mode::reconnecting);
        // One millisecond short of the first delay of 1 s, so there is still only the original
        // connection.
        _f->clock.advance(999ms);
        QTest::qWait(20);
        QCOMPARE(_f->research->resumes.size(), 1);
        _f->clock.advance(1ms);
        QTRY_COMPARE(_f->cursor(), 5);
        QCOMPARE(_f->connection(), Mode::live);
        // Each connection is recorded with its cursor and its last event id. Both must agree, and
        // the second must start at 3, where the cut came, not at 1.
        QCOMPARE(_f->research->resumes,
            (QList<QPair<qint64, std::optional<QString>>> {
                {1, QStringLiteral("1")}, {3, QStringLiteral("3")}}));
        // Having gone live again, the controller is back at the shortest delay, so a later cut
        // would not wait longer because of this one.
        QCOMPARE(_f->controller->reconnectDelay(), 1000ms);
    }

    // Three refusals in a row make the controller give up the stream and poll. The test then
    // follows the growing poll interval and its return to the start.
    void rateLimitsBackOffThenPoll()
    {
        const QString run = _f->startRun(2);
        _f->runs->faults(run).tooManyRequests = 3;
        await(_f->controller->selectRun(run));
        // Each refusal waits at least 2 s; the stored delay doubles from 1 s meanwhile.
        const QList<std::pair<Millis, Millis>> backOff {{2000ms, 2000ms}, {2000ms, 4000ms}};
        for (int i = 0; i < backOff.size(); ++i) {
            // Waiting for the new delay first makes sure the refusal has been handled; advancing
            // the clock earlier could miss a timer not yet set.
            QTRY_COMPARE(_f->controller->reconnectDelay(), backOff[i].second);
            QCOMPARE(
                _f->controller->problem(), std::optional(OrvexResearchReadProblem::rateLimited));
            _f->clock.advance(backOff[i].first - 1ms);
            QTest::qWait(20);
            QCOMPARE(_f->requests(_f->kEventsRoute), i + 1);
            _f->clock.advance(1ms);
            QTRY_COMPARE(_f->requests(_f->kEventsRoute), i + 2);
        }
        QTRY_COMPARE(_f->connection(), Mode::polling);
        // The third refusal doubles 4 s once more, although polling now takes the place of
        // reconnecting.
        QCOMPARE(_f->controller->reconnectDelay(), 8000ms);

        // The revision stands still, so each poll waits half as long again. A poll's two reads
        // (run and stages) are in when the controller has told of both.
        for (const Millis interval : {3000ms, 4500ms, 6750ms}) {
            const int reads = _f->requests(_f->kRunRoute);
            _f->clock.advance(interval - 1ms);
            QTest::qWait(20);
            QCOMPARE(_f->requests(_f->kRunRoute), reads);
            // Set up before the clock reaches the interval, so that the signals of both reads are
            // caught.
            QSignalSpy changes(_f->controller.get(), &OrvexResearchController::changed);
            _f->clock.advance(1ms);
            QTRY_COMPARE(_f->requests(_f->kRunRoute), reads + 1);
            QTRY_VERIFY(changes.count() >= 2);
        }
        QCOMPARE(_f->requests(_f->kEventsRoute), 3);
        QTRY_VERIFY(!_f->controller->problem());
        // 6750 ms and half as much again. The polls did not try the stream, whose count is still
        // 3.
        QCOMPARE(_f->controller->pollInterval(), Millis(10125));

        // A snapshot that moves the revision starts the interval again.
        _f->runs->advance(run);
        const int reads = _f->requests(_f->kRunRoute);
        // The full current interval has to pass before the new revision is seen; the run moving on
        // does not wake the controller while it polls.
        _f->clock.advance(10125ms);
        QTRY_COMPARE(_f->requests(_f->kRunRoute), reads + 1);
        QTRY_COMPARE(_f->cursor(), 4);
        QCOMPARE(_f->controller->pollInterval(), 3000ms);
        QCOMPARE(_f->connection(), Mode::polling);
    }

    // Shows that read failures have a limit, that the last snapshot survives them, and that only a
    // refresh starts the reads again.
    void fiveFailedReadsStopRetriesUntilRefresh()
    {
        const QString run = _f->startRun(2);
        await(_f->controller->selectRun(run));
        _f->runs->advance(run);
        QTRY_COMPARE(_f->connection(), Mode::live);
        _f->session->backend.injectFault(QString::fromLatin1(_f->kRunRoute), {});
        // This refresh is the first failed read, so four timed retries are needed to reach five.
        await(_f->controller->refresh());
        // Retries wait 1, 2, 4 and 8 s; the clock moves a second at a time.
        for (int second = 0; second < 20 && _f->controller->readFailures() < 5; ++second) {
            QTest::qWait(30);
            _f->clock.advance(1s);
        }
        QTRY_COMPARE(_f->controller->readFailures(), 5);
        QCOMPARE(_f->controller->problem(), std::optional(OrvexResearchReadProblem::unavailable));
        const int reads = _f->requests(_f->kRunRoute);
        _f->clock.advance(120s);
        QTest::qWait(50);
        QCOMPARE(_f->requests(_f->kRunRoute), reads);
        // The failures must not clear what is already on show.
        QCOMPARE(_f->observation().runId(), run);

        _f->session->backend.clearFaults();
        await(_f->controller->refresh());
        QCOMPARE(_f->controller->readFailures(), 0);
        QTRY_VERIFY(!_f->controller->problem());
        // One request from before the failures and one after the refresh, so the stream was given
        // up and then opened anew.
        QTRY_COMPARE(_f->requests(_f->kEventsRoute), 2);
        QCOMPARE(_f->connection(), Mode::connecting);
    }

    // The stream itself tells the client that it needs to sign in. Unlike a cut, this must not be
    // retried by timer, since waiting cannot repair it.
    void authRequiredSignsTheStreamOutUntilRefresh()
    {
        const QString run = _f->startRun(2);
        _f->runs->faults(run).control = QStringLiteral("auth_required");
        await(_f->controller->selectRun(run));
        QTRY_COMPARE(_f->connection(), Mode::signedOut);
        QCOMPARE(_f->controller->problem(), std::optional(OrvexResearchReadProblem::forbidden));
        QCOMPARE(
            _f->controller->problemMessage(), std::optional(orvexResearchSessionExpiredText()));
        _f->clock.advance(120s);
        QTest::qWait(50);
        QCOMPARE(_f->requests(_f->kEventsRoute), 1);

        await(_f->controller->refresh());
        QVERIFY(!_f->controller->problem());
        // Read directly after the refresh, before the new stream has been asked for; the request
        // is awaited on the next line.
        QCOMPARE(_f->connection(), Mode::idle);
        QTRY_COMPARE(_f->requests(_f->kEventsRoute), 2);
        _f->runs->advance(run);
        QTRY_COMPARE(_f->connection(), Mode::live);
    }

private:
    std::unique_ptr<test::ResearchControllerFixture> _f;
};

ORVEX_TEST_MAIN(ResearchControllerTest)
#include "tst_research_controller.moc"
