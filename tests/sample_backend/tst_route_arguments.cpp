#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/sample_backend/raw_connection.h"
#include "tests/support/test_main.h"

using namespace orvex::sample;
using orvex::test::RawConnection;

namespace {

// A route with a numeric argument: its target with "%1" where the value goes, who asks, and the
// statuses for a value that is not a whole number and for one outside the route's range.
struct ArgumentRoute {
    const char *target;
    const char *account;
    int badFormStatus;
    int outOfRangeStatus;
};

// The ordinary user's routes refuse what they cannot use; the administrator's paging clamps;
// a path number that names nothing is not found.
constexpr ArgumentRoute kArgumentRoutes[] {
    {"/api/v1/transcript-research/runs/run-fixed/events?after=%1", SampleAccounts::kOrdinaryUserId,
        400, 400},
    {"/media/images/x.png?bytes=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/home/market-news?offset=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/home/stock-news?limit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/orvexwall/earnings/day?date=2026-12-14&offset=%1", SampleAccounts::kOrdinaryUserId,
        400, 400},
    {"/api/v1/inbox?limit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/inbox?before=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/search?q=OR&limit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/search?q=OR&newsLimit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/orvexblog/articles?page=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/orvexwire/page?page=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/fund/OTMF/holdings?offset=%1&limit=10", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/fund/OTMF/holdings?offset=0&limit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/stock/ORCD/price-target-news?limit=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/stock/ORCD/ratios?year=%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/stock/ORCD/transcripts/%1/1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/stocks/ORCD/transcripts/2026/%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/stock/ORCD/earnings-events/%1/1/coverage", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/transcript-research/ORCD/%1/1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/api/v1/transcript-research/ORCD/2026/%1", SampleAccounts::kOrdinaryUserId, 400, 400},
    {"/articles/%1", SampleAccounts::kOrdinaryUserId, 404, 404},
    {"/api/v1/orvexwire/%1/page", SampleAccounts::kOrdinaryUserId, 404, 404},
    {"/api/v1/admin/dashboard/audit-log?limit=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/audit-log?offset=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/host/metrics?hours=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/host/metrics?buckets=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/token-usage?limit=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/token-usage?offset=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/top-tickers?limit=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/top-tickers?window_days=%1", SampleAccounts::kAdministratorId, 400,
        200},
    {"/api/v1/admin/dashboard/users?limit=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/users?offset=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/prompt-gaps?days=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/dashboard/prompt-gaps?offset=%1", SampleAccounts::kAdministratorId, 400, 200},
    {"/api/v1/admin/orvexblog/jobs/%1/status", SampleAccounts::kAdministratorId, 404, 404},
};

QByteArray argumentRequest(const QByteArray &target, const QString &session)
{
    QByteArray bytes = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: "
        + SampleAccounts::kSessionCookie + '=' + session.toLatin1() + "\r\n";
    if (target.contains("/events"))
        bytes += "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    return bytes + "\r\n";
}

} // namespace

// What the routes do with numbers they read from the query or the path that are not whole
// numbers or lie outside what the route serves, sent over a socket as any client could.
class RouteArgumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SampleBackend> _backend;

    int statusOf(const QByteArray &target, const char *account)
    {
        RawConnection connection(_backend->origin().port());
        connection.send(argumentRequest(
            target, SampleAccounts::of(*_backend).openSession(QString::fromLatin1(account))));
        connection.waitForAnswers();
        const QList<int> statuses = connection.statuses();
        return statuses.isEmpty() ? 0 : statuses.first();
    }

private slots:
    // One server for every row: each row also checks that it still serves after the last.
    void initTestCase()
    {
        _backend = std::make_unique<SampleBackend>();
        installRoutes(*_backend);
        QVERIFY(_backend->start());
    }
    void cleanupTestCase() { _backend.reset(); }

    void badNumbersAreRefusedOrClamped_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<int>("status");
        const std::pair<const char *, bool> values[] {{"-1", false}, {"-5", false},
            {"99999999999999999999", false}, {"ten", true}, {"12abc", true}, {"", true}};
        for (const ArgumentRoute &route : kArgumentRoutes) {
            for (const auto &[value, badForm] : values) {
                // An empty path segment makes another path, not an argument of this route.
                const bool inPath = !QByteArray(route.target).contains("=%1");
                if (inPath && !*value)
                    continue;
                const int status = badForm ? route.badFormStatus : route.outOfRangeStatus;
                const QByteArray target
                    = QString::fromLatin1(route.target).arg(QString::fromLatin1(value)).toLatin1();
                QTest::addRow("%s", target.constData())
                    << target << QByteArray(route.account) << status;
            }
        }
    }

    void badNumbersAreRefusedOrClamped()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, account);
        QFETCH(int, status);
        QCOMPARE(statusOf(target, account), status);
        // Still serving.
        QCOMPARE(statusOf("/api/v1/market/status", SampleAccounts::kOrdinaryUserId), 200);
    }

    void eventsAfterTheLastOneAreNone()
    {
        // Beyond the last event is a valid place to resume from: nothing is left to send.
        QCOMPARE(statusOf("/api/v1/transcript-research/runs/run-fixed/events?after=9",
                     SampleAccounts::kOrdinaryUserId),
            101);
    }

    void pictureSizeIsCapped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("under the cap") << QByteArray("6000000") << 200;
        QTest::newRow("just over the cap") << QByteArray::number(8 * 1024 * 1024 + 1) << 400;
        QTest::newRow("a gigabyte") << QByteArray("1000000000") << 400;
        QTest::newRow("more than it can hold") << QByteArray("99999999999") << 400;
    }

    void pictureSizeIsCapped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        RawConnection connection(_backend->origin().port());
        connection.send("GET /media/images/x.png?bytes=" + bytes + " HTTP/1.1\r\n\r\n");
        QVERIFY(connection.waitForAnswers());
        QCOMPARE(connection.statuses().value(0), status);
        // All of a padded picture arrives; a refusal ends with its error code.
        const auto complete = [&] {
            return status == 200 ? connection.received().size() > bytes.toLongLong()
                                 : connection.received().endsWith(R"("code":"invalid_query"})");
        };
        QVERIFY(QTest::qWaitFor([&] { return connection.ended() || complete(); }, 5000));
        QVERIFY(complete());
    }
};

ORVEX_TEST_MAIN(RouteArgumentsTest)
#include "tst_route_arguments.moc"
