/*
 * Checks the session and CSRF token rules of the sample accounts. The first test starts a backend
 * with its routes, opens sessions directly through SampleAccounts and then sends them as cookies
 * over raw connections, so the HTTP answers show what the accounts allow. The second never starts
 * the backend and asks the accounts object alone which tokens it still accepts. Both get the
 * accounts from their own backend, so nothing carries over between tests.
 */
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/sample_backend/raw_connection.h"
#include "tests/support/test_main.h"

using namespace orvex::sample;
using orvex::test::RawConnection;

namespace {

// The status of one request that carries `cookie` (and, when given, a CSRF token).
int statusOf(SampleBackend &backend, const QByteArray &method, const QByteArray &path,
    const QString &cookie, const QString &csrfToken = {})
{
    // The connection is local to the call, so the first status read from it belongs to this
    // request and not to an earlier one.
    RawConnection connection(backend.origin().port());
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nCookie: "
        + SampleAccounts::kSessionCookie + '=' + cookie.toLatin1() + "\r\n";
    // A GET leaves the token out and so has neither header. The POSTs of this test have no body,
    // which the zero length states.
    if (!csrfToken.isEmpty())
        request += "X-CSRFToken: " + csrfToken.toLatin1() + "\r\nContent-Length: 0\r\n";
    connection.send(request + "\r\n");
    // 0 is not an HTTP status, so a request that gets no answer fails the caller's comparison.
    return connection.waitForAnswers() && !connection.statuses().isEmpty()
        ? connection.statuses().first()
        : 0;
}

} // namespace

class SampleAccountsTest : public QObject {
    Q_OBJECT
private slots:
    void disablingAUserEndsTheirSessions()
    {
        SampleBackend backend;
        installRoutes(backend);
        QVERIFY(backend.start() != 0);
        SampleAccounts &accounts = SampleAccounts::of(backend);
        const QString user = QString::fromLatin1(SampleAccounts::kOrdinaryUserId);
        const QString firstSession = accounts.openSession(user);
        const QString secondSession = accounts.openSession(user);
        const QString admin
            = accounts.openSession(QString::fromLatin1(SampleAccounts::kAdministratorId));
        const QString token = accounts.issueCsrfToken();
        // The session has to work before the disabling, or the 401 answers below would prove
        // nothing.
        QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", firstSession), 200);

        QCOMPARE(statusOf(backend, "POST", "/api/v1/admin/reauth", admin, token), 200);
        // The id in the path must be the one kOrdinaryUserId holds, since the sessions checked
        // below belong to that user. The same token goes with all three POSTs: accepting it does
        // not use it up.
        QCOMPARE(
            statusOf(backend, "POST", "/api/v1/admin/users/u-1001/disable", admin, token), 200);
        for (const QString &session : {firstSession, secondSession}) {
            QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", session), 401);
            QCOMPARE(statusOf(backend, "GET", "/api/v1/favorites", session), 401);
        }
        // A session opened while the user is disabled is not honoured either.
        QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", accounts.openSession(user)), 401);
        // Disabling touches the named user only; the administrator's own session goes on.
        QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", admin), 200);

        QCOMPARE(statusOf(backend, "POST", "/api/v1/admin/users/u-1001/enable", admin, token), 200);
        // Enabling does not revive a session that the disabling ended. The user needs a new one,
        // which the next line opens.
        QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", firstSession), 401);
        QCOMPARE(statusOf(backend, "GET", "/api/v1/auth/me", accounts.openSession(user)), 200);
    }

    void csrfTokensInUseStayValidWhileUnusedOnesLapse()
    {
        SampleBackend backend;
        SampleAccounts &accounts = SampleAccounts::of(backend);
        const QByteArray used = accounts.issueCsrfToken().toLatin1();
        const QByteArray unused = accounts.issueCsrfToken().toLatin1();
        // Each round issues half as many tokens as are kept, and the check after it counts as a
        // use of the first token. Were the limit 100, four rounds would issue 200: the used token
        // never has more than 50 newer ones since its last use, while the unused one falls behind
        // all 200 and lapses.
        for (int round = 0; round < 4; ++round) {
            for (qsizetype i = 0; i < SampleAccounts::kCsrfTokensKept / 2; ++i)
                accounts.issueCsrfToken();
            QVERIFY(accounts.acceptsCsrfToken(used));
        }
        QVERIFY(!accounts.acceptsCsrfToken(unused));
        QVERIFY(!accounts.acceptsCsrfToken({}));
    }
};

ORVEX_TEST_MAIN(SampleAccountsTest)
#include "tst_sample_accounts.moc"
