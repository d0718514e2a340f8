/*
 * Checks the parts of the lab client that need no backend: turning a raw trades answer into a CSV
 * with a file name, wording failures as sentences, and timing re-reads. The first two are mostly
 * table-driven: a _data slot fills rows and the slot of the same name runs once for each row.
 * Failures are built by hand as exception pointers, because the sentence functions take whatever a
 * catch block captured. The poller tests run on a manual clock, so nothing fires until the test
 * advances it.
 */
#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/core/raw_http_response.h"
#include "app/strategylab/strategy_lab_api.h"
#include "app/strategylab/strategy_lab_failures.h"
#include "app/strategylab/strategy_lab_poller.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

OrvexRawHttpResponse tradesAnswer(int status, const QString &disposition, const QString &body)
{
    // A null disposition leaves the header out altogether, which is how the "no header" row
    // differs from one whose header lacks a filename.
    QMap<QString, QString> headers;
    if (!disposition.isNull())
        headers.insert(QStringLiteral("content-disposition"), disposition);
    // The object is set only when the body parses as a JSON object. CSV, HTML and plain text leave
    // it empty, so the code under test has to fall back to the body text.
    std::optional<json::Object> object;
    if (const std::optional<json::Value> parsed = json::parse(body.toStdString());
        parsed && parsed->is_object())
        object = parsed->get_object();
    return OrvexRawHttpResponse(status, headers, body, object);
}

// Wraps the failure without throwing it, so that it can sit in a table column. An empty status
// stands for a failure that carries no HTTP status.
std::exception_ptr labFailure(
    const QString &message, std::optional<int> status, std::optional<QString> code = std::nullopt)
{
    return std::make_exception_ptr(ApiFailure(message, status, std::move(code)));
}

// Looks at release every 10 ms of manual time. Setting the flag does not resume the coroutine by
// itself; the clock has to advance past the sleep as well. Both arguments are held by reference
// and must outlive the task.
QCoro::Task<> labWaitFor(ManualClock &clock, bool &release)
{
    while (!release)
        co_await clock.sleep(Millis(10));
}

} // namespace

// QTest columns and QFETCH need a metatype for their type. The macro has to stand at global scope,
// ahead of the first use of the column.
Q_DECLARE_METATYPE(std::exception_ptr)

class StrategyLabApiTest : public QObject {
    Q_OBJECT
private slots:
    void tradesFileName_data()
    {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("fileName");
        // Built from the run id "r7" that tradesFileName() passes in, so the two must change
        // together.
        const QString fallback = QStringLiteral("strategy-lab-r7-trades.csv");
        QTest::newRow("quoted") << R"(attachment; filename="run 7.csv"; size=3)"
                                << "run 7.csv";
        QTest::newRow("unquoted to semicolon") << "attachment; filename=trades.csv; x=1"
                                               << "trades.csv";
        // An unquoted value is trimmed, so the spaces around the name do not reach the file name.
        QTest::newRow("unquoted to end") << "attachment; filename= trades.csv "
                                         << "trades.csv";
        QTest::newRow("no filename") << "attachment" << fallback;
        QTest::newRow("no header") << QString() << fallback;
        QTest::newRow("case-sensitive") << "attachment; FILENAME=x.csv" << fallback;
        // Only the part after the last slash counts, here ".bashrc.csv", and then its leading dot
        // goes too, giving "bashrc.csv".
        QTest::newRow("folders dropped") << R"(attachment; filename="../../home/me/.bashrc.csv")"
                                         << "bashrc.csv";
        // A backslash separates folders just as a slash does, whatever platform the test runs on.
        QTest::newRow("backslashes dropped") << R"(attachment; filename="..\..\evil.csv")"
                                             << "evil.csv";
        QTest::newRow("hidden file") << R"(attachment; filename=".trades.csv")"
                                     << "trades.csv";
        // The literal is split after \x01 because a hex escape takes every hex digit that follows,
        // and the a, d and e of "ades" would be swallowed. Both the \x01 and the tab are dropped
        // from the name.
        QTest::newRow("control characters") << "attachment; filename=\"tr\x01"
                                               "ades\t.csv\""
                                            << "trades.csv";
        // Once the dots are dropped nothing is left of the name, so the fallback is used. The next
        // row gets there differently: nothing follows its last slash.
        QTest::newRow("only dots") << R"(attachment; filename="..")" << fallback;
        QTest::newRow("only a folder") << R"(attachment; filename="reports/")" << fallback;
    }
    void tradesFileName()
    {
        QFETCH(QString, disposition);
        const StrategyLabTradesFile file = strategyLabTradesFile(
            tradesAnswer(200, disposition, QStringLiteral("date,side\n")), QStringLiteral("r7"));
        QTEST(file.fileName, "fileName");
        QCOMPARE(file.csv, QStringLiteral("date,side\n"));
    }

    void tradesFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // Markup is no use as a sentence, so the general one with the status is shown. Short plain
        // text, as in the next row, is trimmed and shown instead.
        QTest::newRow("html page") << 502 << "<html><body>Bad gateway</body></html>"
                                   << "The trades download failed (502).";
        QTest::newRow("short text") << 502 << "  upstream timed out \n"
                                    << "upstream timed out";
        QTest::newRow("json error") << 404 << R"({"error": "No such run.", "code": "not_found"})"
                                    << "No such run.";
        // A blank error field counts as no message. The body is then treated as short text and
        // shown as it came, braces included.
        QTest::newRow("json blank error") << 409 << R"({"error": ""})"
                                          << R"({"error": ""})";
        // At 201 characters the text is too long to serve as a message, so the general sentence
        // replaces it.
        QTest::newRow("long text")
            << 500 << QString(201, u'x') << "The trades download failed (500).";
        QTest::newRow("empty") << 503 << ""
                               << "The trades download failed (503).";
    }
    void tradesFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        try {
            // The disposition names a usable file in every row, which shows that the status alone
            // turns the answer into a failure.
            strategyLabTradesFile(
                tradesAnswer(status, QStringLiteral("filename=a.csv"), body), QStringLiteral("r7"));
            QFAIL("a failed download must not give a file");
        } catch (const ApiFailure &failure) {
            QTEST(failure.message(), "message");
            QCOMPARE(failure.status(), status);
            // This holds for the "json error" row too: its body has a code of "not_found", yet the
            // failure carries none.
            QCOMPARE(failure.code(), std::nullopt);
        }
    }

    void runActionSentences_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("server error")
            << labFailure("Database down.", 500) << "Confirm"
            << "Strategy Lab could not confirm this run (500). Database down.";
        // The conflict is recognised by the message, since labFailure gets no code here. Any other
        // 409 gets the general "no longer available" sentence of the next row.
        QTest::newRow("active run") << labFailure("active_run_conflict", 409) << "Confirm"
                                    << "Another Strategy Lab run is active. Wait for it to finish "
                                       "or cancel it, then select Confirm again.";
        QTest::newRow("other conflict") << labFailure("Already confirmed.", 409) << "Confirm"
                                        << "This run is no longer available to confirm. Already "
                                           "confirmed.";
        // The server's own message is dropped for a 404, and the sentence is worded to fit both
        // actions.
        QTest::newRow("gone")
            << labFailure("Not found.", 404) << "Cancel"
            << "This run no longer exists, so it cannot be confirmed or cancelled.";
        QTest::newRow("unprocessable") << labFailure("Too late.", 422) << "Cancel"
                                       << "Strategy Lab cannot cancel this run. Too late.";
        QTest::newRow("csrf") << labFailure("Security check failed.", 403, QStringLiteral("csrf"))
                              << "Cancel"
                              << "The session security check expired, so nothing changed. Select "
                                 "Cancel to try again.";
        // A status with no sentence of its own passes the server's message through unchanged.
        QTest::newRow("other client status") << labFailure("Slow down.", 429) << "Confirm"
                                             << "Slow down.";
        QTest::newRow("no status") << labFailure("Offline.", std::nullopt) << "Confirm"
                                   << "Offline.";
        // An error that is not an ApiFailure has no status to choose by, so its what() text
        // follows a general opening for the action.
        QTest::newRow("local error")
            << std::make_exception_ptr(std::runtime_error("disk full")) << "Cancel"
            << "Strategy Lab could not cancel this run. disk full";
    }
    void runActionSentences()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, action);
        QTEST(strategyLabRunActionFailureMessage(error, action), "sentence");
    }

    void buttonTextNamesTheCsrfRetry()
    {
        const auto csrf = labFailure(QStringLiteral("x"), 403, QStringLiteral("csrf"));
        // The third argument is the text on the button. It replaces the action in the retry hint,
        // which would otherwise read "Select Confirm".
        QCOMPARE(strategyLabRunActionFailureMessage(
                     csrf, QStringLiteral("Confirm"), QStringLiteral("Confirm and run")),
            QStringLiteral("The session security check expired, so nothing changed. Select Confirm "
                           "and run to try again."));
        QVERIFY(isStrategyLabCsrfFailure(csrf));
        // The message alone is not enough: the same text with a 400 is no conflict. Likewise the
        // word "csrf" in a plain runtime_error does not make a csrf failure.
        QVERIFY(!isStrategyLabActiveRunConflict(labFailure("active_run_conflict", 400)));
        QVERIFY(!isStrategyLabCsrfFailure(std::make_exception_ptr(std::runtime_error("csrf"))));
        // The callback is asked before the general wording. It answers for 503, so "Try later."
        // wins there, and returns nothing for 502, which falls back to the sentence with the
        // status.
        const auto byStatus = [](int status) -> std::optional<QString> {
            return status == 503 ? std::optional(QStringLiteral("Try later.")) : std::nullopt;
        };
        QCOMPARE(strategyLabFailureMessage(
                     labFailure("Down.", 503), QString(), QStringLiteral("compile"), byStatus),
            QStringLiteral("Try later."));
        QCOMPARE(strategyLabFailureMessage(
                     labFailure("Down.", 502), QString(), QStringLiteral("compile"), byStatus),
            QStringLiteral("Strategy Lab could not compile (502). Down."));
    }

    void pollerFiresOnceAfterThreeSeconds()
    {
        ManualClock clock(QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC));
        StrategyLabPoller poller(clock);
        int ticks = 0;
        poller.arm([&] { ++ticks; });
        // Arming again replaces the pending tick rather than adding one, so ticks ends at 10 and
        // not 11.
        poller.arm([&] { ticks += 10; });
        // Stops one millisecond short of the delay; the next step reaches exactly 3000 ms, where
        // the tick is due.
        clock.advance(Millis(2999));
        QCOMPARE(ticks, 0);
        clock.advance(Millis(1));
        QCOMPARE(ticks, 10);
        QVERIFY(!poller.armed());
        clock.advance(Millis(10000));
        QCOMPARE(ticks, 10);

        poller.arm([&] { ++ticks; });
        poller.cancel();
        clock.advance(Millis(5000));
        QCOMPARE(ticks, 10);

        // A tick may arm again: the owner's re-read loop.
        poller.arm([&] {
            ++ticks;
            poller.arm([&] { ++ticks; });
        });
        // The inner tick starts its own three seconds when the outer one runs, so it takes two
        // steps: ticks goes from 10 to 11, then to 12.
        clock.advance(Millis(3000));
        clock.advance(Millis(3000));
        QCOMPARE(ticks, 12);
    }

    void pollerGuardKeepsReadsApart()
    {
        ManualClock clock(QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC));
        StrategyLabPoller poller(clock);
        bool release = false;
        int ticks = 0;
        poller.arm([&] { ++ticks; });
        // The task starts running at once and stops at its first sleep, so the guard is already in
        // flight on the next line although nothing has been awaited.
        QCoro::Task<bool> first = poller.guard([&]() { return labWaitFor(clock, release); });
        QVERIFY(poller.inFlight());
        QVERIFY(!poller.armed()); // guarding cancels the pending tick
        // A second guard answers false straight away instead of queueing behind the first, which
        // is still asleep because the clock has not moved.
        QCOMPARE(test::await(poller.guard([]() -> QCoro::Task<> { co_return; })), false);
        // Arming while a read is in flight has no effect, so an owner must arm after its guard has
        // finished.
        poller.arm([&] { ++ticks; });
        QVERIFY(!poller.armed());
        release = true;
        // Lets the sleep in labWaitFor end, so the loop sees release and the first guard can
        // finish with true.
        clock.advance(Millis(10));
        QCOMPARE(test::await(std::move(first)), true);
        QVERIFY(!poller.inFlight());
        QCOMPARE(ticks, 0);

        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, test::await(poller.guard([]() -> QCoro::Task<> {
                throw std::runtime_error("read failed");
                // Never reached, but it makes the lambda a coroutine. Without it the exception
                // would leave the call itself instead of coming through the returned task.
                co_return;
            })));
        QVERIFY(!poller.inFlight());
        // A failed read must not leave the guard shut, or no later read could ever start.
        QCOMPARE(test::await(poller.guard([]() -> QCoro::Task<> { co_return; })), true);
    }
};

ORVEX_TEST_MAIN(StrategyLabApiTest)
#include "tst_strategy_lab_api.moc"
