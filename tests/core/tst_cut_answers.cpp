#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/core/event_stream_calls.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QTcpSocket>

using namespace orvex;
using namespace orvex::sample;

namespace {

// A cached path, so that whatever the client keeps of an answer shows.
const QString kCutAnswerPath = QStringLiteral("/api/v1/market-indices");
const QString kCutStreamPath = QStringLiteral("/api/v1/test/cut-stream");
const QString kCutExportPath = QStringLiteral("/api/v1/admin/prompt-gaps/export");

const QString kConnectionLost = QStringLiteral(
    "The connection to the Go API was lost before the answer finished. Try again.");

// A signed-in client of a backend that answers the test's paths with `rawAnswer` and then
// closes the connection. (The HTTP library may send a GET again after an early close.)
struct CutAnswerFixture : test::EndpointFixture {
    QByteArray rawAnswer;

    CutAnswerFixture() : EndpointFixture(false)
    {
        const auto answerRaw = [this](const HttpRequest &, QTcpSocket *socket) {
            socket->write(rawAnswer);
            socket->disconnectFromHost();
        };
        backend.streamRoute(SampleBackend::Method::Get, kCutAnswerPath, answerRaw);
        backend.streamRoute(SampleBackend::Method::Get, kCutExportPath, answerRaw);
        backend.streamRoute(SampleBackend::Method::Post, kCutStreamPath, answerRaw);
    }

    QString unreachable() const
    {
        return "Cannot reach the Go API at " + api->originText()
            + ". Start the local Go server and retry.";
    }

    // The answer as JSON text, or the failure's sentence and status.
    QString outcomeOfGet()
    {
        try {
            return QString::fromStdString(
                boost::json::serialize(test::await(api->requestJson("GET", kCutAnswerPath))));
        } catch (const ApiFailure &failure) {
            return QStringLiteral("%1 (%2)")
                .arg(failure.message())
                .arg(failure.status().value_or(0));
        }
    }
};

// What an event stream delivered before it ended.
struct CutStreamOutcome {
    QStringList events;
    QStringList errors;
    bool done = false;
};

} // namespace

class CutAnswersTest : public QObject {
    Q_OBJECT
private slots:
    // A connection closed before the length an answer announced is a transport failure,
    // whatever the status and whether or not the bytes so far parse.
    void answersCutShortFail_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("outcome");

        const QString unreachable = "unreachable";
        QTest::newRow("body short of its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 1000\r\n\r\n{\"balance\":1}")
            << unreachable;
        QTest::newRow("error answer short of its length")
            << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                          "Content-Length: 1000\r\n\r\n{\"error\":\"Down.\"}")
            << unreachable;

        QTest::newRow("whole body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: "
                                                  "application/json\r\nContent-Length: 13\r\n\r\n"
                                                  "{\"balance\":1}")
                                    << R"({"balance":1})";
        QTest::newRow("whole chunked body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\n\r\nd\r\n{\"balance\":1}\r\n0\r\n\r\n")
            << R"({"balance":1})";
        // Without a length or chunks the close is the body's end.
        QTest::newRow("body ended by the close")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Connection: close\r\n\r\n{\"balance\":1}")
            << R"({"balance":1})";
        QTest::newRow("whole error answer")
            << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                          "Content-Length: 17\r\n\r\n{\"error\":\"Down.\"}")
            << "Down. (503)";
    }
    void answersCutShortFail()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, outcome);
        CutAnswerFixture f;
        f.rawAnswer = raw;
        QCOMPARE(f.outcomeOfGet(), outcome == u"unreachable" ? f.unreachable() + " (0)" : outcome);
    }

    // A cut answer leaves nothing behind: the next call asks the server again, and only a
    // whole answer is kept.
    void cutAnswersAreNeverCached()
    {
        CutAnswerFixture f;
        f.rawAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      "1000\r\n\r\n{\"balance\":1}";
        QCOMPARE(f.outcomeOfGet(), f.unreachable() + " (0)");
        const int cutRequests = f.backend.requestCount(kCutAnswerPath);
        f.rawAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      "13\r\n\r\n{\"balance\":2}";
        QCOMPARE(f.outcomeOfGet(), R"({"balance":2})");
        const int wholeRequests = f.backend.requestCount(kCutAnswerPath);
        QVERIFY(wholeRequests > cutRequests);
        QCOMPARE(f.outcomeOfGet(), R"({"balance":2})");
        QCOMPARE(f.backend.requestCount(kCutAnswerPath), wholeRequests);
    }

    // A download read whole is no shorter file when it is cut.
    void exportsCutShortFail()
    {
        CutAnswerFixture f;
        f.rawAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 1000\r\n\r\n"
                      "category,count\nvaluation,3\n";
        try {
            test::await(endpoints::adminPromptGapsExport(*f.api, QString(), 30, "open"));
            QFAIL("a cut export was taken for the whole file");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), f.unreachable());
        }
    }

    // A stream cut mid-event never hands on the half event, and one short of the length it
    // announced fails. The answers a stream call reads whole (a replay, an error) fail the same
    // way when they are cut short.
    void streamsCutShort_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("errors");

        const QByteArray eventStream = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
        const QByteArray json = "Content-Type: application/json\r\n";
        QTest::newRow("events short of the length")
            << eventStream + "Content-Length: 1000\r\n\r\ndata: 1\n\ndata: {\"half"
            << QStringList {"message=1"} << QStringList {kConnectionLost};
        // Nothing marks the end of a stream that the close ends: the half event is dropped.
        QTest::newRow("events ended by the close")
            << eventStream + "Connection: close\r\n\r\ndata: 1\n\ndata: {\"half"
            << QStringList {"message=1"} << QStringList {};
        QTest::newRow("replay short of its length")
            << "HTTP/1.1 200 OK\r\n" + json + "Content-Length: 1000\r\n\r\n{\"replay\":true}"
            << QStringList {} << QStringList {kConnectionLost};
        QTest::newRow("error answer short of its length")
            << "HTTP/1.1 409 Conflict\r\n" + json
                + "Content-Length: 1000\r\n\r\n{\"error\":\"Busy.\"}"
            << QStringList {} << QStringList {kConnectionLost};
        QTest::newRow("whole replay")
            << "HTTP/1.1 200 OK\r\n" + json + "Content-Length: 15\r\n\r\n{\"replay\":true}"
            << QStringList {R"(replay={"replay":true})"} << QStringList {};
        QTest::newRow("whole error answer") << "HTTP/1.1 409 Conflict\r\n" + json
                + "Content-Length: 17\r\n\r\n{\"error\":\"Busy.\"}"
                                            << QStringList {} << QStringList {"Busy."};
    }
    void streamsCutShort()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, events);
        QFETCH(QStringList, errors);
        CutAnswerFixture f;
        f.rawAnswer = raw;
        SseStream stream = postEventStream(*f.api, kCutStreamPath, boost::json::object {});
        auto outcome = std::make_shared<CutStreamOutcome>();
        stream.listen({[outcome](const SseEvent &event) {
                           outcome->events << event.event() + "=" + event.data();
                       },
            [outcome](std::exception_ptr failure) { outcome->errors << failureText(failure); },
            [outcome] { outcome->done = true; }});
        QVERIFY(QTest::qWaitFor([outcome] { return outcome->done; }, 5000));
        QCOMPARE(outcome->events, events);
        QCOMPARE(outcome->errors, errors);
    }
};

ORVEX_TEST_MAIN(CutAnswersTest)
#include "tst_cut_answers.moc"
