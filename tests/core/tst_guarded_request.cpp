/*
 * Sends guarded requests from a signed-in client to the sample backend and checks what the caller
 * gets: a raw response, or a failure whose text is a sentence for the user. Each test builds a
 * GuardFixture, scripts the answer of one route, calls sendGuardedRequest and then compares the
 * result with the session state and with the requests the backend counted. Time-outs run on the
 * fixture's clock, which the tests advance by hand.
 */
#include "app/core/api_failure.h"
#include "app/core/guarded_request.h"
#include "app/core/orvex_api.h"
#include "app/core/session_guard.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

#include <QTcpServer>

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;
using Headers = QMap<QByteArray, QByteArray>;

namespace {

const QString kRawPath = QStringLiteral("/api/v1/test/raw");

// A signed-in client of the sample backend with one route whose answer each test sets.
struct GuardFixture : test::ScriptedRoute, test::EndpointFixture {
    // Until a test scripts something else the route answers 200 with a small object;
    // requestHeaders and the first CSRF retry rely on that.
    GuardFixture()
    {
        next = HttpResponse::json({{"ok", true}});
        install(backend, kRawPath);
    }

    // Turns the outcome of a call into text, so one comparison covers both ways it can end.
    // Success gives "no failure", which equals none of the expected sentences, so a call that
    // wrongly succeeds shows up in the mismatch.
    QString failureOf(QCoro::Task<OrvexRawHttpResponse> call)
    {
        try {
            await(std::move(call));
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
        return QStringLiteral("no failure");
    }
};

} // namespace

class GuardedRequestTest : public QObject {
    Q_OBJECT
private slots:
    // An empty json column means that json() holds nothing. Error statuses sit beside 200 because
    // 404, 409 and 500 are handed back to the caller, not thrown.
    void everyOtherStatusComesBackRaw_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");

        // text() keeps the body as sent, while json() is parsed and serialized again: 2.0 stays a
        // double, which Boost.JSON writes as 2E0.
        QTest::newRow("object") << 200 << QByteArray(R"({"b":1,"a":2.0})")
                                << QByteArray("application/json") << R"({"b":1,"a":2.0})"
                                << QByteArray(R"({"b":1,"a":2E0})");
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"error":"Boom."})") << QByteArray("application/json")
            << R"({"error":"Boom."})" << QByteArray(R"({"error":"Boom."})");
        QTest::newRow("HTML") << 404 << QByteArray("<html>gone</html>") << QByteArray("text/html")
                              << "<html>gone</html>" << QByteArray();
        // Valid JSON, yet json() stays empty because it is filled for objects only; the text is
        // still there.
        QTest::newRow("array") << 409 << QByteArray("[1,2]") << QByteArray("application/json")
                               << "[1,2]" << QByteArray();
        QTest::newRow("empty") << 204 << QByteArray() << QByteArray() << "" << QByteArray();
        // The byte 0xff cannot occur in UTF-8 and decodes to U+FFFD. The literal is split because
        // "\xffb" would be read as one longer hex escape.
        QTest::newRow("malformed UTF-8") << 200
                                         << QByteArray("a\xff"
                                                       "b")
                                         << QByteArray("text/plain")
                                         << QString("a\uFFFD"
                                                    "b")
                                         << QByteArray();
    }
    void everyOtherStatusComesBackRaw()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, text);
        QFETCH(QByteArray, json);

        GuardFixture f;
        f.answer(status, body, type);
        const OrvexRawHttpResponse response = await(sendGuardedRequest(*f.api, "GET", kRawPath));
        QCOMPARE(response.statusCode(), status);
        QCOMPARE(response.text(), text);
        QCOMPARE(response.json()
                ? QByteArray::fromStdString(boost::json::serialize(*response.json()))
                : QByteArray(),
            json);
        // Holds for all rows: none of these statuses, not even 500, signs the client out.
        QVERIFY(f.api->hasSession());
    }

    // These answers are thrown instead of returned. Only 401 drops the session, and only 426 sets
    // requiredClientVersion, which then blocks later calls.
    void statusesTheClientHandles_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("sessionEnds");
        QTest::addColumn<bool>("latched");

        QTest::newRow("401") << 401 << QByteArray(R"({"error":"No."})")
                             << "Your session ended. Sign in again to continue." << true << false;
        QTest::newRow("426") << 426
                             << QByteArray(
                                    R"({"code":"upgrade_required","min_client_version":"9.0"})")
                             << "This version of OrvexTolvin is out of date. Update to continue."
                             << false << true;
        // The body decides here: a 403 saying reauth_required becomes a failure, while the 403 of
        // a CSRF rejection is returned raw.
        QTest::newRow("reauth") << 403 << QByteArray(R"({"error":"reauth_required"})")
                                << "Confirm it is you to continue." << false << false;
    }
    void statusesTheClientHandles()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(bool, sessionEnds);
        QFETCH(bool, latched);

        GuardFixture f;
        f.answer(status, body);
        QCOMPARE(f.failureOf(sendGuardedRequest(*f.api, "GET", kRawPath)), failure);
        QCOMPARE(f.api->hasSession(), !sessionEnds);
        QCOMPARE(f.api->requiredClientVersion().has_value(), latched);
        if (latched) {
            // Every later call fails at once, without a request.
            QCOMPARE(f.failureOf(sendGuardedRequest(*f.api, "GET", kRawPath)), failure);
            // Still 1 after two calls, so the second one failed on the client's side.
            QCOMPARE(f.backend.requestCount(kRawPath), 1);
        }
    }

    // The rows vary method, caller headers and CSRF handling. A token goes out with POST but not
    // with GET, even when one is held, and skipCsrf stops the fetching of a token, not the sending
    // of one already held.
    void requestHeaders_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Headers>("extra");
        QTest::addColumn<bool>("skipCsrf");
        QTest::addColumn<bool>("holdToken");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<bool>("sendsToken");
        QTest::addColumn<int>("status");

        QTest::newRow("GET") << "GET" << Headers {} << false << true
                             << QByteArray("application/json") << false << 200;
        QTest::newRow("Accept given") << "GET" << Headers {{"Accept", "text/csv"}, {"X-Trace", "7"}}
                                      << false << false << QByteArray("text/csv") << false << 200;
        // The caller's header replaces the default whatever its case; otherwise application/json
        // would be sent beside or instead of text/plain.
        QTest::newRow("accept given") << "GET" << Headers {{"accept", "text/plain"}} << false
                                      << false << QByteArray("text/plain") << false << 200;
        QTest::newRow("POST") << "POST" << Headers {} << false << false
                              << QByteArray("application/json") << true << 200;
        QTest::newRow("POST skipping CSRF with a held token")
            << "POST" << Headers {} << true << true << QByteArray("application/json") << true
            << 200;
        // With no token the backend refuses the POST before the scripted route runs, so
        // lastHeaders stays empty and the expected Accept is empty too.
        QTest::newRow("POST skipping CSRF without a token")
            << "POST" << Headers {} << true << false << QByteArray() << false << 403;
    }
    void requestHeaders()
    {
        QFETCH(QString, method);
        QFETCH(Headers, extra);
        QFETCH(bool, skipCsrf);
        QFETCH(bool, holdToken);
        QFETCH(QByteArray, accept);
        QFETCH(bool, sendsToken);
        QFETCH(int, status);

        GuardFixture f;
        // Fetches a token up front, which costs one request to the CSRF route.
        if (holdToken)
            await(f.api->csrfToken());
        GuardedRequestOptions options;
        options.skipCsrf = skipCsrf;
        const OrvexRawHttpResponse response
            = await(sendGuardedRequest(*f.api, method, kRawPath, extra, options));
        QCOMPARE(response.statusCode(), status);
        QCOMPARE(f.lastHeaders.value("accept"), accept);
        QCOMPARE(f.lastHeaders.contains("x-csrftoken"), sendsToken);
        // One token request is expected if the test fetched it, or if the POST had to. For the
        // plain POST row that is false || (true && !false) = 1; for POST skipping CSRF without a
        // token it is 0.
        QCOMPARE(
            f.backend.requestCount("/api/v1/csrf"), int(holdToken || (sendsToken && !skipCsrf)));
        if (extra.contains("X-Trace"))
            QCOMPARE(f.lastHeaders.value("x-trace"), "7");
        // Checked for 200 only, because a refused request leaves no headers to look at.
        if (status == 200)
            QCOMPARE(f.lastHeaders.value("x-client-platform"), "macos");
    }

    void queryAndBodyAreSentAsGiven()
    {
        GuardFixture f;
        GuardedRequestOptions options;
        // b stands before a, and z before a in the body, so any sorting or re-serializing on the
        // way would show. The space has to arrive as %20, not as a plus sign.
        options.query = {{"b", "2"}, {"a", "x y"}};
        options.rawBody = R"({"z":1,"a":2})";
        await(sendGuardedRequest(*f.api, "POST", kRawPath, {}, options));
        const auto seen = f.backend.requestsTo(kRawPath);
        QCOMPARE(seen.back().query, "b=2&a=x%20y");
        QCOMPARE(seen.back().body, R"({"z":1,"a":2})");
        QCOMPARE(f.lastHeaders.value("content-type"), "application/json; charset=utf-8");
    }

    void answerHeadersAreLowerCasedAndJoined()
    {
        GuardFixture f;
        f.next.headers = {{"Content-Disposition", "attachment; filename=\"trades.csv\""},
            {"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2; Path=/"}};
        const OrvexRawHttpResponse response = await(sendGuardedRequest(*f.api, "GET", kRawPath));
        // header() finds a name in any case, whereas the keys of headers() are lower case. Two
        // Set-Cookie lines become one value joined by a comma and a space, and a missing header
        // gives nullopt, not an empty value.
        QCOMPARE(response.header("Content-Disposition"), "attachment; filename=\"trades.csv\"");
        QCOMPARE(response.headers().value("content-type"), "application/json");
        QCOMPARE(response.headers().value("set-cookie"), "a=1; Path=/, b=2; Path=/");
        QCOMPARE(response.header("x-absent"), std::nullopt);
    }

    void csrfRejectionIsRetriedOnce()
    {
        GuardFixture f;
        // A held token the server no longer knows: one retry with a fresh one succeeds.
        await(f.api->csrfToken());
        SampleAccounts::of(f.backend).revokeCsrfTokens();
        QCOMPARE(await(sendGuardedRequest(*f.api, "POST", kRawPath)).statusCode(), 200);
        // One token from the explicit csrfToken call and one for the retry; the route is counted
        // twice, the refused POST and the repeated one.
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 2);
        QCOMPARE(f.backend.requestCount(kRawPath), 2);

        // Rejected again: the second answer comes back raw.
        f.next = HttpResponse::error(403, "CSRF token missing or incorrect.", "csrf");
        QCOMPARE(await(sendGuardedRequest(*f.api, "POST", kRawPath)).statusCode(), 403);
        // Two more requests, 2 + 2 = 4: the call and its single retry, with no third attempt.
        QCOMPARE(f.backend.requestCount(kRawPath), 4);

        GuardedRequestOptions once;
        // With the retry switched off, the same 403 comes back after one request, which takes the
        // count from 4 to 5.
        once.allowCsrfRetry = false;
        QCOMPARE(await(sendGuardedRequest(*f.api, "POST", kRawPath, {}, once)).statusCode(), 403);
        QCOMPARE(f.backend.requestCount(kRawPath), 5);
    }

    void failuresBecomeSentences()
    {
        // Listening and closing again yields a port number that nothing answers on, so the
        // connection is refused at once.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        OrvexApi away(ApiOptions {origin});
        GuardFixture f;
        QCOMPARE(f.failureOf(sendGuardedRequest(away, "GET", kRawPath)),
            "Cannot reach the Go API at " + origin + ". Start the local Go server and retry.");

        f.backend.injectFault(kRawPath, Fault {Fault::Kind::Stall});
        GuardedRequestOptions tenSeconds;
        tenSeconds.timeout = Millis(10000);
        // The single-shot timers fire in real time while the call is awaited and move the manual
        // clock: 9999 + 1 = 10000 ms, exactly the limit in the options. The stalled backend never
        // answers, so only the clock can end the call.
        QTimer::singleShot(50, [&] { f.clock.advance(Millis(9999)); });
        QTimer::singleShot(100, [&] { f.clock.advance(Millis(1)); });
        QCOMPARE(f.failureOf(sendGuardedRequest(*f.api, "GET", kRawPath, {}, tenSeconds)),
            "The Go API took too long to respond. Try again.");

        // The account changes while the answer is awaited: that is what the caller hears.
        QTimer::singleShot(50, [&] { f.api->clearSession(); });
        // The stall still holds the answer back, so the default time-out also runs out, 50 ms
        // after the session was cleared. Both reasons then apply, and the changed account has to
        // win over the time-out sentence.
        QTimer::singleShot(100, [&] { f.clock.advance(OrvexApi::kDefaultTimeout); });
        QCOMPARE(f.failureOf(sendGuardedRequest(*f.api, "GET", kRawPath)),
            "Research account changed. Reopen the session.");
    }
};

ORVEX_TEST_MAIN(GuardedRequestTest)
#include "tst_guarded_request.moc"
