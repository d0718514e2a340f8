/*
 * Drives Ask calls and the thread controller from scripted streams and checks that every way of
 * ending leads to one outcome. A call does nothing until it is listened to; then it takes its
 * keep-awake hold, opens the source and passes decoded events on. The outcome is read twice,
 * through the listener's callbacks and through the call's result, and the two must agree. The
 * controller tests go one layer up and look only at the snapshot built from the same events.
 */
#include "app/ask/ask_thread_controller.h"
#include "tests/ask/ask_test_support.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvex;

namespace {

// Events that name a turn must carry this id, as the request does; the session id below doubles as
// tab and widget id for panel requests.
const QString kCallTurn = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kCallSession = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

AskRequest callRequest(bool compass)
{
    // The two kinds differ in more than their fields: a compass call fails on the first error
    // event, a panel call waits for done, and their snapshots report different persistence.
    if (compass)
        return CompassAskRequest {kCallSession, QStringLiteral("Why?"), std::nullopt, kCallTurn};
    return PanelAskRequest {
        kCallSession, kCallSession, kCallTurn, QStringLiteral("Why?"), false, std::nullopt};
}

QCoro::Task<AskResult> resultOf(AskCall call)
{
    // The call is taken by value, so the coroutine's own frame keeps it alive while the result is
    // awaited.
    SharedResult<AskResult> result = call.result();
    co_return co_await result;
}

// The outcome as text: "result <status> '<text>' <persistence>" or the failure's kind and fields.
QString outcomeText(const AskCall &call)
{
    // The two specific failures are tried first because they carry partial text. ApiFailure then
    // covers the rest, such as a broken connection, which is described by its message alone. Any
    // other exception leaves the function and fails the test.
    try {
        const AskResult result = test::await(resultOf(call));
        return QStringLiteral("result %1 '%2' %3")
            .arg(askStatusWord(result.status), result.text)
            .arg(int(result.persistence));
    } catch (const AskServerFailure &failure) {
        return QStringLiteral("server %1 %2 '%3'")
            .arg(failure.message(), askStatusWord(failure.askStatus()), failure.partialText());
    } catch (const AskStopped &stopped) {
        return QStringLiteral("stopped '%1'").arg(stopped.partialText());
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
}

// What a listener has seen. The callbacks keep a reference to it, so it must stay alive until the
// call has ended.
struct Listened {
    QStringList events;
    QString error;
    bool closed = false;
};

void listenTo(AskCall &call, Listened &seen)
{
    call.listen({
        .onEvent = [&seen](const AskEvent &event) { seen.events << test::describeAskEvent(event); },
        .onError =
            [&seen](std::exception_ptr failure) {
                // A failure that has no message for the user becomes "?", so `error` is still not
                // empty and the test can tell that something failed.
                seen.error = apiFailureMessage(failure).value_or(QStringLiteral("?"));
            },
        .onDone = [&seen] { seen.closed = true; },
    });
}

QString token(const QString &text)
{
    return QStringLiteral(R"({"text": "%1"})").arg(text);
}

} // namespace

class TestAskCall : public QObject {
    Q_OBJECT

private slots:
    void streamsEndInOneOutcome_data()
    {
        // A script line is "name|data". The name "end" is no event but closes the stream.
        QTest::addColumn<bool>("compass");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("outcome");
        const QString start
            = QStringLiteral(R"(start|{"turn_id": "%1", "attempt": 2})").arg(kCallTurn);
        QTest::newRow("completed")
            << false
            << QStringList {start, "token|" + token("T1"), "heartbeat|", "token|" + token("T2"),
                   R"(done|{"status": "completed", "message_id": "m-1"})"}
            << QStringList {QStringLiteral("start %1 2").arg(kCallTurn), "token 'T1'", "heartbeat",
                   "token 'T2'", "done completed m-1"}
            << "result completed 'T1T2' 0";
        // After the error the call keeps listening but drops further text: T2 appears neither
        // among the events nor in the partial text. The message comes from the error event, the
        // status from done, so "interrupted" replaces "failed".
        QTest::newRow("panel error waits for done")
            << false
            << QStringList {"token|" + token("T1"),
                   R"(error|{"message": "Model failed", "status": "failed"})",
                   "token|" + token("T2"), R"(done|{"status": "interrupted"})"}
            << QStringList {"token 'T1'", "error Model failed failed", "done interrupted -"}
            << "server Model failed interrupted 'T1'";
        // A done that claims success cannot undo an earlier error: the call still fails, with
        // status failed, and this done is not passed on to the listener.
        QTest::newRow("completed after an error")
            << false
            << QStringList {"token|" + token("T1"), R"(error|{"message": "Model failed"})",
                   R"(done|{"status": "completed"})"}
            << QStringList {"token 'T1'", "error Model failed -"}
            << "server Model failed failed 'T1'";
        // The following done is not seen, since a compass call is over with its error and takes
        // the status from there.
        QTest::newRow("compass error fails at once")
            << true
            << QStringList {R"(error|{"message": "Off topic", "status": "interrupted"})",
                   R"(done|{"status": "failed"})"}
            << QStringList {"error Off topic interrupted"} << "server Off topic interrupted ''";
        QTest::newRow("ends without done")
            << false << QStringList {"token|" + token("T1"), "end|"} << QStringList {"token 'T1'"}
            << "The connection ended before the research answer finished.";
        // The text must be a string, so the number 1 ends the call. This outcome carries no
        // partial text, although T1 had arrived.
        QTest::newRow("unreadable event")
            << false << QStringList {"token|" + token("T1"), R"(token|{"text": 1})"}
            << QStringList {"token 'T1'"} << "The research stream could not be read.";
        // A replay finishes the call by itself, without a done. Its stored status may be "failed"
        // and still counts as a result, not as a thrown failure.
        QTest::newRow("replay")
            << false
            << QStringList {QStringLiteral(
                   R"(replay|{"replay": true, "turn": {"id": "%1", "status": "failed", "partial_text": "Half", "attempt": 1}})")
                                .arg(kCallTurn)}
            << QStringList {"replay failed 'Half' 1"} << "result failed 'Half' 1";
    }
    void streamsEndInOneOutcome()
    {
        QFETCH(bool, compass);
        QFETCH(QStringList, script);
        QFETCH(QStringList, events);
        QFETCH(QString, outcome);
        test::ScriptedAskSource source;
        test::KeepAwakeCounter awake;
        AskCall call = createAskCall(source.opener(), callRequest(compass), awake.acquire());
        Listened seen;
        // Must come before the script runs: listening opens the source, and there is no channel to
        // send into until then.
        listenTo(call, seen);
        for (const QString &line : script) {
            const QString name = line.section(u'|', 0, 0);
            if (name == u"end")
                source.end();
            else
                source.send(name, line.section(u'|', 1));
        }
        // Compared before anything is awaited, so the events have to be delivered while they are
        // being sent.
        QCOMPARE(seen.events, events);
        QCOMPARE(outcomeText(call), outcome);
        QVERIFY(call.isFinished());
        QVERIFY(seen.closed);
        // The listener gets an error exactly when the awaited outcome is not a result.
        QCOMPARE(seen.error.isEmpty(), outcome.startsWith(u"result"));
        QCOMPARE(awake.holds, 1);
        // However the stream ended, the hold must be given back once: a missing release would keep
        // the device awake.
        QCOMPARE(awake.releases, 1);
    }

    void abortKeepsThePartialTextAndReleasesOnce()
    {
        test::ScriptedAskSource source;
        test::KeepAwakeCounter awake;
        AskCall call = createAskCall(source.opener(), callRequest(false), awake.acquire());
        Listened seen;
        listenTo(call, seen);
        source.send(QStringLiteral("token"), token("Part"));
        source.send(QStringLiteral("token"), token("ial"));
        call.abort();
        // Checked straight after the abort, so the hold must be gone without waiting for the event
        // loop.
        QCOMPARE(awake.releases, 1);
        const int releases = source.releases;
        // Only "at least one" is asked for, because the source counts cancel and abort together.
        // What matters is that the number does not grow afterwards.
        QVERIFY(releases > 0);
        call.abort();
        call.cancel();
        // The source still has its channel after the release, so this token can be sent; the
        // answer must stay at "Part" plus "ial".
        source.send(QStringLiteral("token"), token("late"));
        QCOMPARE(outcomeText(call), QStringLiteral("stopped 'Partial'"));
        QCOMPARE(source.releases, releases);
        QCOMPARE(awake.releases, 1);
        QVERIFY(seen.closed);
    }

    void aCallNobodyListensToSendsNothing()
    {
        test::ScriptedAskSource source;
        test::KeepAwakeCounter awake;
        {
            // The call is dropped at the end of this block without having been listened to, so
            // neither the source nor the hold may have been touched.
            AskCall call = createAskCall(source.opener(), callRequest(false), awake.acquire());
            QVERIFY(!call.isFinished());
        }
        QCOMPARE(source.opens, 0);
        QCOMPARE(awake.holds, 0);
    }

    void aDroppedCallStillReleasesItsHold()
    {
        test::ScriptedAskSource source;
        test::KeepAwakeCounter awake;
        {
            AskCall call = createAskCall(source.opener(), callRequest(false), awake.acquire());
            // Empty callbacks are enough to start the call. Dropping it in mid-stream must then
            // release both the source and the hold, once each.
            call.listen({});
            source.send(QStringLiteral("token"), token("x"));
        }
        QCOMPARE(awake.holds, 1);
        QCOMPARE(awake.releases, 1);
        QCOMPARE(source.releases, 1);
    }

    void controllerFollowsTheLiveAnswer()
    {
        test::ScriptedAskSource source;
        AskThreadController controller;
        controller.attach(createAskCall(source.opener(), callRequest(false)));
        QVERIFY(controller.snapshot().streaming);
        // A panel answer's persistence is not known while it runs; a compass call reports notSaved
        // from the start, as the next test shows.
        QCOMPARE(controller.snapshot().persistence, AskPersistence::unknown);
        const auto send = [&](const char *name, const QString &data) {
            source.send(QLatin1String(name), data);
        };
        send("thinking", R"({"message": "Reading filings"})");
        // A thinking event without a message must not wipe the note shown before it.
        send("thinking", "{}");
        send("tool_use", R"({"name": "quotes", "status": "loading", "symbols": ["AAPL"]})");
        // Same tool and same symbols, so this updates the first entry from loading to done. MSFT
        // and the event without symbols get entries of their own, which makes three.
        send("tool_use", R"({"name": "quotes", "status": "done", "symbols": ["AAPL"]})");
        send("tool_use", R"({"name": "quotes", "status": "loading", "symbols": ["MSFT"]})");
        send("tool_use", R"({"name": "quotes", "status": "loading"})");
        send("evidence", R"({"label": "10-K"})");
        send("token", token("Margins rose"));
        const AskThreadSnapshot &live = controller.snapshot();
        QCOMPARE(live.thinking, QStringLiteral("Reading filings"));
        QStringList tools;
        for (const AskToolUse &tool : live.toolEvents)
            tools << tool.tool + u' ' + tool.status.value_or(QString());
        QCOMPARE(tools, (QStringList {"quotes done", "quotes loading", "quotes loading"}));
        QCOMPARE(live.evidence.size(), 1);
        // The error shows in the snapshot at once, but a panel answer goes on streaming until
        // done. The status finally comes from done, and the text received so far is kept.
        send("error", R"({"message": "Quota reached", "status": "completed"})");
        QVERIFY(controller.snapshot().streaming);
        QVERIFY(controller.snapshot().error);
        send("done", R"({"status": "failed"})");
        QTRY_VERIFY(!controller.snapshot().streaming);
        QCOMPARE(controller.snapshot().status, AskStatus::failed);
        QCOMPARE(controller.snapshot().text, QStringLiteral("Margins rose"));
    }

    void stopAndReattachIgnoreTheOldCall()
    {
        test::ScriptedAskSource first;
        test::ScriptedAskSource second;
        AskThreadController controller;
        QSignalSpy changes(&controller, &AskThreadController::changed);
        controller.attach(createAskCall(first.opener(), callRequest(false)));
        std::shared_ptr<StreamChannel<SseEvent>> firstChannel = first.channel;
        controller.attach(createAskCall(second.opener(), callRequest(true)));
        QCOMPARE(controller.snapshot().persistence, AskPersistence::notSaved);
        // The first call's channel is still reachable here, but its events must no longer change
        // the snapshot, which now belongs to the second call.
        firstChannel->add(SseEvent(QStringLiteral("token"), token("late")));
        QCOMPARE(controller.snapshot().text, QString());
        second.send(QStringLiteral("token"), token("Kept"));
        controller.stop();
        // Stopping is not a failure: the status becomes cancelled, the text stays and no error is
        // set.
        QCOMPARE(controller.snapshot().status, AskStatus::cancelled);
        QCOMPARE(controller.snapshot().text, QStringLiteral("Kept"));
        QVERIFY(!controller.snapshot().streaming);
        QVERIFY(!controller.snapshot().error);
        const qsizetype afterStop = changes.size();
        second.send(QStringLiteral("token"), token("more"));
        controller.stop();
        // Lets queued signals arrive first, so a late change would be counted. After a stop,
        // neither more tokens nor a second stop may emit `changed`.
        QCoreApplication::processEvents();
        QCOMPARE(changes.size(), afterStop);
        controller.dispose();
        // Disposing is final, so attaching again is a programming error and throws instead of
        // being ignored.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
            controller.attach(createAskCall(second.opener(), callRequest(false))));
    }

    void aFailedStartBecomesTheSnapshotsError()
    {
        AskThreadController controller;
        // The opener itself throws, yet attach() must not: the failure has to reach the snapshot
        // like one from a running stream.
        controller.attach(
            createAskCall([]() -> SseStream { throw ApiFailure(QStringLiteral("Offline.")); },
                callRequest(false)));
        QTRY_VERIFY(!controller.snapshot().streaming);
        QCOMPARE(controller.snapshot().status, AskStatus::failed);
        QCOMPARE(apiFailureMessage(controller.snapshot().error), QStringLiteral("Offline."));
    }
};

ORVEX_TEST_MAIN(TestAskCall)
#include "tst_ask_call.moc"
