/*
 * Drives the client's quote stream calls against a sample backend. Each row first opens a stream,
 * since a subscription change addresses a stream the backend already holds, then sends the change
 * and checks the failure text, empty for success, and the recorded request path. The session is
 * rebuilt around each row, so stream numbering starts afresh and the request counts hold just that
 * row's traffic.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/quote_stream_endpoints.h"
#include "app/core/orvex_api.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

class QuoteStreamEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { _session = std::make_unique<orvex::test::SampleSession>(_clock); }
    void cleanup() { _session.reset(); }

    // The first stream the backend opens is "qs-1".
    void updateQuoteStream_data()
    {
        QTest::addColumn<QString>("streamId");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("open stream")
            << "qs-1" << QStringList {"ALPN", "BLUF"} << "/api/v1/quotes/stream/qs-1/subscription"
            << "";
        QTest::newRow("ended stream")
            << "qs-9" << QStringList {"ALPN"} << "/api/v1/quotes/stream/qs-9/subscription"
            << "This quote stream has ended.";
        // The slash and the space are percent-encoded ("../qs 1" becomes "..%2Fqs%201"), so the id
        // stays one path segment.
        QTest::newRow("id as one segment")
            << "../qs 1" << QStringList {"ALPN"} << "/api/v1/quotes/stream/..%2Fqs%201/subscription"
            << "This quote stream has ended.";
        // One request is still expected here, so the empty list is refused by the answer and not
        // held back before sending.
        QTest::newRow("no symbols")
            << "qs-1" << QStringList {} << "/api/v1/quotes/stream/qs-1/subscription"
            << "Choose at least one symbol.";
    }
    void updateQuoteStream()
    {
        QFETCH(QString, streamId);
        QFETCH(QStringList, symbols);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        OrvexGuardedByteStream stream
            = endpoints::openQuoteStream(*_session->api, {"ALPN", "BLUF"});
        bool arrived = false;
        stream.listen({[&](const QByteArray &) { arrived = true; }, {}, {}});
        // Waiting for the first bytes makes sure the stream is open before its subscription is
        // changed.
        QVERIFY(QTest::qWaitFor([&] { return arrived; }, 5000));
        QCOMPARE(
            _session->backend.requestsTo("/api/v1/quotes/stream")[0].query, "symbols=ALPN,BLUF");

        QString message;
        try {
            await(endpoints::updateQuoteStream(*_session->api, streamId, symbols));
        } catch (const ApiFailure &error) {
            message = error.message();
        }
        QCOMPARE(message, failure);
        const auto sent = _session->backend.requestsTo("/api/v1/quotes/stream/{id}/subscription");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent[0].path, path);
        stream.cancel();
    }

private:
    // Declared before _session, so it is destroyed after it.
    ManualClock _clock;
    std::unique_ptr<orvex::test::SampleSession> _session;
};

ORVEX_TEST_MAIN(QuoteStreamEndpointsTest)
#include "tst_quote_stream_endpoints.moc"
