/*
 * Checks the transcript, transcript research and panel ask wrappers against the sample backend. In
 * the main table a coroutine makes the call and boils the answer down to a line of text, which
 * stands in the row beside the expected method, path, query and body. startedRun puts a research
 * run in place for the rows that need one. The other tests cover the two URL roots for
 * transcripts, first "stocks" and then "stock", and the record returned when neither delivers.
 */
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "app/core/endpoints/transcript_endpoints.h"
#include "app/models/transcripts.h"
#include "sample_backend/routes.h"
#include "tests/core/endpoints/endpoint_calls.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;
using orvex::test::WrapperCall;

namespace {

using Fixture = test::EndpointFixture;

// Gives compact JSON in which strings keep their quotes, which is why expected values such as
// "run-1" "queued" are written as raw strings.
QString jsonText(const boost::json::value &value)
{
    return QString::fromStdString(boost::json::serialize(value));
}

// Starts a run for ALPN, third quarter of 2026, with the fixed request id "req-1" and returns the
// run's id. On a new backend that id is "run-1", which the message rows rely on in their paths.
QCoro::Task<QString> startedRun(OrvexApi &api)
{
    auto starting = endpoints::startTranscriptResearch(
        api, QStringLiteral("ALPN"), 2026, 3, QStringLiteral("req-1"));
    const boost::json::object answer = co_await std::move(starting);
    co_return QString::fromStdString(std::string(answer.at("id").as_string()));
}

} // namespace

class TranscriptEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void wrappers_data()
    {
        // After the call, a row gives method, path, query, body and the expected text. For a call
        // that throws, the expected text is "failed: ", the sentence and the status in brackets.
        test::addWrapperColumns();

        // The lambdas in this table capture nothing: a coroutine does not keep its closure alive,
        // so captured values could be gone after a suspension. The label is taken from the first
        // transcript, so the list has to start with the newest.
        QTest::newRow("transcript list") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking = endpoints::getTranscripts(api, QStringLiteral("ALPN"));
            const auto data = TranscriptsData::fromJson(co_await std::move(asking));
            co_return QStringLiteral("%1 calls, newest %2, years %3")
                .arg(data.transcripts().size())
                .arg(data.transcripts().first().quarterLabel())
                .arg(data.availableYears().size());
        }) << "GET"
                                         << "/api/v1/stocks/ALPN/transcripts"
                                         << "" << QByteArray()
                                         << "8 calls, newest Q3 2026, years 3";
        // The speakers are joined in the order given, so the row pins their order too. A missing
        // date would leave just the trailing space.
        QTest::newRow("transcript text")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   auto asking
                       = endpoints::getTranscriptDetail(api, QStringLiteral("ALPN"), 2025, 4);
                   const auto detail = TranscriptDetail::fromJson(co_await std::move(asking));
                   co_return detail.speakers().join(u',') + u' '
                       + detail.date().value_or(QString());
               })
            << "GET"
            << "/api/v1/stocks/ALPN/transcripts/2025/4"
            << "" << QByteArray()
            << "Operator,Mara Lindqvist,Priya Natarajan,Dana Whitfield,Rafael Quint,Sofia "
               "Lindqvist,Owen Prescott,Amara Nwosu 2026-01-28";
        // Index 1 picks the second source, so the row depends on the order of the sources as well
        // as on the state "mismatch".
        QTest::newRow("event coverage") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking = endpoints::getEarningsEventCoverage(api, QStringLiteral("KSTL"), 2026, 2);
            const auto answer = co_await std::move(asking);
            co_return jsonText(answer.at("aligned")) + u' '
                + jsonText(answer.at("sources").at(1).at("state"));
        }) << "GET"
                                        << "/api/v1/stock/KSTL/earnings-events/2026/2/coverage"
                                        << "" << QByteArray() << R"(false "mismatch")";
        // Having no run yet is a normal result: the wrapper returns a value that tests false, and
        // does not throw.
        QTest::newRow("no research run") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking = endpoints::getTranscriptResearch(api, QStringLiteral("ALPN"), 2026, 3);
            const auto run = co_await std::move(asking);
            co_return run ? QStringLiteral("a run") : QStringLiteral("none");
        }) << "GET"
                                         << "/api/v1/transcript-research/ALPN/2026/3"
                                         << "" << QByteArray() << "none";
        // The same GET as in the row above, but after a start, so run holds a value and may be
        // dereferenced. A run that was just started is still "queued".
        QTest::newRow("research run after start")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   co_await startedRun(api);
                   auto asking
                       = endpoints::getTranscriptResearch(api, QStringLiteral("ALPN"), 2026, 3);
                   const auto run = co_await std::move(asking);
                   co_return jsonText(run->at("id")) + u' ' + jsonText(run->at("status"));
               })
            << "GET"
            << "/api/v1/transcript-research/ALPN/2026/3"
            << "" << QByteArray() << R"("run-1" "queued")";
        // Start and read share one path and differ by method. The request id chosen by the caller
        // is the only field in the body.
        QTest::newRow("start research")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> { return startedRun(api); })
            << "POST"
            << "/api/v1/transcript-research/ALPN/2026/3"
            << "" << QByteArray(R"({"request_id":"req-1"})") << "run-1";
        // The run is still queued when the message is sent, so the backend refuses with 409 and
        // the sequence is not read. The row still pins the body, with request_id ahead of content.
        QTest::newRow("research message")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   const QString run = co_await startedRun(api);
                   auto sending = endpoints::sendTranscriptResearchMessage(
                       api, run, QStringLiteral("Why did margins widen?"), QStringLiteral("req-2"));
                   const auto answer = co_await std::move(sending);
                   co_return jsonText(answer.at("sequence"));
               })
            << "POST"
            << "/api/v1/transcript-research/runs/run-1/messages"
            << "" << QByteArray(R"({"request_id":"req-2","content":"Why did margins widen?"})")
            << "failed: The analysis is not complete yet. (409)";
        // The run exists but has no message "msg-1", so the 404 names the message. The body is an
        // empty object, not empty text.
        QTest::newRow("stop research message")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   const QString run = co_await startedRun(api);
                   auto stopping = endpoints::stopTranscriptResearchMessage(
                       api, run, QStringLiteral("msg-1"));
                   co_await std::move(stopping);
                   co_return QStringLiteral("stopped");
               })
            << "POST"
            << "/api/v1/transcript-research/runs/run-1/messages/msg-1/stop"
            << "" << QByteArray("{}") << "failed: Message not found. (404)";
        // No run is started here, so the 404 names the run, not the message. Each id is encoded as
        // one path segment: "run 9/x" becomes run%209%2Fx.
        QTest::newRow("stop unknown message")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   auto stopping = endpoints::stopTranscriptResearchMessage(
                       api, QStringLiteral("run 9/x"), QStringLiteral("m 1"));
                   co_await std::move(stopping);
                   co_return QStringLiteral("stopped");
               })
            << "POST"
            << "/api/v1/transcript-research/runs/run%209%2Fx/messages/m%201/stop"
            << "" << QByteArray("{}") << "failed: Research run not found. (404)";
        // A widget without a conversation answers with no messages and a null turn, not with a
        // failure.
        QTest::newRow("panel ask thread") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking
                = endpoints::getPanelAsk(api, QStringLiteral("tab 1"), QStringLiteral("w/2"));
            const auto answer = co_await std::move(asking);
            co_return QString::number(answer.at("messages").as_array().size()) + u' '
                + jsonText(answer.at("turn"));
        }) << "GET"
                                          << "/api/v1/panels/tabs/tab%201/widgets/w%2F2/ask"
                                          << "" << QByteArray() << "0 null";
        // Confirmed and unconfirmed cancels are the Ask transport's tests; here the path.
        QTest::newRow("panel ask cancel of an unknown turn")
            << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
                   auto cancelling = endpoints::cancelPanelAsk(api, QStringLiteral("tab-1"),
                       QStringLiteral("w-1"), QStringLiteral("turn-2"));
                   co_await std::move(cancelling);
                   co_return QStringLiteral("cancelled");
               })
            << "POST"
            << "/api/v1/panels/tabs/tab-1/widgets/w-1/ask/turns/turn-2/cancel"
            << "" << QByteArray("{}") << "failed: This turn does not exist. (404)";
    }

    void wrappers()
    {
        // A new backend for each row keeps the run numbering at "run-1" and the requests of
        // earlier rows out of the comparison.
        Fixture f;
        test::runWrapperRow(f.backend, *f.api);
    }

    void transcriptsTryTheSecondRoot()
    {
        Fixture f;
        // The first root fails in two different ways, with 404 for the list and 503 for the text,
        // and both have to lead to the second root: the switch is not tied to "not found".
        f.backend.injectFault(QStringLiteral("/api/v1/stocks/{symbol}/transcripts"),
            Fault {.status = 404,
                .code = QStringLiteral("not_found"),
                .sentence = QStringLiteral("Not here.")});
        f.backend.injectFault(
            QStringLiteral("/api/v1/stocks/{symbol}/transcripts/{y}/{q}"), Fault {.status = 503});
        const auto list = await(endpoints::getTranscripts(*f.api, QStringLiteral("ALPN")));
        QCOMPARE(jsonText(list.at("total")), QStringLiteral("8"));
        const auto detail
            = await(endpoints::getTranscriptDetail(*f.api, QStringLiteral("ALPN"), 2026, 3));
        QVERIFY(detail.at("transcript").at("content").as_string().starts_with("# "));
        // Counted on the concrete paths of the second root, which shows that it was asked exactly
        // once for each of the two calls.
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/stock/ALPN/transcripts")), 1);
        QCOMPARE(
            f.backend.requestCount(QStringLiteral("/api/v1/stock/ALPN/transcripts/2026/3")), 1);
    }

    void transcriptsFallBackWhenBothRootsFail_data()
    {
        QTest::addColumn<WrapperCall>("call");
        QTest::addColumn<QString>("answer");
        // No fault is injected for these rows; the backend has nothing to give for this symbol.
        // The record holds the symbol unencoded, with an empty list and a zero total, so a caller
        // can read it like a real answer.
        QTest::newRow("list") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking = endpoints::getTranscripts(api, QStringLiteral("ZZZ 1"));
            co_return jsonText(co_await std::move(asking));
        }) << R"({"symbol":"ZZZ 1","status":"unavailable","transcripts":[],"total":0,"available_years":[]})";
        // ALPN is known, but 2019 is not among its transcripts. The record repeats the year and
        // quarter asked for and has no "transcript" key.
        QTest::newRow("text") << WrapperCall([](OrvexApi &api) -> QCoro::Task<QString> {
            auto asking = endpoints::getTranscriptDetail(api, QStringLiteral("ALPN"), 2019, 1);
            co_return jsonText(co_await std::move(asking));
        }) << R"({"symbol":"ALPN","year":2019,"quarter":1,"status":"unavailable"})";
    }

    void transcriptsFallBackWhenBothRootsFail()
    {
        QFETCH(WrapperCall, call);
        QFETCH(QString, answer);
        Fixture f;
        // The full text is compared, so an exception that got through would not match the expected
        // record.
        QCOMPARE(test::outcomeOf(call, *f.api), answer);
    }
};

ORVEX_TEST_MAIN(TranscriptEndpointsTest)
#include "tst_transcript_endpoints.moc"
