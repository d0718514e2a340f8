/*
 * Exercises OrvexApi against a sample backend whose answer each test scripts, from the first
 * header to the last way of failing. Requests are coroutines: await runs one to its end, and
 * failureOf does so for a call that has to fail and returns the failure. Time-outs and token age
 * follow the fixture's manual clock, whereas the short real timers only let a test act while await
 * is running. Request counts on the backend show what was really sent, which is how repeats,
 * shared token fetches and calls refused locally are told apart. Tables cover the status codes,
 * slow answers and unusable tokens.
 */
#include "app/core/answer_reader.h"
#include "app/core/api_failure.h"
#include "app/core/guarded_request.h"
#include "app/core/http_exchange.h"
#include "app/core/orvex_api.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/heap_peak.h"
#include "tests/support/pumped_answer.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

namespace {

const QString kAnswerPath = QStringLiteral("/api/v1/test/answer");

// The sample backend with one route whose answer each test sets, and a signed-out client of it.
struct Fixture : test::ScriptedRoute, test::EndpointFixture {
    Fixture() : EndpointFixture(test::SignIn::SignedOut)
    {
        // The backend comes from the EndpointFixture base, which is constructed before this body
        // runs, so routes can be added here.
        install(backend, kAnswerPath);
        backend.route(SampleBackend::Method::Post, "/api/v1/panels/{id}", [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}});
        });
    }

    ApiFailure failureOf(QCoro::Task<boost::json::object> task)
    {
        try {
            await(std::move(task));
        } catch (const ApiFailure &failure) {
            // Returned by value, because the caught object ends with the handler.
            return failure;
        }
        // A call that succeeds must not pass unnoticed, and QFAIL returns without a value, which
        // this function cannot do.
        throw std::runtime_error("expected a failure");
    }

    QCoro::Task<boost::json::object> post(RequestOptions options = {})
    {
        return api->request("POST", kAnswerPath, std::move(options));
    }
};

} // namespace

class RequestCoreTest : public QObject {
    Q_OBJECT
private slots:
    void statusTable_data()
    {
        // In the expected columns an empty failure means success, -1 stands for no status, and an
        // empty code for none.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sendEtag");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failureStatus");
        QTest::addColumn<QString>("failureCode");

        const QString unexpected = "The Go server returned an unexpected response (%1).";
        // Answers are compared as serialized text, so the row also pins the order of the keys; 2.0
        // comes out as 2E0.
        QTest::newRow("object") << 200 << QByteArray(R"({"b":1,"a":2.0})") << false
                                << QByteArray(R"({"b":1,"a":2E0})") << "" << -1 << "";
        // Callers get an object whatever the server sends: an array is wrapped under "data", a
        // bare value such as true or null under "value".
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << false
                               << QByteArray(R"({"data":[1,2]})") << "" << -1 << "";
        QTest::newRow("true") << 200 << QByteArray("true") << false
                              << QByteArray(R"({"value":true})") << "" << -1 << "";
        QTest::newRow("null") << 200 << QByteArray("null") << false
                              << QByteArray(R"({"value":null})") << "" << -1 << "";
        // A 304 is an answer only to a request that sent an ETag. The same status unasked is a
        // failure further down.
        QTest::newRow("304 revalidated")
            << 304 << QByteArray() << true << QByteArray("not modified") << "" << -1 << "";
        // An empty body cannot be read as JSON, so even a 2xx status fails here, and the failure
        // carries no status of its own.
        QTest::newRow("204 empty")
            << 204 << QByteArray() << false << QByteArray() << unexpected.arg(204) << -1 << "";
        QTest::newRow("304 unasked")
            << 304 << QByteArray() << false << QByteArray() << unexpected.arg(304) << -1 << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << QByteArray()
                                  << unexpected.arg(200) << -1 << "";
        QTest::newRow("error and code")
            << 409 << QByteArray(R"({"error":"Already taken.","code":"conflict"})") << false
            << QByteArray() << "Already taken." << 409 << "conflict";
        // Without an "error" text the sentence is made from the status: 500 gives "Request failed
        // (500)."
        QTest::newRow("code only") << 500 << QByteArray(R"({"code":"boom"})") << false
                                   << QByteArray() << "Request failed (500)." << 500 << "boom";
        // The status alone does not mark the client as outdated; that takes the code used in
        // upgradeLatch().
        QTest::newRow("426 without code") << 426 << QByteArray(R"({"error":"Too old."})") << false
                                          << QByteArray() << "Too old." << 426 << "";
        // This error value is replaced by a fixed sentence, and the code that came with it is
        // dropped.
        QTest::newRow("reauth") << 403 << QByteArray(R"({"error":"reauth_required","code":"x"})")
                                << false << QByteArray() << "Confirm it is you to continue." << 403
                                << "";
        // For a 401 neither the server's text nor the status is passed on.
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"No."})") << false << QByteArray()
                             << "Your session ended. Sign in again to continue." << -1 << "";
        QTest::newRow("401 empty") << 401 << QByteArray() << false << QByteArray()
                                   << "Your session ended. Sign in again to continue." << -1 << "";
    }

    void statusTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, sendEtag);
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        QFETCH(int, failureStatus);
        QFETCH(QString, failureCode);

        Fixture f;
        f.answer(status, body);
        // Present on all rows, so each success has to hand back the new ETag, the 304 included.
        f.next.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"v2\"")));
        RequestOptions options;
        if (sendEtag)
            options.ifNoneMatch = "\"v1\"";
        try {
            const JsonResponse response = await(f.api->sendRequest("GET", kAnswerPath, options));
            // Reached only when the call succeeded, so a row that expects a failure stops here. A
            // success row that throws fails below, where its message is compared with an empty
            // text.
            QVERIFY2(failure.isEmpty(), "expected a failure");
            if (response.notModified) {
                QCOMPARE(QByteArray("not modified"), answer);
            } else {
                QCOMPARE(QByteArray::fromStdString(boost::json::serialize(*response.json)), answer);
            }
            QCOMPARE(response.etag, std::optional<QString>("\"v2\""));
        } catch (const ApiFailure &e) {
            QCOMPARE(e.message(), failure);
            QCOMPARE(e.status().value_or(-1), failureStatus);
            QCOMPARE(e.code().value_or(QString()), failureCode);
        }
        // No row carries the code that latches an upgrade, so none may leave a required version
        // behind.
        QVERIFY(!f.api->requiredClientVersion());
        QCOMPARE(
            f.lastHeaders.value("if-none-match"), sendEtag ? QByteArray("\"v1\"") : QByteArray());
    }

    void identifiesItselfAndSendsTheToken()
    {
        Fixture f;
        f.answer(200, "{}");
        RequestOptions options;
        options.body = boost::json::object {{"z", 1}, {"a", "é"}};
        options.query = {{"b", "2"}, {"a", "1 2"}};
        await(f.post(options));
        QCOMPARE(f.lastHeaders.value("x-client-version"), QByteArray("0.1.1+4466"));
        QCOMPARE(f.lastHeaders.value("x-client-platform"), QByteArray("macos"));
        QCOMPARE(f.lastHeaders.value("accept"), QByteArray("application/json"));
        QCOMPARE(
            f.lastHeaders.value("content-type"), QByteArray("application/json; charset=utf-8"));
        // The token goes with the write; the GET that follows must carry neither it nor a content
        // type.
        QVERIFY(!f.lastHeaders.value("x-csrftoken").isEmpty());

        await(f.api->request("GET", kAnswerPath));
        QVERIFY(!f.lastHeaders.contains("x-csrftoken"));
        QVERIFY(!f.lastHeaders.contains("content-type"));
    }

    void upgradeLatch()
    {
        Fixture f;
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);
        // This code, together with the 426, latches the client. The answer names no version, so
        // the stored one is set but empty, which differs from not being set.
        f.answer(426, R"({"code":"upgrade_required"})");
        QCOMPARE(f.failureOf(f.api->request("GET", kAnswerPath)).status(), 426);
        QCOMPARE(f.api->requiredClientVersion(), std::optional<QString>(""));
        QCOMPARE(changed.size(), 1);

        const int before = f.backend.requestCount(kAnswerPath);
        try {
            await(f.api->request("GET", kAnswerPath));
            QFAIL("expected UpgradeRequired");
        } catch (const UpgradeRequired &e) {
            QCOMPARE(
                e.message(), "This version of OrvexTolvin is out of date. Update to continue.");
        }
        // The second call failed inside the client: the backend saw no further request, and
        // changed() was not emitted again.
        QCOMPARE(f.backend.requestCount(kAnswerPath), before);
        QCOMPARE(changed.size(), 1);

        // A latched client sends nothing more, so the next case needs a fixture of its own.
        Fixture strict;
        // The client reports 0.1.1 and is below this minimum. The backend refuses it ahead of the
        // scripted 200 and names the version it wants.
        SampleAccounts::of(strict.backend).setMinimumClientVersion("0.1.2");
        strict.answer(200, "{}");
        QCOMPARE(strict.failureOf(strict.api->request("GET", kAnswerPath)).status(), 426);
        QCOMPARE(strict.api->requiredClientVersion(), std::optional<QString>("0.1.2"));
    }

    void csrfRejectionIsRetriedOnce()
    {
        Fixture f;
        f.answer(200, R"({"ok":true})");
        await(f.post());
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 1);

        // The server forgot the token: one fresh token, one repeat.
        SampleAccounts::of(f.backend).revokeCsrfTokens();
        QCOMPARE(await(f.post()).at("ok"), true);
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 2);
        // One for the first write, then two for the second: the refused attempt and its repeat
        // with the new token.
        QCOMPARE(f.backend.requestCount(kAnswerPath), 3);

        for (int status : {403, 400}) {
            f.backend.clearFaults();
            // The fault stays in place, so the repeat is refused as well. The client must then
            // give up and hand on the second failure instead of looping.
            f.backend.injectFault(
                kAnswerPath, Fault {Fault::Kind::Fail, 0, status, "csrf", "Bad token."});
            const int before = f.backend.requestCount(kAnswerPath);
            const ApiFailure second = f.failureOf(f.post());
            QCOMPARE(second.status(), status);
            QCOMPARE(second.code(), std::optional<QString>("csrf"));
            QCOMPARE(f.backend.requestCount(kAnswerPath), before + 2);

            RequestOptions skip;
            // Without token handling there is nothing to renew, so the call goes out once: two
            // requests from above and this one make three.
            skip.skipCsrf = true;
            f.failureOf(f.post(skip));
            QCOMPARE(f.backend.requestCount(kAnswerPath), before + 3);
        }
    }

    void concurrentWritesShareOneCsrfFetch()
    {
        Fixture f;
        f.answer(200, "{}");
        // Keeps the token fetch under way long enough for the second write to find it unfinished.
        f.backend.injectFault("/api/v1/csrf", Fault {Fault::Kind::Delay, 50});
        auto both = [](Fixture &f) -> QCoro::Task<> {
            // Both writes are started before either is awaited. A QCoro task runs up to its first
            // suspension when called, so the two ask for a token at the same time.
            auto first = f.post();
            auto second = f.post();
            co_await first;
            co_await second;
        };
        await(both(f));
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 1);
        QCOMPARE(f.backend.requestCount(kAnswerPath), 2);
    }

    void tokenAgeBoundary()
    {
        Fixture f;
        f.answer(200, "{}");
        await(f.post());
        // 50 * 60 * 1000 ms are 50 minutes, the greatest age at which the token is still used. One
        // millisecond more brings a new one, although the write in between used the old: age
        // counts from the fetch, not from the last use.
        f.clock.advance(Millis(50 * 60 * 1000));
        await(f.post());
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 1);
        f.clock.advance(Millis(1));
        await(f.post());
        QCOMPARE(f.backend.requestCount("/api/v1/csrf"), 2);
    }

    void unreachableAndTimedOut()
    {
        QTcpServer closed;
        // Listening and closing again yields a port number on which nothing answers, so the
        // connection is refused.
        closed.listen(QHostAddress::LocalHost);
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        OrvexApi away(ApiOptions {origin});
        Fixture f;
        QCOMPARE(f.failureOf(away.request("GET", kAnswerPath)).message(),
            "Cannot reach the Go API at " + origin + ". Start the local Go server and retry.");

        f.backend.injectFault(kAnswerPath, Fault {Fault::Kind::Stall});
        RequestOptions tenSeconds;
        tenSeconds.timeout = Millis(10000);
        // await occupies the test, so the clock is moved from timers that fire while it runs. 9999
        // + 1 ms reach the 10 s of this call.
        QTimer::singleShot(50, [&] { f.clock.advance(Millis(9999)); });
        QTimer::singleShot(100, [&] { f.clock.advance(Millis(1)); });
        QCOMPARE(f.failureOf(f.api->request("GET", kAnswerPath, tenSeconds)).message(),
            "The Go API took too long to respond. Try again.");
    }

    // The 30 s of the connection end once the request is out, whatever the method and body;
    // from then on the answer headers have the call's own time-out (120 s).
    void slowAnswers_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("answeredAtMs");
        QTest::addColumn<QString>("failure");
        const QString tooLong = "The Go API took too long to respond. Try again.";
        QTest::newRow("GET at 31 s") << "GET" << 31000 << "";
        // The edge of the call's time-out: one millisecond short of 120 s is still answered, 120 s
        // exactly is too late.
        QTest::newRow("GET at 119.999 s") << "GET" << 119999 << "";
        QTest::newRow("GET at 120 s") << "GET" << 120000 << tooLong;
        QTest::newRow("POST without body at 31 s") << "POST" << 31000 << "";
        QTest::newRow("POST with body at 31 s") << "POST body" << 31000 << "";
        QTest::newRow("DELETE at 31 s") << "DELETE" << 31000 << "";
        QTest::newRow("guarded GET at 31 s") << "guarded GET" << 31000 << "";
        QTest::newRow("guarded GET at 120 s") << "guarded GET" << 120000 << tooLong;
    }
    void slowAnswers()
    {
        QFETCH(QString, call);
        QFETCH(int, answeredAtMs);
        QFETCH(QString, failure);
        Fixture f;
        // Turns null if the server's socket is deleted, as may happen once the client has given
        // up; hence the check before the answer is written.
        QPointer<QTcpSocket> held;
        const QString path = QStringLiteral("/api/v1/test/held");
        for (auto method : {SampleBackend::Method::Get, SampleBackend::Method::Post,
                 SampleBackend::Method::Delete})
            f.backend.streamRoute(
                method, path, [&](const HttpRequest &, QTcpSocket *socket) { held = socket; });
        // The coroutine reaches the locals through this lambda, so the lambda must stay alive
        // until the task has ended.
        const auto run = [&]() -> QCoro::Task<> {
            RequestOptions options;
            if (call == u"guarded GET") {
                co_await sendGuardedRequest(*f.api, "GET", path);
            } else if (call == u"POST body") {
                options.body = boost::json::object {{"a", 1}};
                co_await f.api->request("POST", path, options);
            } else {
                co_await f.api->request(call, path, options);
            }
        };
        auto answered = run();
        // The request has to be at the server before the clock moves. Otherwise the jump of 31 s
        // would fall into the connection phase and hit its 30 s.
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }, 5000));
        f.clock.advance(Millis(answeredAtMs));
        if (held)
            writeResponse(held, HttpResponse::json({{"ok", true}}));
        // Stays empty when the call succeeds, which is what the rows without a failure expect.
        QString reached;
        try {
            await(std::move(answered));
        } catch (const ApiFailure &e) {
            reached = e.message();
        }
        QCOMPARE(reached, failure);
    }

    // A body that does not end is cut off at the stated limit with a sentence of its own, and
    // the client never holds much more than the limit meanwhile.
    void answersAreBounded()
    {
        Fixture f;
        // Two bytes 512 * 1024 times make pieces of 1 MiB. They are handed out up to 100 MiB, so
        // the source of the answer is itself finite.
        const QByteArray piece = QByteArray("0,").repeated(512 * 1024);
        test::PumpedAnswer::serve(f.backend, SampleBackend::Method::Get, "/api/v1/test/endless",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n",
            [&](const HttpRequest &) {
                return [&](qint64 written) {
                    return written < 100 * 1024 * 1024 ? piece : QByteArray();
                };
            });
        // Created just before the request, so that the growth it measures belongs to reading the
        // answer.
        test::HeapPeak peak;
        QCOMPARE(f.failureOf(f.api->request("GET", "/api/v1/test/endless")).message(),
            "The Go server sent an unexpectedly long answer.");
        // The 16 MiB on top leave room for buffers; keeping the whole 100 MiB is what the check is
        // meant to catch.
        QCOMPARE_LT(peak.growth(), kAnswerLimit + 16 * 1024 * 1024);

        // One that announces more than the limit is refused before its body arrives.
        f.backend.streamRoute(SampleBackend::Method::Get, "/api/v1/test/announced",
            [](const HttpRequest &, QTcpSocket *socket) {
                // Only "[" follows the headers, so the refusal can rest on nothing but the
                // announced length.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 99999999999\r\n\r\n[");
            });
        QCOMPARE(f.failureOf(f.api->request("GET", "/api/v1/test/announced")).message(),
            "The Go server sent an unexpectedly long answer.");
    }

    // A large answer is read on a worker thread, never on the one that asked; one of tiny
    // values past its element budget fails as a body past the limit does.
    void largeAnswersAreReadAside()
    {
        Fixture f;
        // Static because the probe is a lambda without captures, and atomic because a worker
        // thread writes what this one reads.
        static std::atomic<QThread *> readOn = nullptr;
        orvex::json::setAnswerReadProbe([] { readOn = QThread::currentThread(); });
        // Takes the probe out again even when a failing check returns early, so that later tests
        // run without it.
        const auto unset = qScopeGuard([] { orvex::json::setAnswerReadProbe(nullptr); });
        const int prices = 64 * 1024;
        // 65536 prices of 8 bytes each make about 512 KiB, and the closing 0 adds one element to
        // the count checked below.
        f.answer(200, "[" + QByteArray("123.456,").repeated(prices) + "0]");
        const boost::json::object answer = await(f.api->request("GET", kAnswerPath));
        QCOMPARE(answer.at("data").as_array().size(), std::size_t(prices + 1));
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());

        // About 1 MiB of text, but 524289 values: the number of elements is what goes too far,
        // since each takes far more memory than its two characters.
        f.answer(200, "[" + QByteArray("0,").repeated(512 * 1024) + "0]");
        QCOMPARE(f.failureOf(f.api->request("GET", kAnswerPath)).message(),
            "The Go server sent an unexpectedly long answer.");
    }

    // Whatever the server hands over, no request header carries CR, LF or NUL.
    void headersNeverCarryLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("CR LF") << QByteArray("t\r\nX-Injected: 1");
        QTest::newRow("LF") << QByteArray("t\nX-Injected: 1");
        // Put together piece by piece, because a literal holding a NUL would be cut off there.
        QTest::newRow("NUL") << QByteArray("t") + '\0' + "u";
    }
    void headersNeverCarryLineBreaks()
    {
        QFETCH(QByteArray, token);
        SampleBackend bare;
        bare.route(SampleBackend::Method::Get, "/api/v1/csrf", [token](const HttpRequest &) {
            // Built with an explicit size so that the NUL survives into the JSON.
            return HttpResponse::json({{"token", std::string(token.constData(), token.size())}});
        });
        bare.route(SampleBackend::Method::Post, kAnswerPath, [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}});
        });
        bare.start();
        OrvexApi api(ApiOptions {bare.origin().toString()});
        try {
            // A POST fetches a token first, and that token would become a header of the write.
            await(api.request("POST", kAnswerPath));
            QFAIL("expected a failure");
        } catch (const ApiFailure &e) {
            QCOMPARE(e.message(), "The Go server sent a value that cannot go into a request.");
        }
        // The write must be stopped before it is sent, not merely fail afterwards.
        QCOMPARE(bare.requestCount(kAnswerPath), 0);
    }

    void closingCutsOffCallsInFlight()
    {
        Fixture f;
        f.answer(200, "{}");
        f.backend.injectFault(kAnswerPath, Fault {Fault::Kind::Stall});
        // By then the request hangs on the stalled route, and only close() can end it.
        QTimer::singleShot(20, [&] { f.api->close(); });
        QCOMPARE(f.failureOf(f.api->request("GET", kAnswerPath)).message(),
            "The connection to the Go API was closed.");

        // A client destroyed while its first write waits for a token.
        f.backend.clearFaults();
        f.backend.injectFault("/api/v1/csrf", Fault {Fault::Kind::Stall});
        auto other = std::make_unique<OrvexApi>(ApiOptions {f.backend.origin().toString()});
        // Started now and awaited later, so the task outlives the client that made it. It must end
        // with an ApiFailure instead of waiting for a token that will not come.
        auto write = other->request("POST", kAnswerPath);
        QTimer::singleShot(20, [&] { other.reset(); });
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(std::move(write)));
    }

    void panelWriteOfAChangedAccount()
    {
        Fixture f;
        f.backend.injectFault("/api/v1/panels/{id}", Fault {Fault::Kind::Delay, 100});
        // The session goes at 50 ms, before the delayed answer at 100. The route would reply with
        // success, but the write belongs to the former account and must fail with a 401.
        QTimer::singleShot(50, [&] { f.api->clearSession(); });
        const ApiFailure failure
            = f.failureOf(f.api->requestJson("POST", "/api/v1/panels/p1", boost::json::object {}));
        QCOMPARE(failure.message(), "Panels account changed. Reopen the workspace.");
        QCOMPARE(failure.status(), 401);
    }

    void devLoginRouteMissing()
    {
        // Nothing is registered on this backend by the test, so the login path has no handler; the
        // client turns that into advice on how to start the server.
        SampleBackend bare;
        bare.start();
        OrvexApi api(ApiOptions {bare.origin().toString()});
        RequestOptions options;
        options.allowLoginRedirect = true;
        try {
            await(api.request("GET", "/auth/dev-login", options));
            QFAIL("expected a failure");
        } catch (const ApiFailure &e) {
            QCOMPARE(e.message(),
                "Instant Dev Login is disabled. Start the Go API in development mode.");
            // The failure has no status, so it cannot be taken for an answer of the API.
            QVERIFY(!e.status());
        }
    }
};

ORVEX_TEST_MAIN(RequestCoreTest)
#include "tst_request_core.moc"
