/*
 * Checks how the research controller starts a run, follows its event stream and sends follow-up
 * questions, with a sample backend on the other end. Network answers come through the real event
 * loop and are awaited with qWaitFor(), while reconnection delays follow a manual clock and pass
 * only when a test advances it. Backend faults close, refuse or thin out the stream. Tests then
 * compare the controller's last applied sequence, its count of attempts and the requests the
 * backend has recorded. The controller borrows the session's api, so it must be destroyed first.
 */
#include "app/core/orvex_api.h"
#include "app/stock/transcripts/research/transcript_research_controller.h"
#include "sample_backend/transcript_research_routes.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvex;
namespace tr = orvex::transcript_research;
using namespace std::chrono_literals;

namespace {

// The {run} part is kept when kEvents is looked up, so the lookup is not tied to one run id. In
// kMessages it is replaced by the real id before use.
const QString kEvents = QStringLiteral("/api/v1/transcript-research/runs/{run}/events");
const QString kStart = QStringLiteral("/api/v1/transcript-research/ALPN/2026/3");
const QString kMessages = QStringLiteral("/api/v1/transcript-research/runs/{run}/messages");

// Reads the id that lets two posts be recognized as the same request. The body must be a JSON
// object, since the parse result is dereferenced without a check.
QString requestIdOf(const QByteArray &body)
{
    return tr::text(json::parse(body.toStdString())->as_object(), "request_id");
}

} // namespace

class TranscriptResearchControllerTest : public QObject {
    Q_OBJECT
private:
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<TranscriptResearchController> _pane;

    sample::SampleTranscriptResearch &runs()
    {
        return sample::SampleTranscriptResearch::of(_session->backend);
    }
    // Needs a controller that holds a run; before a start, or after the run is dropped, there is
    // nothing to dereference.
    QString runId() const { return tr::text(*_pane->run(), "id"); }
    // Counts the stream connections asked for so far, refused ones too, as it counts recorded
    // requests. Tests take the number beforehand and compare with before + 1 and so on.
    int upgrades() const { return int(_session->backend.requestsTo(kEvents).size()); }
    // Can be called again to reopen the tab: the new controller is built first and then replaces
    // the old one, which is destroyed by the assignment.
    void openPane()
    {
        _pane = std::make_unique<TranscriptResearchController>(
            *_session->api, QStringLiteral("ALPN"), 2026, 3);
        QVERIFY(QTest::qWaitFor([this] { return !_pane->loading(); }, 5000));
    }
    void startLive()
    {
        openPane();
        _pane->start();
        QVERIFY(QTest::qWaitFor([this] { return _pane->connectionStatus() == u"Live"; }, 5000));
    }
    // The run is advanced only after the stream is live, so completion reaches the controller as
    // events rather than through a read.
    void completeRun()
    {
        startLive();
        runs().advance(runId(), 40);
        QVERIFY(QTest::qWaitFor([this] { return tr::isCompleted(_pane->run()); }, 5000));
    }

private slots:
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        runs().setStepInterval(0);
        // The account's AI flag, as the signed-in user answer carries it.
        json::Object user = *_session->api->user();
        user["llm_features_enabled"] = true;
        _session->api->replaceUser(user);
    }
    void cleanup()
    {
        // The controller goes first because it still uses the session's api.
        _pane.reset();
        _session.reset();
    }

    void tabReadsOnlyAndRunCompletesLive()
    {
        openPane();
        QVERIFY(!_pane->run());
        QCOMPARE(_session->backend.requestCount(kStart), 1); // the read, no start
        _pane->start();
        QVERIFY(QTest::qWaitFor([this] { return _pane->connectionStatus() == u"Live"; }, 5000));
        QVERIFY(tr::isActive(_pane->run()));
        QVERIFY(!_pane->pendingStartId());
        runs().advance(runId(), 40);
        QVERIFY(QTest::qWaitFor([this] { return tr::isCompleted(_pane->run()); }, 5000));
        // Equal numbers on both sides show that the controller applied the run's events up to the
        // last one.
        QCOMPARE(_pane->lastSequence(), runs().sequence(runId()));
        // A completion seen live counts as one reveal; the same run read again below counts as
        // none.
        QCOMPARE(_pane->revealCount(), 1);
        QVERIFY(_pane->taskRevision() > 10);
        QCOMPARE(_pane->justCompleted(), QSet<QString> {"report"});
        QVERIFY(_pane->reportText().contains(u"\n\n## Guidance"));
        // Reopening reads the completed run with no new reveal.
        openPane();
        QVERIFY(tr::isCompleted(_pane->run()));
        QCOMPARE(_pane->revealCount(), 0);
    }

    // Traces the sequence rule. With last = 7, event 8 is applied, a second 8 is ignored, and 10
    // leaves 9 missing: the sequence stays at 8 and the controller reconnects with after=8. The
    // unknown event type still moves the sequence on.
    void gapResyncsFromLastApplied()
    {
        startLive();
        const qint64 last = _pane->lastSequence();
        const int before = upgrades();
        const auto envelope = [](qint64 sequence) {
            return json::Object {{"version", 1}, {"type", "later.kind"}, {"sequence", sequence}};
        };
        _pane->applyEnvelope(envelope(last + 1));
        _pane->applyEnvelope(envelope(last + 1));
        QCOMPARE(_pane->lastSequence(), last + 1);
        _pane->applyEnvelope(envelope(last + 3));
        QCOMPARE(_pane->lastSequence(), last + 1);
        QCOMPARE(_pane->connectionStatus(), QStringLiteral("Connecting"));
        QVERIFY(QTest::qWaitFor([&] { return upgrades() == before + 1; }, 5000));
        QCOMPARE(_session->backend.requestsTo(kEvents).back().query,
            QStringLiteral("after=%1").arg(last + 1));
    }

    // A server that never fills a gap must not cause a fast loop of reconnections. The first gap
    // reconnects at once, but a further gap with no event applied in between counts as a failed
    // attempt and waits for the clock.
    void neverReplayingGapStaysBounded()
    {
        startLive();
        // Past the first event, so that a reconnection asks for a replay, not a snapshot.
        runs().advance(runId());
        QVERIFY(QTest::qWaitFor(
            [&] { return _pane->lastSequence() == runs().sequence(runId()); }, 5000));
        runs().faults(runId()).neverReplay = true;
        // Two steps are needed below: one event is left out, and the one after it reveals the gap.
        runs().faults(runId()).gapOnce = true;
        const int before = upgrades();
        runs().advance(runId(), 2);
        // The first gap reconnects at once; the server sends nothing back.
        QVERIFY(QTest::qWaitFor([&] { return upgrades() == before + 1; }, 5000));
        // The backend must hold the new stream before the next step, or the event would have no
        // connection to travel on.
        QVERIFY(QTest::qWaitFor([&] { return runs().openStreams(runId()) == 1; }, 5000));
        runs().advance(runId());
        // A second gap with nothing applied waits like a failed connection.
        QVERIFY(QTest::qWaitFor([&] { return _pane->reconnectAttempts() == 1; }, 5000));
        QCOMPARE(_pane->connectionStatus(), QStringLiteral("Reconnecting"));
        // Real time passes but the manual clock stands still, so a reconnection here would mean
        // that the delay was skipped.
        QTest::qWait(100);
        QCOMPARE(upgrades(), before + 1);
        _clock.advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return upgrades() == before + 2; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return runs().openStreams(runId()) == 1; }, 5000));
        runs().advance(runId());
        QVERIFY(QTest::qWaitFor([&] { return _pane->reconnectAttempts() == 2; }, 5000));
        // One second was enough for the first retry and is not for the second, so the count stays
        // at before + 2: the delay grows with the attempts.
        _clock.advance(1s);
        QTest::qWait(100);
        QCOMPARE(upgrades(), before + 2);
    }

    void droppedStreamBacksOffAndResumes()
    {
        startLive();
        runs().faults(runId()).closeMidRun = true;
        runs().advance(runId());
        QVERIFY(
            QTest::qWaitFor([&] { return _pane->connectionStatus() == u"Reconnecting"; }, 5000));
        QCOMPARE(_pane->reconnectAttempts(), 1);
        // These steps happen while the stream is down, so the controller can reach the backend's
        // sequence only by catching up after it reconnects.
        runs().advance(runId(), 2);
        _clock.advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return _pane->connectionStatus() == u"Live"; }, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return _pane->lastSequence() == runs().sequence(runId()); }, 5000));
    }

    void refusedUpgradeKeepsRetrying()
    {
        startLive();
        // Set before the stream is closed, so that the first retry already meets the refusal. A
        // 403 counts as one more failed attempt and does not end the retries.
        runs().faults(runId()).refuseStatus = 403;
        runs().faults(runId()).closeMidRun = true;
        runs().advance(runId());
        QVERIFY(QTest::qWaitFor([&] { return _pane->reconnectAttempts() == 1; }, 5000));
        _clock.advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return _pane->reconnectAttempts() == 2; }, 5000));
        QCOMPARE(_pane->connectionStatus(), QStringLiteral("Reconnecting"));
        runs().faults(runId()).refuseStatus = 0;
        // Connects without advancing the clock, so a manual reconnection does not wait for the
        // remaining delay.
        _pane->connectStream(); // "Reconnect"
        runs().advance(runId());
        QVERIFY(QTest::qWaitFor([&] { return _pane->connectionStatus() == u"Live"; }, 5000));
    }

    void failedStartResendsItsId()
    {
        openPane();
        _session->backend.injectFault(kStart, {.kind = sample::Fault::Kind::Fail, .status = 503});
        _pane->start();
        QVERIFY(QTest::qWaitFor([this] { return !_pane->starting(); }, 5000));
        QVERIFY(!_pane->error().isEmpty());
        QVERIFY(_pane->pendingStartId());
        _session->backend.clearFaults();
        _pane->start();
        QVERIFY(QTest::qWaitFor([this] { return _pane->run().has_value(); }, 5000));
        // The read and the starts share one path, so the list holds the read at 0, the failed
        // start at 1 and the repeated one at 2. The equal ids let the backend see the repeat as
        // the same start.
        const auto posts = _session->backend.requestsTo(kStart);
        QCOMPARE(requestIdOf(posts[1].body), requestIdOf(posts[2].body));
        QVERIFY(!_pane->pendingStartId());
        QVERIFY(_pane->error().isEmpty());
    }

    // A pending question keeps its request id as long as its text is the same. Two failed sends of
    // the margin question share an id, "And cash?" gets a new one, and its repeat after the fault
    // is cleared uses that one again.
    void followUpIdFollowsItsText()
    {
        completeRun();
        const QString path = QString(kMessages).replace(QStringLiteral("{run}"), runId());
        // The fault stays until clearFaults(), so it covers the three sends that follow.
        _session->backend.injectFault(path, {.kind = sample::Fault::Kind::Fail});
        _pane->setQuestion(QStringLiteral("  Why did margins widen?  "));
        _pane->send();
        QVERIFY(QTest::qWaitFor([this] { return !_pane->messageError().isEmpty(); }, 5000));
        // The text is trimmed, and a failed send leaves it in the field for another try.
        QCOMPARE(_pane->question(), QStringLiteral("Why did margins widen?"));
        const QString first = *_pane->pendingMessageId();
        _pane->send();
        QVERIFY(QTest::qWaitFor([this] { return !_pane->sending(); }, 5000));
        QCOMPARE(*_pane->pendingMessageId(), first);
        _pane->send(QStringLiteral("And cash?"));
        QVERIFY(QTest::qWaitFor([this] { return !_pane->sending(); }, 5000));
        QVERIFY(*_pane->pendingMessageId() != first);
        _session->backend.clearFaults();

        // The signal has to come while wait() runs the event loop, so the spy is connected before
        // the question is sent.
        QSignalSpy sent(_pane.get(), &TranscriptResearchController::sent);
        _pane->send(QStringLiteral("And cash?"));
        QVERIFY(sent.wait(5000));
        const auto posts = _session->backend.requestsTo(path);
        QCOMPARE(requestIdOf(posts.back().body), requestIdOf(posts[posts.size() - 2].body));
        QVERIFY(posts.back().body.contains(R"("content":"And cash?")"));
        QVERIFY(_pane->question().isEmpty());
        QVERIFY(tr::replyInProgress(*_pane->run()));
        // No second question while the reply is written; Stop keeps the partial answer.
        _pane->send(QStringLiteral("Another"));
        // Checked with no wait in between: the second question is turned down inside send()
        // itself.
        QVERIFY(!_pane->sending());
        runs().advance(runId(), 3);
        // Stop is tested on a reply that already has text; an empty one could not show that the
        // partial answer is kept.
        QVERIFY(QTest::qWaitFor(
            [&] { return !tr::text(*tr::replyInProgress(*_pane->run()), "content").isEmpty(); },
            5000));
        _pane->stop();
        QVERIFY(QTest::qWaitFor([&] { return !tr::replyInProgress(*_pane->run()); }, 5000));
        const json::Array messages = tr::objects(*_pane->run(), "messages");
        const json::Object &reply = messages.back().as_object();
        QCOMPARE(tr::text(reply, "status"), QStringLiteral("canceled"));
        QVERIFY(!tr::text(reply, "content").isEmpty());
    }

    void featureLossWhileConnectedStopsEverything()
    {
        startLive();
        // The id is copied now because the run is dropped with the flag, and runId() would then
        // have nothing to read.
        const QString run = runId();
        const int before = upgrades();
        json::Object user = *_session->api->user();
        user["llm_features_enabled"] = false;
        _session->api->replaceUser(user);
        // No event loop runs between the change of user and this check, so the run must be dropped
        // within replaceUser().
        QVERIFY(!_pane->run());
        QVERIFY(!_pane->loading());
        runs().advance(run, 3);
        // A minute on the manual clock would set off a reconnection still waiting; the unchanged
        // count shows that none was left.
        _clock.advance(60s);
        QTest::qWait(100);
        QCOMPARE(upgrades(), before);
        QCOMPARE(runs().openStreams(run), 0);
    }

    void paneDestroyedWhileConnecting()
    {
        openPane();
        _pane->start();
        // Waits for the run only, not for "Live", so the controller is destroyed while its stream
        // may still be opening.
        QVERIFY(QTest::qWaitFor([this] { return _pane->run().has_value(); }, 5000));
        _pane.reset();
        _clock.advance(60s);
        QTest::qWait(100);
        QCOMPARE(runs().openStreams(QStringLiteral("run-1")), 0);
    }
};

ORVEX_TEST_MAIN(TranscriptResearchControllerTest)
#include "tst_transcript_research_controller.moc"
