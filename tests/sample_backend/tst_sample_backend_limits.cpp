/*
 * Drives the backend with hand-written bytes to check its size limits, its handling of malformed
 * or unfinished requests and its caps on connections. Each test calls start() for a fresh backend,
 * which stays in a member until cleanup() drops it, and connects to the returned port. Raw
 * connections are needed because an ordinary HTTP client would not send broken heads, stop halfway
 * or stay silent. The tests then look at the statuses received and at whether the backend closed
 * the connection.
 */
#include "sample_backend/sample_backend.h"
#include "tests/sample_backend/raw_connection.h"
#include "tests/support/test_main.h"

using namespace orvex::sample;
using orvex::test::RawConnection;
using namespace std::chrono_literals;

namespace {

// Small, so that one short write can cross it. The tests also spell out 1024 in the expected
// texts, which have to change along with it.
constexpr qsizetype kBodyLimit = 1024;
// Must leave room for the heads that post() builds, or requests meant to be valid would be
// refused.
constexpr qsizetype kHeadLimit = 512;

// Builds the head alone; the caller appends the body. The stated size is therefore free to differ
// from what is sent, which the tests of refused and unfinished bodies rely on. Extra headers must
// each end with their own line break, because the empty line that closes the head follows
// directly.
QByteArray post(qsizetype bodySize, const QByteArray &extraHeaders = {})
{
    return "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + QByteArray::number(bodySize) + "\r\n" + extraHeaders + "\r\n";
}

} // namespace

// How the backend reads requests: within limits, refusing what it will not read, and never
// holding a connection that does not finish its request.
class SampleBackendLimitsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SampleBackend> _backend;

    // Starts a new backend and returns its port. The two size limits are overwritten whatever the
    // caller passes, so a test can choose only the other limits, such as the time-out. The
    // argument is a copy, and the caller's own limits keep their values.
    quint16 start(ConnectionLimits limits = {})
    {
        limits.maxBodyBytes = kBodyLimit;
        limits.maxHeadBytes = kHeadLimit;
        _backend = std::make_unique<SampleBackend>();
        // Set before the start, so that the very first connection is already held to them.
        _backend->setConnectionLimits(limits);
        // Answers with the size of the body it was given, which shows the test how much the
        // backend read.
        _backend->route(SampleBackend::Method::Post, "/echo", [](const HttpRequest &request) {
            return HttpResponse::json({{"size", request.body.size()}});
        });
        _backend->route(SampleBackend::Method::Get, "/status", [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}});
        });
        return _backend->start();
    }

private slots:
    // Runs after each test function and each data row, when the connections local to the test are
    // already gone.
    void cleanup() { _backend.reset(); }

    void malformedRequestsAreRefusedAndClosed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("not a request line")
            << QByteArray("HELLO\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("target without a slash")
            << QByteArray("GET status HTTP/1.1\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("another protocol version")
            << QByteArray("GET /status HTTP/2.0\r\n\r\n") << 505 << QByteArray("http_version");
        QTest::newRow("header without a colon")
            << QByteArray("GET /status HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n") << 400
            << QByteArray("bad_request");
        // Reading only the leading digits would give 12, so the value has to be refused as a
        // whole.
        QTest::newRow("length that is not a number")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 12a\r\n\r\n") << 400
            << QByteArray("bad_request");
        // With two lengths it is unclear where the request ends: after "ab", or one byte later.
        // Neither is chosen.
        QTest::newRow("two different lengths")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab")
            << 400 << QByteArray("bad_request");
        // The backend reads only bodies whose length is stated beforehand, so even a well-formed
        // chunked body is refused.
        QTest::newRow("chunked body") << QByteArray(
            "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")
                                      << 411 << QByteArray("length_required");
        // The filler alone is 512 bytes long, so the request line and the header name take the
        // head over the limit.
        QTest::newRow("head over its limit")
            << "GET /status HTTP/1.1\r\nX-Filler: " + QByteArray(kHeadLimit, 'f') + "\r\n\r\n"
            << 431 << QByteArray("headers_too_large");
        // One byte over, with the whole body on its way. Closing a socket that still has unread
        // bytes can reset the connection and lose the answer, so this row also checks that the 413
        // arrives.
        QTest::newRow("body over its limit, sent")
            << post(kBodyLimit + 1) + QByteArray(kBodyLimit + 1, 'b') << 413
            << QByteArray("body_too_large");
    }

    void malformedRequestsAreRefusedAndClosed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        RawConnection connection(start());
        connection.send(bytes);
        QVERIFY(connection.waitForEnd());
        // Exactly one status: what follows the refused part, such as the chunks of the chunked
        // row, must not be read as a further request.
        QCOMPARE(connection.statuses(), QList<int> {status});
        QVERIFY(connection.received().contains("\r\nConnection: close\r\n"));
        QVERIFY(connection.received().contains("\"code\":\"" + code + '"'));
        QCOMPARE(_backend->requestCount("/{any}"), 0);
    }

    void bodyOverTheLimitIsRefusedBeforeItIsSent()
    {
        RawConnection connection(start());
        // Only the head: the answer must not wait for a body the backend is not going to read.
        connection.send(post(8 * 1024 * 1024, "Expect: 100-continue\r\n"));
        QVERIFY(connection.waitForAnswers());
        QCOMPARE(connection.statuses(), QList<int> {413});
        // That interim answer would invite the client to send the body, so the refusal has to come
        // in its place.
        QVERIFY(!connection.received().contains("100 Continue"));
        QVERIFY(connection.received().contains(
            "The request body is larger than the 1024 bytes this server accepts."));
        QCOMPARE(_backend->requestCount("/echo"), 0);
    }

    void requestsWithinTheLimitsAreServedInTurnOnOneConnection()
    {
        // One connection carries both requests, so the backend must find the exact end of the
        // first to read the second.
        RawConnection connection(start());
        // Sent at once, answered in order: a body at the limit, an empty line, then a GET.
        connection.send(post(kBodyLimit) + QByteArray(kBodyLimit, 'b') + "\r\n"
            + "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(connection.waitForAnswers(2));
        // A body of exactly 1024 bytes passes: the limit itself is still allowed.
        QCOMPARE(connection.statuses(), (QList<int> {200, 200}));
        QVERIFY(connection.received().contains(R"({"size":1024})"));
        QVERIFY(!connection.ended());
        // The empty line after the body must not have become part of it.
        QCOMPARE(_backend->requestsTo("/echo").front().body, QByteArray(kBodyLimit, 'b'));
    }

    void connectionsThatDoNotFinishARequestAreClosed()
    {
        ConnectionLimits limits;
        // Short, since the test waits for it to run out.
        limits.requestTimeout = 400ms;
        const quint16 port = start(limits);

        // The four connections stop at different points: within the head, within the body, before
        // the first byte, and after a full request.
        RawConnection halfSent(port);
        halfSent.send("GET /status HTTP/1.1\r\nHost: 12");
        RawConnection halfBody(port);
        // The head is complete and announces 100 bytes, but only 15 follow.
        halfBody.send(post(100) + "only part of it");
        RawConnection idle(port);
        RawConnection served(port);
        served.send("GET /status HTTP/1.1\r\n\r\n");

        QVERIFY(halfSent.waitForEnd());
        QVERIFY(halfBody.waitForEnd());
        QVERIFY(idle.waitForEnd());
        QVERIFY(served.waitForEnd());
        // A request that was begun gets an answer before the close.
        QCOMPARE(halfSent.statuses(), QList<int> {408});
        QCOMPARE(halfBody.statuses(), QList<int> {408});
        // Nothing was asked here, so the connection closes without a status.
        QCOMPARE(idle.statuses(), QList<int> {});
        // Answered, then closed once it stayed idle.
        QCOMPARE(served.statuses(), QList<int> {200});
    }

    void connectionsPerAddressAreCapped()
    {
        ConnectionLimits limits;
        limits.connectionsPerAddress = 2;
        const quint16 port = start(limits);
        // Held by pointer so that it can be closed in the middle of the test while the second
        // stays open.
        auto first = std::make_unique<RawConnection>(port);
        RawConnection second(port);
        // All connections come from the loopback address, so this one exceeds the cap of two. It
        // is refused although it sends nothing.
        RawConnection third(port);
        QVERIFY(third.waitForEnd());
        QCOMPARE(third.statuses(), QList<int> {429});
        QVERIFY(third.received().contains("too_many_connections"));

        first.reset();
        // The backend counts the closed connection out as soon as it sees it close.
        QVERIFY(QTest::qWaitFor(
            [port] {
                // Each try opens a new connection and gives it up again. While the closed one
                // still counts, a try is refused and the next follows, for up to three seconds.
                RawConnection next(port);
                next.send("GET /status HTTP/1.1\r\n\r\n");
                return next.waitForAnswers() && next.statuses() == QList<int> {200};
            },
            3000));
        // The second connection kept its place throughout and has sent nothing yet; being at the
        // cap must not have cost it its turn.
        second.send("GET /status HTTP/1.1\r\n\r\n");
        QVERIFY(second.waitForAnswers());
        QCOMPARE(second.statuses(), QList<int> {200});
    }

    void aPromptClientIsServedWhileSlowConnectionsAreHeld()
    {
        ConnectionLimits limits;
        // No slow connection reaches its time-out during the test: room is made otherwise.
        limits.requestTimeout = 1h;
        const quint16 port = start(limits);
        // As many slow connections as one address may hold: half send nothing, half only part
        // of a request.
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < limits.connectionsPerAddress; ++i) {
            slow.push_back(std::make_unique<RawConnection>(port));
            // The odd ones send part of a head, so both kinds of waiting connection are present.
            if (i % 2 == 1)
                slow.back()->send("GET /status HTTP/1.1\r\nHost: 12");
        }

        // One connection more than the cap. It is served all the same, because waiting connections
        // can give up their place, unlike in the test above where the third was refused.
        RawConnection prompt(port);
        prompt.send("GET /status HTTP/1.1\r\n\r\n");
        QVERIFY(prompt.waitForAnswers());
        QCOMPARE(prompt.statuses(), QList<int> {200});

        // Those that waited longest were closed to make room; as many as may wait are held.
        const auto held = [&slow] {
            return std::count_if(
                slow.begin(), slow.end(), [](const std::unique_ptr<RawConnection> &connection) {
                    return !connection->ended();
                });
        };
        // If eight were allowed to wait, seven slow connections would remain beside the prompt
        // one.
        const int stillWaiting = limits.waitingPerAddress - 1; // the prompt client waits too
        // The closes reach this side through the event loop, so the count is polled until it
        // settles.
        QVERIFY(QTest::qWaitFor([&] { return held() == stillWaiting; }, 3000));
        for (const std::unique_ptr<RawConnection> &connection : slow) {
            const QList<int> statuses = connection->statuses();
            // A closed connection that had begun a request may have got 408, and a silent one
            // nothing. Any other status, such as 429, would mean it was refused and not closed to
            // make room.
            QVERIFY2(statuses.isEmpty() || statuses == QList<int> {408},
                connection->received().constData());
        }
        prompt.send("GET /status HTTP/1.1\r\n\r\n");
        QVERIFY(prompt.waitForAnswers(2));
        QCOMPARE(prompt.statuses(), (QList<int> {200, 200}));
        // The second request on the open connection needs no new place, so no further slow
        // connection is closed.
        QCOMPARE(held(), stillWaiting);
    }
};

ORVEX_TEST_MAIN(SampleBackendLimitsTest)
#include "tst_sample_backend_limits.moc"
