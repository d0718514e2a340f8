/*
 * Runs the sign-in client against a sample backend in its own process, over real HTTP on the
 * loopback interface. A coroutine plays the browser: the client hands it an address and it follows
 * the redirects to the last page while the sign-in waits. Three clients take turns over one fake
 * session host, so what the first saves the second restores, and after the sign-out the third
 * finds nothing.
 */
#include "app/core/api_failure.h"
#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "engine/engine.h"
#include "tests/support/await.h"
#include "tests/support/fake_session_host.h"
#include "tests/support/test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <qcoro/qcoronetworkreply.h>

using namespace orvex;
using orvex::test::await;

namespace {

// A browser that follows every redirect by hand, as far as the last page.
QCoro::Task<> browse(QString address, QStringList *visited)
{
    QNetworkAccessManager nam;
    QUrl url(address);
    // Stops after five pages, so a redirect loop can't hang the test; an empty URL ends it sooner.
    for (int hop = 0; hop < 5 && url.isValid(); ++hop) {
        QNetworkRequest request(url);
        // With automatic redirects the network manager would skip the pages in between, and they
        // would be missing from the visited list.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        co_await qCoro(reply.get()).waitForFinished();
        *visited << url.toString(QUrl::RemoveQuery);
        const QByteArray location = reply->rawHeader("Location");
        // A relative Location is resolved against the address just fetched.
        url = location.isEmpty() ? QUrl() : url.resolved(QUrl::fromEncoded(location));
    }
}

QCoro::Task<> settled(SharedResult<> result)
{
    co_await result;
}

} // namespace

class SignInSessionTest : public QObject {
    Q_OBJECT
private slots:
    void signInRestoreAndSignOutAgainstTheBackendProcess()
    {
        QProcess backend;
        // Port 0 lets the system choose a free port, so the real address is read from the last
        // word of the backend's first line.
        backend.start(QCoreApplication::applicationDirPath() + "/orvextolvin-sample-backend",
            {"--port", "0"});
        QVERIFY(backend.waitForReadyRead(10000));
        const QString banner = QString::fromUtf8(backend.readLine()).trimmed();
        const QString origin = banner.section(' ', -1);
        QVERIFY2(origin.startsWith("http://127.0.0.1:"), qPrintable(banner));

        engine::Engine engine;
        test::FakeSessionHost host(engine);
        QStringList visited;
        const auto previous = ExternalOpener::setLauncher(
            [&visited](QString address) { return browse(address, &visited); });
        // The launcher is shared by the whole process and holds a reference to visited, so it has
        // to be replaced before that list goes away. The guard is declared later and therefore
        // runs first.
        const auto restoreLauncher = qScopeGuard([&] { ExternalOpener::setLauncher(previous); });

        OrvexApi first(ApiOptions {origin, createSessionStore(engine)});
        const boost::json::object user = await(first.signInWithGoogle());
        QCOMPARE(user.at("email"), "ada@example.com");
        QCOMPARE(visited.size(), 3);
        QVERIFY(visited[1].endsWith("/auth-callback"));
        QCOMPARE(visited[2], origin + "/auth/desktop/signed-in");
        QVERIFY(host.records.contains(first.account()));

        // A new client with its own store: the session can only come from the host's records, not
        // from the first client's memory.
        OrvexApi second(ApiOptions {origin, createSessionStore(engine)});
        QVERIFY(await(second.restoreSession()));
        QCOMPARE(second.user()->at("id"), user.at("id"));
        QCOMPARE(second.cookieJar().values(), first.cookieJar().values());
        QVERIFY(second.canUsePanels());

        await(second.signOut());
        QVERIFY(!second.authenticated());
        QVERIFY(!host.records.contains(second.account()));
        // The server ended the session for every client that held it.
        QVERIFY_THROWS_EXCEPTION(SessionExpired, await(first.signedInUser()));
        QVERIFY(!first.authenticated());
        // Lets the first client's queued store work end before a third client looks for a session.
        await(settled(first.storeQueue()));
        QVERIFY(!await(OrvexApi(ApiOptions {origin, createSessionStore(engine)}).restoreSession()));

        backend.kill();
        backend.waitForFinished();
    }
};

ORVEX_TEST_MAIN(SignInSessionTest)
#include "tst_sign_in_session.moc"
