/*
 * Drives one AI check at a time against scripted or sample answers, on a clock that the test
 * moves, so that minutes of polling take little real time. AiCheckRun starts the check as a
 * coroutine and watches how often the check calls its cancellation test, which tells when it has
 * begun to wait and when it has woken. The table test scripts one start answer and a list of poll
 * answers, then compares the ending, the number of polls and the encoded paths. The other two
 * tests clear the session during a wait and use the sample backend's own answers.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/models/valuation.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;
using Object = boost::json::object;
using Fixture = test::EndpointFixture;
using test::shown;

namespace {

const QString aiCheckPath = QStringLiteral("/api/v1/stock/{symbol}/orvexval/ai-check");
const QString aiPollPath = QStringLiteral("/api/v1/stock/{symbol}/orvexval/ai-check/{job}");

// Runs an AI check, moving the clock on whenever the check waits; `cancelAtTest` makes the
// cancellation test answer true from that call on, `beforeWait` runs before the clock moves.
struct AiCheckRun {
    // Each wait adds two: one call before it and one after. run() does not set the count back, so
    // a second check needs a fresh AiCheckRun, or cancelAtTest would name the wrong call.
    int tests = 0;
    // Calls are counted from 1, so -1 means that the check is not cancelled.
    int cancelAtTest = -1;
    std::function<void(int wait)> beforeWait;

    // Runs the event loop until `reached` holds, which lets replies arrive and the coroutine
    // resume. The 5000 ms are real time and limit this one wait, not the whole check.
    static void waitUntil(const std::function<bool()> &reached)
    {
        if (!QTest::qWaitFor(reached, 5000))
            throw std::runtime_error("the AI check stopped making progress");
    }

    Object run(Fixture &f, const QString &symbol)
    {
        std::optional<Object> result;
        std::exception_ptr failure;
        bool done = false;
        // Everything comes in as a parameter because a coroutine keeps its parameters in its own
        // frame, while captures would stay in the lambda object. `symbol` is copied; the
        // references point to locals of run(), which outlive the loop below.
        auto check = [](Fixture &f, QString symbol, AiCheckRun &self, std::optional<Object> &result,
                         std::exception_ptr &failure, bool &done) -> QCoro::Task<> {
            try {
                QCoro::Task<Object> running = endpoints::runOrvexValAiCheck(*f.api, symbol,
                    [&self] { return ++self.tests >= self.cancelAtTest && self.cancelAtTest > 0; });
                result = co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            // Set last, on success and on failure alike, because the loop stops at `done` and
            // run() then reads `failure` and `result`.
            done = true;
        };
        auto task = check(f, symbol, *this, result, failure, done);
        for (int wait = 1; !done; ++wait) {
            // The check is waiting once it has asked the cancellation test an odd number of times.
            waitUntil([&] { return done || tests % 2 == 1; });
            // A check that ends after a poll leaves the count even, so only `done` releases the
            // wait above, and there is no further wait to serve.
            if (done)
                break;
            if (beforeWait)
                beforeWait(wait);
            f.clock.advance(2s);
            // The check must be seen to wake before the next round. Otherwise the odd count of
            // this same wait would let the loop move the clock twice.
            waitUntil([&] { return done || tests % 2 == 0; });
        }
        // Rethrown here, outside the coroutine, so that the test's handlers see the original
        // exception type.
        if (failure)
            std::rethrow_exception(failure);
        return *result;
    }
};

} // namespace

// The valuation's AI check: started once, then polled until it ends, fails or is cancelled.
class ValuationAiCheckEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void aiCheckPollsUntilDone_data()
    {
        QTest::addColumn<QByteArray>("started");
        // A bare number is an HTTP status, other entries are JSON bodies. The last entry keeps
        // answering when the polls outnumber the list.
        QTest::addColumn<QList<QByteArray>>("polls");
        QTest::addColumn<int>("cancelAtTest");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("pollCount");
        const QByteArray job = R"({"job_id": "job 1/a"})";
        const QByteArray pending = R"({"status": "pending"})";
        const QByteArray done = R"({"status": "completed", "result": {"verdict": "ok"}})";
        const QString incomplete = "AI Check could not be completed right now. Try again.";
        QTest::newRow("two transient failures ridden out")
            << job << QList<QByteArray> {"503", "503", pending, done} << -1 << "ok" << 4;
        // Two failures, a pending answer that sets the count back to 0, then two more: four
        // failures in all but never three in a row, so the sixth poll still delivers the result.
        QTest::newRow("pending resets the count")
            << job << QList<QByteArray> {"503", "503", pending, "503", "502", done} << -1 << "ok"
            << 6;
        QTest::newRow("third transient failure")
            << job << QList<QByteArray> {"503", "500", "503"} << -1 << "Status 503." << 3;
        QTest::newRow("404 at once")
            << job << QList<QByteArray> {"404"} << -1 << "Status 404." << 1;
        QTest::newRow("session ended at once")
            << job << QList<QByteArray> {"401", done} << -1
            << "Your session ended. Sign in again to continue." << 1;
        // Call 1 comes before the first wait and call 2 after it, so cancelling at 2 ends the
        // check before any poll. Cancelling at 3, as in the next row, lets exactly one poll
        // through.
        QTest::newRow("cancelled during the first wait")
            << job << QList<QByteArray> {done} << 2 << "cancelled" << 0;
        QTest::newRow("cancelled before the second wait")
            << job << QList<QByteArray> {pending} << 3 << "cancelled" << 1;
        QTest::newRow("job id a number")
            << QByteArray(R"({"job_id": 7})") << QList<QByteArray> {done} << -1 << incomplete << 0;
        QTest::newRow("job id empty")
            << QByteArray(R"({"job_id": ""})") << QList<QByteArray> {done} << -1 << incomplete << 0;
        QTest::newRow("failed with the server's words")
            << job << QList<QByteArray> {R"({"status": "failed", "error": "No filings."})"} << -1
            << "No filings." << 1;
        QTest::newRow("failed without words")
            << job << QList<QByteArray> {R"({"status": "failed", "error": ""})"} << -1 << incomplete
            << 1;
        QTest::newRow("completed without a result object")
            << job << QList<QByteArray> {R"({"status": "completed", "result": [1]})"} << -1
            << incomplete << 1;
        // Polls go out at 2, 4 and so on up to 178 s, which makes 89. At 180 s the check gives up
        // without sending a ninetieth.
        QTest::newRow("gives up after 180 s")
            << job << QList<QByteArray> {pending} << -1
            << "AI Check is taking longer than expected. Try again in a moment." << 89;
    }
    void aiCheckPollsUntilDone()
    {
        QFETCH(QByteArray, started);
        QFETCH(QList<QByteArray>, polls);
        QFETCH(int, cancelAtTest);
        QFETCH(QString, outcome);
        QFETCH(int, pollCount);
        Fixture f(false);
        f.script(SampleBackend::Method::Post, aiCheckPath, {started});
        f.script(SampleBackend::Method::Get, aiPollPath, polls);
        AiCheckRun run {0, cancelAtTest, {}};
        // All three endings are compared with the same `outcome` text, so an ending of the wrong
        // kind fails on its text.
        try {
            const Object result = run.run(f, "BRK B");
            QCOMPARE(shown(result.at("verdict")), outcome);
        } catch (const endpoints::AiCheckCancelled &) {
            QCOMPARE(QStringLiteral("cancelled"), outcome);
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), outcome);
        }
        const auto sent = f.backend.requestsTo(aiPollPath);
        QCOMPARE(int(sent.size()), pollCount);
        QCOMPARE(f.backend.requestsTo(aiCheckPath).front().path,
            "/api/v1/stock/BRK%20B/orvexval/ai-check");
        // The slash in the job id must become %2F, or the id would split into two path segments.
        // Rows that end before the first poll have no request to look at.
        if (!sent.empty())
            QCOMPARE(sent.front().path, "/api/v1/stock/BRK%20B/orvexval/ai-check/job%201%2Fa");
    }

    void aiCheckStopsWhenTheSessionEnds()
    {
        Fixture f(false);
        f.script(SampleBackend::Method::Post, aiCheckPath, {R"({"job_id": "j1"})"});
        f.script(SampleBackend::Method::Get, aiPollPath, {R"({"status": "pending"})"});
        AiCheckRun run;
        // Wait 2 begins after the first poll has answered pending. Clearing the session there must
        // end the check when it wakes, which leaves the poll count at 1.
        run.beforeWait = [&f](int wait) {
            if (wait == 2)
                f.api->clearSession();
        };
        QVERIFY_THROWS_EXCEPTION(SessionExpired, run.run(f, "ORCD"));
        QCOMPARE(f.backend.requestCount(aiPollPath), 1);
    }

    void sampleAiCheck()
    {
        Fixture f;
        AiCheckRun run;
        const Object result = run.run(f, "ORCD");
        QVERIFY(result.at("ai_adjusted_valuation").is_object());
        QVERIFY(OrvexValAiCheck::fromJson(result).canApply());
        // The last company of the sample universe is the one whose check fails.
        const QString failing = SampleUniverse::instance().companies().back().symbol;
        try {
            AiCheckRun().run(f, failing);
            QFAIL("the check succeeded");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), "AI Check could not review this company's filings.");
        }
    }
};

ORVEX_TEST_MAIN(ValuationAiCheckEndpointsTest)
#include "tst_valuation_ai_check_endpoints.moc"
