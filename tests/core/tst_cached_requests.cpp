/*
 * Sends requests through the client API to the sample backend and checks when an answer comes from
 * memory, from the backend or from a saved copy. The backend's request count shows whether a call
 * really went out, injected faults make it fail, and a manual clock ages the saved answer without
 * waiting. Each test that sends requests builds its own fixture, so nothing cached carries over.
 * The last table checks by itself which exceptions count as an outage, the condition for falling
 * back to a saved copy.
 */
#include "app/core/api_failure.h"
#include "app/core/backend_outage.h"
#include "app/core/orvex_api.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;

namespace {

const QString indicesPath = QStringLiteral("/api/v1/market-indices");

struct Fixture : test::EndpointFixture {
    // With background set, the request goes to the backend even while a fresh answer is held.
    QCoro::Task<boost::json::object> indices(bool background = false)
    {
        RequestOptions options;
        options.background = background;
        return api->request(QStringLiteral("GET"), indicesPath, std::move(options));
    }
};

} // namespace

class CachedRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void freshAnswersComeFromMemoryAndRefreshesRevalidate()
    {
        Fixture f;
        const auto first = test::await(f.indices());
        QVERIFY(first.contains("categories"));
        // each caller may change its own answer; the shared one stays as it came
        auto changed = test::await(f.indices());
        QCOMPARE(changed, first);
        changed.clear();
        const JsonAnswer shared = test::await(f.api->requestShared("GET", indicesPath));
        QCOMPARE(*shared, first);
        // Two copied reads and one shared read have cost a single request.
        QCOMPARE(f.backend.requestCount(indicesPath), 1);
        // a refresh sends the ETag; the 304 (no body) yields the held answer
        QCOMPARE(test::await(f.indices(true)), first);
        QCOMPARE(f.backend.requestCount(indicesPath), 2);
    }

    void savedCopyStandsInOnlyForAnOutage_data()
    {
        QTest::addColumn<int>("ageDays");
        // The fault kind and status travel as plain ints, so the table needs no meta type for
        // them; the test casts the kind back.
        QTest::addColumn<int>("faultKind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("servesSaved");
        const int fail = int(Fault::Kind::Fail);
        QTest::newRow("503 after 6 days") << 6 << fail << 503 << true;
        // A dropped connection delivers no HTTP status, hence the 0.
        QTest::newRow("unreachable after 6 days") << 6 << int(Fault::Kind::Drop) << 0 << true;
        // The limit lies between the rows: 6 days are 144 hours and 8 days are 192, on either side
        // of the policy's 168.
        QTest::newRow("503 after 8 days") << 8 << fail << 503 << false;
        // A 404 or 401 comes from a backend that is working, so it must reach the caller although
        // the saved copy is young enough.
        QTest::newRow("404") << 6 << fail << 404 << false;
        QTest::newRow("401") << 6 << fail << 401 << false;
    }
    void savedCopyStandsInOnlyForAnOutage()
    {
        QFETCH(int, ageDays);
        QFETCH(int, faultKind);
        QFETCH(int, status);
        QFETCH(bool, servesSaved);
        Fixture f;
        const auto saved = test::await(f.indices());
        // Noted before the clock moves, because servingSavedSince has to report when the answer
        // was saved, not when it was served.
        const QDateTime savedAt = f.clock.now();
        // Days are far beyond the 5 seconds in the market policy, so the next request has to try
        // the backend and meets the fault.
        f.clock.advance(24h * ageDays);
        f.backend.injectFault(
            indicesPath, Fault {Fault::Kind(faultKind), 0, status, "down", "Down."});
        if (servesSaved) {
            QCOMPARE(test::await(f.indices()), saved);
            QCOMPARE(f.api->servingSavedSince(), std::optional(savedAt));
            f.backend.clearFaults();
            // A successful refresh ends the saved state, and servingSavedSince becomes empty
            // again.
            test::await(f.indices(true));
            QCOMPARE(f.api->servingSavedSince(), std::nullopt);
        } else {
            QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(f.indices()));
            // A failure passed on to the caller must not leave the API claiming to serve saved
            // data.
            QCOMPARE(f.api->servingSavedSince(), std::nullopt);
        }
    }

    void onlyOutagesQualify_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("outage");
        QTest::newRow("no status") << 0 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("401") << 401 << false;
        // Negative kinds are no statuses; they select another exception type in the test below.
        QTest::newRow("session expired") << -1 << false;
        QTest::newRow("other exception") << -2 << false;
    }
    void onlyOutagesQualify()
    {
        QFETCH(int, kind);
        QFETCH(bool, outage);
        std::exception_ptr failure;
        if (kind == -1)
            failure = std::make_exception_ptr(SessionExpired());
        else if (kind == -2)
            failure = std::make_exception_ptr(std::runtime_error("x"));
        else
            failure = std::make_exception_ptr(
                ApiFailure("x", kind == 0 ? std::nullopt : std::optional(kind)));
        QCOMPARE(isBackendOutage(failure), outage);
    }
};

ORVEX_TEST_MAIN(CachedRequestsTest)
#include "tst_cached_requests.moc"
