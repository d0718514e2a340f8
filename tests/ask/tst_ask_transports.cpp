/*
 * Drives the panel and checklist ask transports against a sample backend and checks both the
 * outcome and the requests that reach it. A transport's start gives an AskCall; the tests attach a
 * listener to it, then wait for its shared result through finalOf. Requests refused before sending
 * throw ApiFailure, whose message refusalOf turns into text that can be compared. The long panel
 * test is one sequence in which each step relies on the server state left by the step before, from
 * a pending turn through replay and retry to cancellation. The last test scripts the server's
 * answer to feed malformed turns to the pending read.
 */
#include "app/ask/created_ask_runner.h"
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "tests/ask/ask_backend_fixture.h"
#include "tests/support/await.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;
using test::await;

namespace {

// Used wherever an identifier only has to be well formed, so that a refusal can be traced to the
// value a row varies.
const QString kSomeId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Catches ApiFailure and nothing broader, so an unrelated exception fails the test instead of
// being compared as text. A step that starts a call without waiting for it reports just what start
// itself throws.
QString refusalOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("accepted");
}

// The call is taken by value because a coroutine copies its parameters into its frame; a reference
// would dangle if the task outlived the caller's object.
QCoro::Task<AskResult> finalOf(AskCall call)
{
    SharedResult<AskResult> result = call.result();
    co_return co_await result;
}

} // namespace

class TestAskTransports : public QObject {
    Q_OBJECT

private slots:
    void requestsAreCheckedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("expected");
        const QString invalidId = QStringLiteral("Invalid research identifier.");
        const QString needs
            = QStringLiteral("A research request needs a question and valid retry attempt.");
        // Each row breaks one rule. Here 0 is a present but invalid attempt, while the -1 in the
        // other rows means that no attempt is given, so those fail on the blank message or the tab
        // alone.
        QTest::newRow("attempt 0") << kSomeId << "Why?" << 0 << needs;
        QTest::newRow("two spaces") << kSomeId << "  " << -1 << needs;
        QTest::newRow("tab not a UUID") << "../tabs"
                                        << "Why?" << -1 << invalidId;
    }
    void requestsAreCheckedBeforeAnythingIsSent()
    {
        QFETCH(QString, tab);
        QFETCH(QString, message);
        QFETCH(int, attempt);
        QFETCH(QString, expected);
        test::AskBackendFixture f;
        // Maps the column's -1 to an empty optional and keeps 0 as a real value: 0 >= 0 gives
        // optional(0), which the transport must refuse.
        const PanelAskRequest request {tab, kSomeId, kSomeId, message, false,
            attempt >= 0 ? std::optional<qint64>(attempt) : std::nullopt};
        // start is not awaited, so its refusal has to be thrown directly; cancel returns a task,
        // and its refusal surfaces on waiting. Both must give the same message.
        QCOMPARE(refusalOf([&] { f.transport.start(request); }), expected);
        QCOMPARE(refusalOf([&] { await(f.transport.cancel(request)); }), expected);
        QCOMPARE(f.askRequests(QStringLiteral("/turns")).size(), 0u);
        QCOMPARE(f.askRequests(QStringLiteral("/turns/{turn}/cancel")).size(), 0u);
    }

    void checklistQuestionsAreBounded()
    {
        test::AskBackendFixture f;
        ChecklistAskTransport checklists(*f.session.api);
        const auto start = [&](const QString &message) {
            return refusalOf([&] {
                checklists.start(ChecklistAskRequest {kSomeId, kSomeId, message});
            });
        };
        // The limit is inclusive: 32000 characters pass and 32001 do not. The accepted call is
        // dropped without a listener, so this shows the check and not a delivery.
        QCOMPARE(start(QString(32000, u'x')), QStringLiteral("accepted"));
        QCOMPARE(
            start(QString(32001, u'x')), QStringLiteral("A checklist request needs a question."));
        QCOMPARE(
            start(QStringLiteral("  ")), QStringLiteral("A checklist request needs a question."));

        const QString turn = newAskTurnId();
        AskCall call
            = checklists.start(ChecklistAskRequest {kSomeId, turn, QStringLiteral(" Ok? ")});
        // Listening comes before waiting for the result, as with the other calls followed to their
        // end here.
        call.listen({});
        const AskResult result = await(finalOf(call));
        QCOMPARE(result.status, AskStatus::completed);
        QVERIFY(result.text.contains(u"[[stock:ALPN]]"));
        const auto sent
            = f.session.backend.requestsTo(QStringLiteral("/api/v1/checklists/runs/{r}/turns"));
        // Two starts were accepted above, yet one request arrived: the call nobody listened to
        // sent nothing to this route.
        QCOMPARE(sent.size(), 1u);
        // Compares exact bytes, so the key order counts, and so do the spaces around the question:
        // blank text is refused, but accepted text is sent untrimmed.
        QCOMPARE(sent.front().body,
            QByteArray(R"({"turn_id":")" + turn.toUtf8() + R"(","message":" Ok? "})"));
    }

    void panelTurnsStreamRetryAndCancel()
    {
        test::AskBackendFixture f;
        const std::optional<PanelAskRequest> pending
            = await(f.transport.pending(f.researchTab, f.askWidget, true));
        // Must come before the dereferences below, since QVERIFY leaves the test on failure and an
        // empty optional may not be read.
        QVERIFY(pending);
        QCOMPARE(pending->message, QStringLiteral("Is freight demand turning up for EMBR?"));
        QVERIFY(pending->useCurrentPanel);
        QVERIFY(!pending->expectedAttempt);

        // Changing just the message keeps the pending turn's id, so this start answers that turn
        // instead of opening a new one.
        PanelAskRequest asked = *pending;
        asked.message = QStringLiteral(" Is it? ");
        AskCall first = f.transport.start(asked);
        first.listen({});
        QCOMPARE(await(finalOf(first)).persistence, AskPersistence::saved);
        const auto turns = f.askRequests(QStringLiteral("/turns"));
        QCOMPARE(turns.size(), 1u);
        QCOMPARE(turns.front().body,
            QByteArray(R"({"turn_id":")" + asked.turnId.toUtf8()
                + R"(","message":" Is it? ","use_current_panel":true})"));
        // The finished turn is no longer pending; asking it again replays it.
        QVERIFY(!await(f.transport.pending(f.researchTab, f.askWidget)));
        AskCall replayed = f.transport.start(asked);
        replayed.listen({});
        QCOMPARE(await(finalOf(replayed)).status, AskStatus::completed);
        // The turn has already completed, so the server has nothing to cancel and the missing
        // confirmation is reported as a failure.
        QCOMPARE(refusalOf([&] { await(f.transport.cancel(asked)); }),
            QStringLiteral("The server did not confirm research cancellation."));

        // The retry stalls after a few tokens, so that it is still running below.
        sample::SampleAsk::of(f.session.backend).failNextStream(sample::SampleAsk::Fault::stall);
        PanelAskRequest retry = asked;
        // Names the attempt that already exists, not the one wanted: expecting 1 makes the server
        // run attempt 2, as the last check shows. Setting it also moves the request from /turns to
        // /retry, with the turn id in the path instead of the body.
        retry.expectedAttempt = 1;
        AskCall again = f.transport.start(retry);
        again.listen({});
        // Runs the event loop until the request arrives. Waiting for the result would not work,
        // because the stalled stream does not finish, and front() below needs a non-empty list.
        QTRY_VERIFY(f.askRequests(QStringLiteral("/turns/{turn}/retry")).size() == 1);
        const auto retried = f.askRequests(QStringLiteral("/turns/{turn}/retry")).front();
        QVERIFY(retried.path.endsWith(
            QStringLiteral("/turns/") + asked.turnId + QStringLiteral("/retry")));
        QCOMPARE(retried.body,
            QByteArray(R"({"expected_attempt":1,"message":" Is it? ","use_current_panel":true})"));
        // A second turn while the retry runs is refused as busy.
        PanelAskRequest other = asked;
        other.turnId = newAskTurnId();
        AskCall refused = f.transport.start(other);
        refused.listen({});
        // This refusal is the server's answer, so start succeeds and the exception appears on
        // waiting for the result.
        try {
            await(finalOf(refused));
            QFAIL("a busy widget accepted a second turn");
        } catch (const ApiResponseFailure &busy) {
            QCOMPARE(busy.status(), 409);
            QCOMPARE(busy.body().at("code").as_string(), "turn_running");
        }
        // The cancel is awaited before the local call is aborted, so the state read next follows
        // the server's confirmation.
        await(f.transport.cancel(asked));
        again.abort();
        const boost::json::object state
            = await(endpoints::getPanelAsk(*f.session.api, f.researchTab, f.askWidget));
        QCOMPARE(state.at("turn").at("status").as_string(), "cancelled");
        QCOMPARE(state.at("turn").at("attempt").as_int64(), 2);
    }

    void pendingReadsRefuseMalformedTurns_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no turn") << QByteArray(R"({"turn": null, "messages": []})") << "none";
        // A turn that is not pending gives no request, and its missing id and question are not
        // complained about.
        QTest::newRow("running") << QByteArray(R"({"turn": {"status": "running"}})") << "none";
        QTest::newRow("turn is a list")
            << QByteArray(R"({"turn": []})") << "The research turn could not be read.";
        // The id "x" is invalid here too, yet the question is what gets reported: it is checked
        // before the id. The next row repairs the question to reach the id check.
        QTest::newRow("numeric question")
            << QByteArray(R"({"turn": {"status": "pending", "id": "x", "question": 5}})")
            << "The pending question could not be read.";
        QTest::newRow("pending id not a UUID")
            << QByteArray(R"({"turn": {"status": "pending", "id": "x", "question": "Why?"}})")
            << "Invalid research identifier.";
    }
    void pendingReadsRefuseMalformedTurns()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        ManualClock clock;
        sample::SampleBackend backend;
        test::ScriptedRoute route;
        // The route and its answer are in place before the backend starts, so the read gets the
        // scripted body.
        route.install(backend, QStringLiteral("/api/v1/panels/tabs/{t}/widgets/{w}/ask"));
        route.answer(200, answer);
        backend.start();
        auto api = test::signedInApi(backend, clock);
        PanelAskTransport transport(*api);
        QString outcome;
        try {
            // Both identifiers passed in are valid, so "Invalid research identifier." can come
            // just from the id inside the answer.
            outcome = await(transport.pending(kSomeId, kSomeId)) ? QStringLiteral("request")
                                                                 : QStringLiteral("none");
        } catch (const ApiFailure &failure) {
            outcome = failure.message();
        }
        QCOMPARE(outcome, expected);
    }
};

ORVEX_TEST_MAIN(TestAskTransports)
#include "tst_ask_transports.moc"
