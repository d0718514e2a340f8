/*
 * Exercises the live event stream over WebSocket, from the HTTP upgrade to the end of the socket.
 * Most tests open a stream, let collect() gather what its listener is told, and compare the
 * sequence numbers, errors and end. The peer is the sample backend, a bare TCP listener that stays
 * silent, or a TLS WebSocket server, depending on which stage is to fail. Timeouts run on a manual
 * clock shared by the tests, so they pass without real waiting.
 */
#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "app/core/websocket_events.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

#include <QSslServer>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace orvex;
using namespace orvex::sample;

namespace {

// What a listener was told. For each ApiFailure, errors and statuses grow together, with 0 for a
// failure that has no status.
struct Outcome {
    QList<qint64> seqs;
    QStringList errors;
    QList<int> statuses;
    bool done = false;
};

// Listens to the stream and returns a copy of what came within five seconds. A stream that has not
// ended by then returns with done still false, which is why callers check that field. The
// callbacks share ownership of the outcome, so one that runs late still writes to a living object.
Outcome collect(EventStream<boost::json::object> stream)
{
    auto outcome = std::make_shared<Outcome>();
    stream.listen({[outcome](const boost::json::object &event) {
                       outcome->seqs << event.at("seq").as_int64();
                   },
        [outcome](std::exception_ptr failure) {
            try {
                // Rethrowing is the way to look inside an exception_ptr. ApiFailure is the one
                // type caught; another would leave the callback unrecorded.
                std::rethrow_exception(failure);
            } catch (const ApiFailure &f) {
                outcome->errors << f.message();
                outcome->statuses << f.status().value_or(0);
            }
        },
        [outcome] { outcome->done = true; }});
    // qWaitFor() keeps the event loop running, which the sockets need to make progress. Its result
    // can be dropped because done says the same.
    static_cast<void>(QTest::qWaitFor([outcome] { return outcome->done; }, 5000));
    return *outcome;
}

// Builds the request by hand so that a test can aim it at a listener of its own. The fixed cookie
// is a marker: the TLS tests look for it on the server side to learn whether the request got
// through.
QNetworkRequest upgradeRequest(const QUrl &origin, const QString &run, int after)
{
    QNetworkRequest request(
        origin.resolved(QUrl(QStringLiteral("/api/v1/transcript-research/runs/%1/events?after=%2")
                                 .arg(run)
                                 .arg(after))));
    request.setRawHeader("X-Client-Version", "0.1.1+4466");
    request.setRawHeader("X-Client-Platform", "macos");
    request.setRawHeader("Cookie", "sessionid=abc; csrftoken=def");
    return request;
}

} // namespace

class WebSocketEventsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so each starts with a fresh
    // backend and session. The backend must be running before the client signs in to it.
    void init()
    {
        _backend = std::make_unique<SampleBackend>();
        installRoutes(*_backend);
        QVERIFY(_backend->start() != 0);
        _api = orvex::test::signedInApi(*_backend, _clock);
        // Kept so that tests can end this session or find it again in the upgrade's Cookie header.
        _session = *_api->cookieJar().value(SampleAccounts::kSessionCookie);
    }
    void cleanup()
    {
        // The client goes first, while the backend it is connected to still exists.
        _api.reset();
        _backend.reset();
    }

    void deliversObjectsUntilTheSocketEnds_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("after");
        QTest::addColumn<QList<qint64>>("seqs");
        QTest::addColumn<QStringList>("errors");
        // A normal end of the socket is not an error: the list of errors stays empty and only done
        // is set.
        QTest::newRow("all") << "run-fixed" << 0 << QList<qint64> {1, 2, 3} << QStringList {};
        // The value of after is exclusive, so 1 leaves out the event numbered 1.
        QTest::newRow("after") << "run-fixed" << 1 << QList<qint64> {2, 3} << QStringList {};
        // A list is dropped, a binary object delivered, a text that is not JSON is an error
        // after which the stream goes on.
        QTest::newRow("mixed") << "run-mixed" << 0 << QList<qint64> {1, 2, 3}
                               << QStringList {"A live update could not be read."};
    }
    void deliversObjectsUntilTheSocketEnds()
    {
        QFETCH(QString, run);
        QFETCH(int, after);
        QFETCH(QList<qint64>, seqs);
        QFETCH(QStringList, errors);
        const Outcome outcome = collect(transcriptResearchEvents(*_api, run, after));
        QVERIFY(outcome.done);
        QCOMPARE(outcome.seqs, seqs);
        QCOMPARE(outcome.errors, errors);
    }

    void unprovenUpgradeFails_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << "run-forbidden" << 403;
        // The status alone does not prove an upgrade. A 101 with the wrong accept value fails too,
        // and the failure then reports 101.
        QTest::newRow("wrong accept") << "run-bad-accept" << 101;
        QTest::newRow("signed out") << "signed-out" << 401;
    }
    void unprovenUpgradeFails()
    {
        QFETCH(QString, run);
        QFETCH(int, status);
        // Ends the session at the backend without telling the client, whose upgrade is then
        // answered with 401.
        if (run == u"signed-out")
            SampleAccounts::of(*_backend).endSession(_session);
        const Outcome outcome = collect(transcriptResearchEvents(*_api, run, 0));
        QVERIFY(outcome.done);
        QVERIFY(outcome.seqs.isEmpty());
        QCOMPARE(outcome.errors,
            QStringList {QStringLiteral("Live updates could not connect (%1).").arg(status)});
        QCOMPARE(outcome.statuses, QList<int> {status});
    }

    void upgradeCarriesSessionAndIdentity()
    {
        // Stays empty until the route is reached, which separates a request that never came from
        // one without headers.
        std::optional<QHash<QByteArray, QByteArray>> seen;
        _backend->upgradeRoute("/api/v1/probe",
            [&](const HttpRequest &request) {
                seen.emplace();
                // Header names do not depend on case, so they are stored in lower case for the
                // lookups below.
                for (const auto &[name, value] : request.headers)
                    seen->insert(name.toLower(), value);
                // A refusal is enough, since the test is about the request; it also ends the
                // stream, so collect() returns quickly.
                return std::optional<QByteArray>(
                    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            },
            {});
        QNetworkRequest request = _api->connection().prepareRequest("/api/v1/probe", {});
        collect(openWebSocketEvents(request, "http://127.0.0.1:1234", _clock));
        QVERIFY(seen);
        QCOMPARE(seen->value("sec-websocket-version"), "13");
        // The key is 16 bytes in base64, which makes 24 characters with the padding.
        QCOMPARE(seen->value("sec-websocket-key").size(), 24);
        QCOMPARE(seen->value("cookie"), "orvex_session=" + _session.toUtf8());
        QCOMPARE(seen->value("x-client-version"), _api->clientVersion().toUtf8());
        QCOMPARE(seen->value("x-client-platform"), "macos");
        // The origin is the text passed as second argument, not one derived from the request's
        // address.
        QCOMPARE(seen->value("origin"), "http://127.0.0.1:1234");
    }

    void cancelDuringUpgradeLeavesNothing()
    {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QUrl origin(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        auto stream = openWebSocketEvents(
            upgradeRequest(origin, "run-fixed", 0), origin.toString(), _clock);
        int delivered = 0;
        stream.listen(
            {[&](const auto &) { ++delivered; }, [&](auto) { ++delivered; }, [&] { ++delivered; }});
        QVERIFY(silent.waitForNewConnection(5000));
        QTcpSocket *server = silent.nextPendingConnection();
        // Once bytes have arrived, the client is connected and has begun its upgrade, which is the
        // stage to be cancelled.
        QVERIFY(QTest::qWaitFor([&] { return server->bytesAvailable() > 0; }, 5000));
        stream.cancel();
        // The server's side of the connection shows that cancelling closes the socket and does not
        // merely silence the listener.
        QVERIFY(QTest::qWaitFor(
            [&] { return server->state() == QAbstractSocket::UnconnectedState; }, 5000));
        // Goes past the 120-second limit for the headers: a timer left behind would fire here and
        // raise the count. Not even the end callback may run after a cancel.
        _clock.advance(std::chrono::minutes(3));
        QCOMPARE(delivered, 0);
    }

    void headersTimeOutAfter120Seconds()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QUrl origin(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        auto outcome = std::make_shared<Outcome>();
        auto stream = openWebSocketEvents(
            upgradeRequest(origin, "run-fixed", 0), origin.toString(), _clock);
        stream.listen({{}, [outcome](std::exception_ptr) { outcome->errors << "failed"; },
            [outcome] { outcome->done = true; }});
        QVERIFY(silent.waitForNewConnection(5000));
        QTcpSocket *server = silent.nextPendingConnection();
        // The clock may move only once the request is out, so that the time counted is the wait
        // for the answer.
        QVERIFY(QTest::qWaitFor([&] { return server->bytesAvailable() > 0; }, 5000));
        _clock.advance(std::chrono::seconds(119));
        QVERIFY(!outcome->done);
        // 119 + 1 reaches the limit exactly. The failure and the end are delivered within
        // advance(), so no event loop is needed before the checks.
        _clock.advance(std::chrono::seconds(1));
        QVERIFY(outcome->done);
        QCOMPARE(outcome->errors, QStringList {"failed"});
    }

    // An https origin gets TLS with certificate checks; the cookie never travels in clear.
    void httpsOriginUpgradesOverTls()
    {
        // QWebSocketServer does not keep ownership of the sockets it hands out, so they are held
        // here until the test ends.
        std::vector<std::unique_ptr<QWebSocket>> accepted;
        QWebSocketServer server("test", QWebSocketServer::SecureMode);
        server.setSslConfiguration(test::loopbackServerTls());
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray cookie;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket *socket = accepted.emplace_back(server.nextPendingConnection()).get();
            cookie = socket->request().rawHeader("Cookie");
            socket->sendTextMessage(R"({"seq":1})");
            socket->close();
        });
        const QUrl origin(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
        QNetworkRequest request = upgradeRequest(origin, "run-fixed", 0);

        // Without the test certificate among the trusted ones the handshake fails. The cookie
        // stays empty because the server never gets as far as a request.
        const Outcome untrusted = collect(openWebSocketEvents(request, origin.toString(), _clock));
        QVERIFY(untrusted.done);
        QCOMPARE(untrusted.errors.size(), 1);
        QVERIFY(untrusted.seqs.isEmpty());
        QVERIFY(cookie.isEmpty());

        // The TLS settings are the only change, so the success that follows is due to the trust
        // and nothing else.
        request.setSslConfiguration(test::trustingLoopback());
        const Outcome trusted = collect(openWebSocketEvents(request, origin.toString(), _clock));
        QCOMPARE(trusted.seqs, QList<qint64> {1});
        QVERIFY(trusted.errors.isEmpty());
        QCOMPARE(cookie, "sessionid=abc; csrftoken=def");
    }

    // A plain listener behind an https origin sees a TLS handshake at most, never the request;
    // without a port the origin means 443, not 80.
    void httpsOriginNeverSpeaksPlainHttp()
    {
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        QByteArray received;
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = plain.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [&, socket] {
                received += socket->readAll();
                // Closing after the first bytes makes the client's handshake fail. The manual
                // clock stands still here, so the test cannot count on the client's timeout.
                socket->close();
            });
        });
        const QUrl origin(QStringLiteral("https://127.0.0.1:%1").arg(plain.serverPort()));
        const Outcome outcome = collect(
            openWebSocketEvents(upgradeRequest(origin, "run-fixed", 0), origin.toString(), _clock));
        QVERIFY(outcome.done);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(!received.contains("GET"));
        QVERIFY(!received.contains("sessionid"));

        QTcpServer portEighty;
        // Many systems reserve low ports for privileged users. The checks above have already run
        // by then, and only the rest is skipped.
        if (!portEighty.listen(QHostAddress::LocalHost, 80))
            QSKIP("port 80 cannot be bound here");
        bool reached = false;
        connect(&portEighty, &QTcpServer::newConnection, this, [&] { reached = true; });
        const QUrl noPort(QStringLiteral("https://127.0.0.1"));
        // What answers on port 443 does not matter, if anything does: the stream has to end, and
        // the listener on port 80 must not be reached.
        const Outcome defaulted = collect(
            openWebSocketEvents(upgradeRequest(noPort, "run-fixed", 0), noPort.toString(), _clock));
        QVERIFY(defaulted.done);
        QVERIFY(!reached);
    }

private:
    // Lives as long as the test object and is not reset by init(), so advances add up from test to
    // test. Tests therefore rely on the time that passes, not on an absolute time.
    ManualClock _clock;
    std::unique_ptr<SampleBackend> _backend;
    std::unique_ptr<OrvexApi> _api;
    QString _session;
};

ORVEX_TEST_MAIN(WebSocketEventsTest)
#include "tst_websocket_events.moc"
