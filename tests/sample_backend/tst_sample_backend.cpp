/*
 * Takes one backend through an ordinary answer, an unknown path and the three kinds of fault, as
 * seen by Qt's own network client. All steps share one backend and one route, and the request
 * count at the end adds up what the earlier steps sent, so their order and number matter. Each
 * fault is cleared before the next is set.
 */
#include "sample_backend/sample_backend.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace orvex::sample;

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Makes an asynchronous request look like a plain call: the event loop runs until the reply
// finishes or five seconds have passed.
Answer get(QNetworkAccessManager &nam, const QUrl &url)
{
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    // Aborting finishes the reply with an error, so a request that hangs comes back as a failed
    // answer and does not block the test.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        reply->abort();
    // Without an HTTP answer the attribute is empty and the status becomes 0. Everything is copied
    // out here because the reply is given up for deletion just below.
    Answer a {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->error()};
    reply->deleteLater();
    return a;
}

} // namespace

class SampleBackendTest : public QObject {
    Q_OBJECT
private slots:
    void routesFaultsAndTheErrorShape()
    {
        SampleBackend backend;
        QVERIFY(backend.start() != 0);
        backend.route(SampleBackend::Method::Get, "/api/v1/stock/{symbol}/quote",
            [](const HttpRequest &request) {
                return HttpResponse::json(
                    {{"symbol", request.params.value("symbol").toStdString()}});
            });
        QNetworkAccessManager nam;
        const QUrl origin = backend.origin();

        // The encoded slash must not split the path: BRK%2FB is matched as one segment and decoded
        // only afterwards, so the handler sees BRK/B. Decoding first would give one segment too
        // many for the route.
        Answer ok = get(nam, origin.resolved(QUrl("/api/v1/stock/BRK%2FB/quote")));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.body, QByteArray(R"({"symbol":"BRK/B"})"));

        Answer missing = get(nam, origin.resolved(QUrl("/api/v1/nothing")));
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.body, QByteArray(R"({"error":"Not found.","code":"not_found"})"));

        // A fault is set on the route's pattern, not on a concrete path, so the request for AAPL
        // meets it. The handler is not asked: status, code and message all come from the fault.
        backend.injectFault("/api/v1/stock/{symbol}/quote",
            Fault {Fault::Kind::Fail, 0, 503, "maintenance", "Back soon."});
        Answer failed = get(nam, origin.resolved(QUrl("/api/v1/stock/AAPL/quote")));
        QCOMPARE(failed.status, 503);
        QCOMPARE(failed.body, QByteArray(R"({"error":"Back soon.","code":"maintenance"})"));

        backend.clearFaults();
        backend.injectFault("/api/v1/stock/{symbol}/quote", Fault {Fault::Kind::Drop});
        // A dropped connection brings no status or body to compare, so only the client's error
        // tells of it.
        QVERIFY(get(nam, origin.resolved(QUrl("/api/v1/stock/AAPL/quote"))).error
            != QNetworkReply::NoError);

        backend.clearFaults();
        // The second field is the delay in milliseconds. A delayed request still gets the
        // handler's normal answer.
        backend.injectFault("/api/v1/stock/{symbol}/quote", Fault {Fault::Kind::Delay, 150});
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(get(nam, origin.resolved(QUrl("/api/v1/stock/MSFT/quote"))).status, 200);
        // Ten milliseconds less than the delay, to allow for a timer that fires slightly early.
        QVERIFY(timer.elapsed() >= 140);
        // ok, failed, dropped (which the client may retry once), delayed
        QVERIFY(backend.requestCount("/api/v1/stock/{symbol}/quote") >= 4);
    }
};

ORVEX_TEST_MAIN(SampleBackendTest)
#include "tst_sample_backend.moc"
