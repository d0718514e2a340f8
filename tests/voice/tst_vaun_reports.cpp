/*
 * Checks what the voice feature reads from the server and what it reports back, using the real API
 * object against an in-process sample backend. The first tests cover the session grant and its
 * refusals; the next ones cover delivery of usage, observations and gaps, including who may send
 * them. The rest exercise the observation itself: events open and close turns, a snapshot turns
 * them into a report, and a stored record is read back under strict rules. Each test function gets
 * a fresh backend and a freshly signed-in user.
 */
#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/voice/vaun_api.h"
#include "app/voice/vaun_measurement.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/voice_routes.h"
#include "tests/support/await.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Throws if the text is not valid JSON or its top level is not an object, so a malformed test row
// fails loudly.
boost::json::object parsed(const char *text)
{
    return boost::json::parse(text).as_object();
}

// A fixed suffix in place of a varying one makes turn references predictable: the first turn
// becomes t1-abcdef01.
QString suffix()
{
    return QStringLiteral("abcdef01");
}

// Runs the task to its end and hands back what it threw, or null if it succeeded, so that a
// failure can be examined as a value.
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        test::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// True for E and for types derived from it. A null failure gives false, so a task that
// unexpectedly succeeds does not pass the check.
template<typename E>
bool holds(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

class VaunReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Routes are installed
    // before the backend starts, and the feature flags are set before sign-in, so the account has
    // both features from its first request.
    void init()
    {
        backend = std::make_unique<sample::SampleBackend>();
        sample::installRoutes(*backend);
        backend->start();
        sample::SampleAccounts::of(*backend).setFeatureFlags(
            sample::SampleAccounts::kOrdinaryUserId,
            {{"feature_panels", true}, {"feature_vaun", true}});
        api = test::signedInApi(*backend, clock);
    }

    void cleanup()
    {
        // The API object talks to the backend, so it is destroyed first.
        api.reset();
        backend.reset();
    }

    void sessionAnswerIsReadByItsRules_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("maxDuration");
        QTest::addColumn<bool>("typeError");
        // 600.9 becomes 600, not 601: the fraction is cut off, so the limit is never longer than
        // the one granted.
        QTest::newRow("fraction truncated")
            << R"({"token":"voiceTokens/x","max_duration_seconds":600.9})" << 600 << false;
        QTest::newRow("missing duration") << R"({"token":"voiceTokens/x"})" << 0 << false;
        // A list under sample_rates does not spoil the answer; the duration beside it is still
        // read.
        QTest::newRow("rates as a list")
            << R"({"sample_rates":[1,2],"max_duration_seconds":5})" << 5 << false;
        // A number written as text is a type error, not something to convert. The duration column
        // is not used in rows that expect an error.
        QTest::newRow("duration as text") << R"({"max_duration_seconds":"600"})" << 0 << true;
        QTest::newRow("model a number") << R"({"model":3})" << 0 << true;
        QTest::newRow("expiry as text") << R"({"expires_at":"soon"})" << 0 << true;
    }

    void sessionAnswerIsReadByItsRules()
    {
        QFETCH(QString, answer);
        QFETCH(int, maxDuration);
        QFETCH(bool, typeError);
        const auto object = parsed(answer.toUtf8().constData());
        if (typeError) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, VaunVoiceSession::fromJson(object));
            return;
        }
        QCOMPARE(VaunVoiceSession::fromJson(object).maxDurationSeconds, maxDuration);
    }

    void refusedSessionsMapToKinds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("hourly limit") << 429 << int(VaunFailureKind::hourlyLimit)
                                      << "You reached this hour's voice limit. Try again later.";
        // For this status the message is fixed by the client, so the wording of the server never
        // reaches the user.
        QTest::newRow("down, whatever the server wrote")
            << 503 << int(VaunFailureKind::unavailable) << "Voice is unavailable";
        QTest::newRow("not for this account") << 404 << int(VaunFailureKind::notAvailable)
                                              << "Voice is not available for this account.";
    }

    void refusedSessionsMapToKinds()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // Makes the session route of the sample answer with this status, so the mapping is tested
        // through a real request.
        sample::SampleVoice::of(*backend).faults().sessionStatus = status;
        const auto failure = failureOf(vaunCreateSession(*api));
        try {
            std::rethrow_exception(failure);
        } catch (const VaunSessionException &refused) {
            // Kind and message are checked separately, because callers may branch on the kind
            // while the message is what the user reads.
            QCOMPARE(int(refused.kind()), kind);
            QCOMPARE(refused.message(), message);
        }
    }

    void aGrantedSessionCarriesAnIssuedCredential()
    {
        const auto session = test::await(vaunCreateSession(*api));
        QVERIFY(session.token.startsWith(QLatin1String("voiceTokens/")));
        QVERIFY(!session.sessionRef.isEmpty());
        QCOMPARE(session.maxDurationSeconds, 600);
        const auto sent = backend->requestsTo(QStringLiteral("/api/v1/panels/voice/session"));
        // The body is compared byte for byte, so an added field or a changed scope would show.
        QCOMPARE(sent.back().body, QByteArray(R"({"scope":"saved"})"));
    }

    void reportsGoOnlyForTheirSignedInOwner()
    {
        OrvexVaunBackend vaun(*api);
        const QString me = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        // After the reference and the owner come the counts in the order of the body expected
        // below: 120 input, 20 of text, 42 output, 12 reasoning, and 30 seconds.
        VaunUsageReport report {QStringLiteral("vs-1"), std::nullopt, 120, 20, 42, 12, 30};
        // A report without an owner is deferred, not sent under whoever happens to be signed in. A
        // report owned by another account is treated the same way next.
        QVERIFY(holds<VaunUsageDeferred>(failureOf(vaun.reportUsage(report))));
        report.ownerId = QStringLiteral("u-9001");
        QVERIFY(holds<VaunUsageDeferred>(failureOf(vaun.reportUsage(report))));
        // Deferring happens before the request: neither attempt reached the server.
        QCOMPARE(backend->requestCount(QStringLiteral("/api/v1/panels/voice/usage")), 0);

        report.ownerId = me;
        test::await(vaun.reportUsage(report));
        const auto sent = backend->requestsTo(QStringLiteral("/api/v1/panels/voice/usage"));
        // The owner decides whether the report may go, but it is not part of the body.
        QCOMPARE(sent.back().body,
            QByteArray(R"({"session_ref":"vs-1","input_tokens":120,"input_text_tokens":20,)"
                       R"("output_tokens":42,"reasoning_tokens":12,"duration_seconds":30})"));
    }

    void anAccountChangeInFlightDefersEvenAnAnsweredReport()
    {
        OrvexVaunBackend vaun(*api);
        const QString me = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        // The answer takes 100 ms and the user is replaced after 20 ms, so the change falls while
        // the request is on its way.
        sample::Fault slow;
        slow.kind = sample::Fault::Kind::Delay;
        slow.delayMs = 100;
        backend->injectFault(QStringLiteral("/api/v1/panels/voice/usage"), slow);
        // The replacement is the same user, so what counts is that the sign-in changed, not that
        // the account differs. The API object is the timer's context, so the timer cannot fire
        // after it is destroyed.
        QTimer::singleShot(20, api.get(), [this] { api->replaceUser(*api->user()); });
        const VaunUsageReport report {QStringLiteral("vs-2"), me, 10, 0, 5, 0, 3};
        // The server did accept this report, yet the caller is told to keep it, because the answer
        // arrived under a changed sign-in.
        QVERIFY(holds<VaunUsageDeferred>(failureOf(vaun.reportUsage(report))));
        backend->clearFaults();
        // Sent again later under the same reference, it counts once.
        test::await(vaun.reportUsage(report));
        // Two posts but one usage entry: the server recognises the session reference, which is
        // what makes sending again harmless.
        auto &voice = sample::SampleVoice::of(*backend);
        QCOMPARE(voice.usagePosts(), 2);
        QCOMPARE(voice.usage().size(), 1);
    }

    void anEndedSessionReachesTheCallerAsItself()
    {
        OrvexVaunBackend vaun(*api);
        VaunObservationReport observation;
        observation.sessionRef = QStringLiteral("vs-3");
        observation.startMode = QStringLiteral("ptt");
        observation.ownerId = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        sample::Fault ended;
        ended.status = 401;
        ended.code = QStringLiteral("not_authenticated");
        backend->injectFault(QStringLiteral("/api/v1/panels/voice/observations"), ended);
        // An expired session is passed on under its own type and not turned into a deferral, so
        // the caller can tell the two apart.
        QVERIFY(holds<SessionExpired>(failureOf(vaun.reportObservation(observation))));
    }

    void gapReportsCarryANullTabAndTheOpenTurn()
    {
        OrvexVaunBackend vaun(*api);
        // The last value leaves the tab unset, and no turn reference is given yet. The first is
        // written as a null tab_id, the second is left out of the body altogether.
        VaunGapReport gap {QStringLiteral("vs-4"),
            QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d"),
            QStringLiteral("Show me the weather"), QStringLiteral("Unfulfilled voice turn."),
            VaunGapKind::unfulfilledTurn, std::nullopt};
        test::await(vaun.reportGap(gap));
        gap.turnRef = QStringLiteral("t1-abcdef01");
        // The second gap takes an id of its own, so the server keeps it as a separate entry.
        gap.gapId = QStringLiteral("1b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");
        test::await(vaun.reportGap(gap));
        const auto gaps = sample::SampleVoice::of(*backend).gaps();
        QCOMPARE(gaps.size(), 2);
        QCOMPARE(boost::json::serialize(gaps[0]),
            R"({"session_ref":"vs-4","gap_id":"9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d",)"
            R"("prompt":"Show me the weather","reason":"Unfulfilled voice turn.",)"
            R"("kind":"unfulfilled_turn","tab_id":null})");
        QCOMPARE(gaps[1].at("turn_ref"), "t1-abcdef01");
    }

    void turnsCloseByTheirRules()
    {
        // A snapshot taken before end() says recovered and unknown. That is the state a stored
        // copy would show if the session never got to finish properly.
        VaunObservation quiet(QStringLiteral("vs-q"), QStringLiteral("hf"), suffix);
        QCOMPARE(boost::json::serialize(quiet.snapshot().toJson()),
            R"({"schema":1,"session_ref":"vs-q","status":"recovered","end_reason":"unknown",)"
            R"("connected":false,"spoke":false,"start_mode":"hf","mode_changes":0,)"
            R"("turns_observed":0,"usage_generations":0,"gaps_attempted":0,"gaps_skipped":0,)"
            R"("turns":[]})");

        VaunObservation o(QStringLiteral("vs-o"), QStringLiteral("ptt"), suffix);
        // A pending batch holds the turn open against interruption and completion.
        const auto batch = o.beginToolBatch({QStringLiteral("run_panel_command")});
        QCOMPARE(batch, std::optional(1));
        QCOMPARE(o.contextFor(1)->turnRef, QStringLiteral("t1-abcdef01"));
        o.interrupt();
        o.generationComplete();
        QVERIFY(o.openTurn());
        o.finishToolBatch(
            1, {{QStringLiteral("run_panel_command"), parsed(R"({"status":"error"})"), false}});
        // This batch joins the turn that is still open. One error and one later success give
        // commandFailed, so a success does not hide an earlier failure in the same turn.
        const auto second = o.beginToolBatch({QStringLiteral("run_panel_command")});
        o.finishToolBatch(*second,
            {{QStringLiteral("run_panel_command"), parsed(R"({"status":"applied"})"), false}});
        o.generationComplete();
        QVERIFY(!o.openTurn());
        // Only a cancelled tool: the turn counts as cancelled.
        o.finishToolBatch(*o.beginToolBatch({QStringLiteral("show_widget")}),
            {{QStringLiteral("show_widget"), {}, true}});
        o.generationComplete();
        // An out-of-scope gap outranks a fulfilled tool.
        o.finishToolBatch(*o.beginToolBatch({QStringLiteral("set_sidebar")}),
            {{QStringLiteral("set_sidebar"), parsed(R"({"ok":true})"), false}});
        o.gapReported(QStringLiteral("out_of_scope"), true);
        o.generationComplete();
        // Speech opens a fourth turn, which the end of the session closes as cancelled. Speech
        // after the end opens nothing, so the count stays at four.
        o.speechActivity();
        o.end(VaunEndReason::sleep);
        o.speechActivity();
        const auto report = o.snapshot(QStringLiteral("u-1"));
        QList<VaunTurnOutcome> outcomes;
        for (const auto &turn : report.turns)
            outcomes << turn.outcome;
        QCOMPARE(outcomes,
            (QList {VaunTurnOutcome::commandFailed, VaunTurnOutcome::cancelled,
                VaunTurnOutcome::outOfScope, VaunTurnOutcome::cancelled}));
        QCOMPARE(report.turnsObserved, 4);
        QCOMPARE(report.endReason, VaunEndReason::sleep);
        QCOMPARE(report.status, VaunObservationStatus::ended);
        QVERIFY(report.turns[0].command);
        // Writing the record and reading it back must give an equal report. The owner is handed in
        // beside the record here, as it was for the snapshot.
        QCOMPARE(VaunObservationReport::fromRecord(o.toRecord(), QStringLiteral("u-1")), report);
    }

    void toolAnswersClassify_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::newRow("command applied")
            << "run_panel_command"
            << R"({"status":"applied"})" << int(VaunTurnOutcome::commandApplied);
        QTest::newRow("command busy")
            << "run_panel_command"
            << R"({"status":"busy"})" << int(VaunTurnOutcome::commandBlocked);
        // A command answer without a status counts as failed, so an unexpected answer is never
        // taken for a change that was applied.
        QTest::newRow("command without status") << "run_panel_command"
                                                << "{}" << int(VaunTurnOutcome::commandFailed);
        QTest::newRow("undo without ok") << "undo_last_change"
                                         << "{}" << int(VaunTurnOutcome::toolFailed);
        // A successful undo counts as an applied command, but an undo without ok counts as a
        // failed tool, not a failed command.
        QTest::newRow("undo ok") << "undo_last_change"
                                 << R"({"ok":true})" << int(VaunTurnOutcome::commandApplied);
        QTest::newRow("switch refused") << "switch_panel"
                                        << R"({"ok":false})" << int(VaunTurnOutcome::toolFailed);
        // This answer has no ok field and still counts as fulfilled, unlike the undo above, so the
        // rule depends on the tool name.
        QTest::newRow("description") << "describe_workspace"
                                     << R"({"panels":[]})" << int(VaunTurnOutcome::toolFulfilled);
    }

    void toolAnswersClassify()
    {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        QCOMPARE(int(vaunToolOutcome(name, parsed(answer.toUtf8().constData()))), outcome);
    }

    void onlyTheFirstHundredTurnsAreListed()
    {
        VaunObservation o(QStringLiteral("vs-long"), QStringLiteral("hf"), suffix);
        for (int i = 0; i < 101; ++i) {
            o.speechActivity();
            o.generationComplete();
        }
        o.speechActivity();
        const auto report = o.snapshot();
        // 101 turns are closed and one more is open: the list stops at 100, while the count goes
        // on to 102 and includes the open turn.
        QCOMPARE(report.turns.size(), 100);
        QCOMPARE(report.turnsObserved, 102);
    }

    void persistedRecordsAreReadStrictly_data()
    {
        // Each change is a JSON member that replaces the one of the same name in a valid record,
        // so a row tests a single rule.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("read");
        QTest::newRow("as written") << "" << true;
        QTest::newRow("schema 2") << R"("schema":2)" << false;
        QTest::newRow("empty session") << R"("session_ref":"")" << false;
        QTest::newRow("unknown status") << R"("status":"gone")" << false;
        QTest::newRow("unknown reason") << R"("end_reason":"bored")" << false;
        QTest::newRow("other mode") << R"("start_mode":"auto")" << false;
        // The references differ, so it is the repeated sequence number 2 that makes the record
        // unreadable.
        QTest::newRow("repeated seq")
            << R"("turns":[{"seq":2,"ref":"t2-abcdef01","mode":"hf","outcome":"short","tools":0,"command":false},{"seq":2,"ref":"t2-abcdef02","mode":"hf","outcome":"short","tools":0,"command":false}])"
            << false;
        // The suffix has four characters here, against the eight in the references that are
        // accepted.
        QTest::newRow("short ref")
            << R"("turns":[{"seq":1,"ref":"t1-abcd","mode":"hf","outcome":"short","tools":0,"command":false}])"
            << false;
        // JSON parsing keeps 1.0 as a floating point number, and the reader wants an integer even
        // though the value is whole.
        QTest::newRow("real seq")
            << R"("turns":[{"seq":1.0,"ref":"t1-abcdef01","mode":"hf","outcome":"short","tools":0,"command":false}])"
            << false;
    }

    void persistedRecordsAreReadStrictly()
    {
        QFETCH(QString, change);
        QFETCH(bool, read);
        auto record = parsed(R"({"schema":1,"session_ref":"vs-9","status":"ended",)"
                             R"("end_reason":"idle","connected":false,"spoke":false,)"
                             R"("start_mode":"hf","turns":[]})");
        if (!change.isEmpty()) {
            const auto patch = parsed(("{" + change + "}").toUtf8().constData());
            for (const auto &[key, value] : patch)
                record[key] = value;
        }
        // A record that breaks a rule is given up as a whole; there is no partly filled report.
        QCOMPARE(VaunObservationReport::fromRecord(record, std::nullopt).has_value(), read);
    }

    void persistedCountsAreBounded()
    {
        const auto record = parsed(
            R"({"schema":1,"session_ref":"vs-9","status":"recovered","end_reason":"unknown",)"
            R"("start_mode":"ptt","turns_observed":2,"usage_generations":12.9,)"
            R"("gaps_attempted":-4,"gaps_skipped":5000,"turns":[)"
            R"({"seq":1,"ref":"t1-abcdef01","mode":"ptt","outcome":"short","tools":0,"command":true},)"
            R"({"seq":2,"ref":"t2-abcdef01","mode":"ptt","outcome":"short","tools":0,"command":false},)"
            R"({"seq":3,"ref":"t3-abcdef01","mode":"ptt","outcome":"short","tools":0,"command":false}]})");
        const auto report = VaunObservationReport::fromRecord(record, std::nullopt);
        QVERIFY(report);
        // The record claims two turns but lists three, so the count is raised to three. The other
        // counts are cut to whole numbers and kept within 0 and 1000: 12.9 gives 12, -4 gives 0
        // and 5000 gives 1000.
        QCOMPARE(report->turnsObserved, 3);
        QCOMPARE(report->usageGenerations, 12);
        QCOMPARE(report->gapsAttempted, 0);
        QCOMPARE(report->gapsSkipped, 1000);
        // The record has neither field; the listed turns are enough to conclude that the session
        // was connected and somebody spoke.
        QVERIFY(report->spoke && report->connected);
        // The first turn claims a command while listing zero tools, and the claim is dropped.
        QVERIFY(!report->turns[0].command);
    }

private:
    // Declared first and so destroyed last, because the API object is built with a reference to
    // it.
    ManualClock clock;
    std::unique_ptr<sample::SampleBackend> backend;
    std::unique_ptr<OrvexApi> api;
};

ORVEX_TEST_MAIN(VaunReportsTest)
#include "tst_vaun_reports.moc"
