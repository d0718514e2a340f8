/*
 * Takes an OrvexApi client through Google sign-in, dev login and sign-out against a sample backend
 * on loopback. SignInFixture replaces the application's launcher, so the address the client would
 * open is recorded and, with browse set, fetched as a browser would. Otherwise a test plays the
 * browser itself with visit(), at the recorded address or at the loopback callback. Network
 * traffic runs on the real event loop, while polls and time-outs follow a ManualClock and come due
 * only when a test advances it.
 */
#include "app/core/api_failure.h"
#include "app/core/desktop_sign_in.h"
#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "app/core/pkce.h"
#include "app/core/session_store.h"
#include "engine/engine.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/fake_session_host.h"
#include "tests/support/test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

namespace {

// Status 0 means that no HTTP answer came, since a missing status attribute converts to 0.
struct Visit {
    int status = 0;
    QUrl location;
};

// One browser request without following redirects.
Visit visit(const QUrl &url)
{
    // A manager per call keeps cookies and connections from passing between visits.
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nam.get(request);
    // Waiting spins the event loop, which also lets a backend or callback listener in this thread
    // answer. After 5 seconds the abort ends the request.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        reply->abort();
    Visit seen {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")))};
    delete reply;
    return seen;
}

// The sample backend, a host that keeps session records, a client on a manual clock, and a
// browser stand-in that the client's opener drives.
struct SignInFixture {
    // Members are destroyed in reverse order: the client goes before the clock, the engine and the
    // backend it was built on.
    SampleBackend backend;
    engine::Engine engine;
    test::FakeSessionHost host {engine};
    ManualClock clock;
    std::unique_ptr<OrvexApi> api;
    QStringList opened;
    // What the browser does with the sign-in page: nothing, or follow it to the callback.
    bool browse = false;
    QList<Visit> visits;
    ExternalOpener::Launcher previous;

    explicit SignInFixture(bool withRoutes = true)
    {
        if (withRoutes)
            installRoutes(backend);
        backend.start();
        // The origin is read after start(), and the store is made on the engine that the fake host
        // serves, so tests can look for saved sessions in host.records.
        api = std::make_unique<OrvexApi>(
            ApiOptions {backend.origin().toString(), createSessionStore(engine), &clock});
        previous = ExternalOpener::setLauncher([this](QString address) -> QCoro::Task<> {
            opened << address;
            // Read at launch, not at construction, so a test can set it after building the
            // fixture. The first visit's Location is the second visit's address; the second
            // Location is recorded but not followed.
            if (browse) {
                // The sign-in page sends the browser to the loopback callback, which sends it on.
                visits << visit(QUrl(address));
                visits << visit(visits.last().location);
            }
            co_return;
        });
    }
    // The launcher captures this fixture, so it must not stay installed once the fixture is gone.
    ~SignInFixture() { ExternalOpener::setLauncher(previous); }

    // The loopback port the client announced for the sign-in the browser was sent to.
    quint16 callbackPort()
    {
        // The address carries the session_id under which the backend keeps the sign-in. Call this
        // after the launcher has run; an unknown sign-in gives port 0.
        const QUrlQuery query(QUrl(opened.value(0)));
        auto *signIn
            = SampleAccounts::of(backend).desktopSignIn(query.queryItemValue("session_id"));
        return signIn ? signIn->port : 0;
    }

    // Waits for the task and returns the ApiFailure's message. A task that succeeds gives "no
    // failure", so a comparison shows the difference; other exceptions pass on to the caller.
    QString failureOf(QCoro::Task<boost::json::object> task)
    {
        try {
            await(std::move(task));
        } catch (const ApiFailure &failure) {
            return failure.message();
        }
        return QStringLiteral("no failure");
    }
};

bool portOpen(quint16 port)
{
    // The blocking connect works even when the listener lives in this thread, since the system
    // completes the handshake before accept. The probe sends no request, so a waiting callback
    // listener stays waiting.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

} // namespace

class DesktopSignInTest : public QObject {
    Q_OBJECT
private slots:
    void pkcePair()
    {
        QCOMPARE(PkcePair::challengeFor(
                     "dBjftJeZ4CVP-mB92K27uhbUJU1p1r-wW1gFWFOEjXk"), // sha256sum | base64url
            "NPsYzawS-__wqk67X9gyb4dr3JBo3hnlEi5MNyD5jX0");
        const PkcePair pair = PkcePair::generate();
        // A SHA-256 digest has 256 bits, which at 6 bits a character take 43 characters of
        // base64url without padding.
        QCOMPARE(pair.verifier.size(), 43);
        QCOMPARE(pair.challenge.size(), 43);
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(pair.verifier).hasMatch());
        QVERIFY(pair.verifier != PkcePair::generate().verifier);
    }

    void errorCodes_data()
    {
        // Case and outer spaces do not matter: "  Email Not Verified " gives email_not_verified. A
        // reason outside the known ones becomes "failed", which keeps its text out of the page
        // address.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("code");
        QTest::newRow("state") << "invalid state parameter"
                               << "invalid_state";
        QTest::newRow("auth") << "Authentication failed"
                              << "auth_failed";
        QTest::newRow("email, mixed case, spaces") << "  Email Not Verified "
                                                   << "email_not_verified";
        QTest::newRow("session") << "session creation failed"
                                 << "session_failed";
        QTest::newRow("denied") << "ACCESS_DENIED"
                                << "access_denied";
        QTest::newRow("other") << "<b>hi</b>"
                               << "failed";
    }

    void errorCodes()
    {
        QFETCH(QString, reason);
        QFETCH(QString, code);
        QCOMPARE(desktopSignInErrorCode(reason), code);
        QCOMPARE(desktopSignedInUrl(QUrl("https://api.orvextolvin.com"), reason).toString(),
            "https://api.orvextolvin.com/auth/desktop/signed-in?error=" + code);
    }

    void signedInPageKeepsTheOriginsPort()
    {
        // The origin's trailing slash is not doubled in the path, and without a reason there is no
        // error query.
        QCOMPARE(desktopSignedInUrl(QUrl("http://127.0.0.1:8765/")).toString(),
            "http://127.0.0.1:8765/auth/desktop/signed-in");
        QCOMPARE(desktopSignedInUrl(QUrl("https://api.orvextolvin.com")).toString(),
            "https://api.orvextolvin.com/auth/desktop/signed-in");
    }

    void completeSignInThroughTheBrowser()
    {
        SignInFixture f;
        f.browse = true;
        // The clock stands still here, so the poll that falls due after 1,500 ms cannot finish the
        // sign-in; the callback's ticket does, with one exchange.
        const boost::json::object user = await(f.api->signInWithGoogle());
        QCOMPARE(user.at("id"), "u-1001");
        QCOMPARE(f.visits.size(), 2);
        QCOMPARE(f.visits[0].status, 302);
        QCOMPARE(f.visits[0].location.path(), "/auth-callback");
        QCOMPARE(f.visits[1].status, 302);
        QCOMPARE(
            f.visits[1].location, f.backend.origin().resolved(QUrl("/auth/desktop/signed-in")));
        QCOMPARE(f.backend.requestCount("/api/v1/auth/desktop/exchange"), 1);
        QVERIFY(f.api->authenticated() && f.api->hasSession() && f.api->ownsStoredSession());
        QVERIFY(f.host.records.value(f.api->account()).contains("orvex_session"));
        QVERIFY(!portOpen(f.visits[0].location.port()));
    }

    void pollCompletesFirst()
    {
        SignInFixture f;
        auto signIn = f.api->signInWithGoogle();
        QTRY_VERIFY(!f.opened.isEmpty());
        // The user approves in the browser, which never reaches the callback.
        QCOMPARE(visit(QUrl(f.opened.first())).status, 302);
        // The first poll is due at 1,500 ms: 1,499 send none, and the last one brings the poll
        // that completes the sign-in without an exchange.
        f.clock.advance(Millis(1499));
        QCOMPARE(f.backend.requestCount("/api/v1/auth/desktop/poll"), 0);
        f.clock.advance(Millis(1));
        const boost::json::object user = await(std::move(signIn));
        QCOMPARE(user.at("id"), "u-1001");
        QCOMPARE(f.backend.requestCount("/api/v1/auth/desktop/exchange"), 0);
        QVERIFY(f.api->hasSession());
    }

    void callbackTable_data()
    {
        // target is requested from the callback listener, status is its answer, signedInError the
        // code on the page it redirects to, and failure the message the sign-in ends with.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signedInError");
        QTest::addColumn<QString>("failure");

        const QString timedOut = "Google sign-in timed out. Please try again.";
        // The page gets the normalised code, while the failure keeps the reason as decoded, outer
        // spaces included.
        QTest::newRow("reason as sent")
            << "/auth-callback?error=%20Email%20Not%20Verified%20" << 302 << "email_not_verified"
            << " Email Not Verified ";
        // A browser's redirect writes the query as a form: "+" is a space, "%2B" a plus.
        QTest::newRow("plus for space")
            << "/auth-callback?error=Email+Not+Verified" << 302 << "email_not_verified"
            << "Email Not Verified";
        QTest::newRow("encoded plus") << "/auth-callback?error=a%2Bb" << 302 << "failed"
                                      << "a+b";
        // An error outweighs a ticket that comes with it.
        QTest::newRow("error and ticket")
            << "/auth-callback?error=nope&ticket=t1" << 302 << "failed"
            << "nope";
        QTest::newRow("markup stays text")
            << "/auth-callback?error=%3Cb%3Ex%3C/b%3E" << 302 << "failed"
            << "<b>x</b>";
        // The redirect carries no error although the backend refuses the ticket; only the sign-in
        // task reports that.
        QTest::newRow("unknown ticket") << "/auth-callback?ticket=forged" << 302 << ""
                                        << "The sign-in ticket is not valid.";
        // A request without an error or a ticket is answered 400 and does not end the sign-in,
        // which runs on to its time-out. Empty values count as absent.
        QTest::newRow("neither") << "/auth-callback" << 400 << "" << timedOut;
        QTest::newRow("empty members") << "/auth-callback?error=&ticket=" << 400 << "" << timedOut;
        QTest::newRow("other path") << "/favicon.ico?ticket=t1" << 404 << "" << timedOut;
    }

    void callbackTable()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, signedInError);
        QFETCH(QString, failure);

        SignInFixture f;
        auto signIn = f.api->signInWithGoogle();
        QTRY_VERIFY(!f.opened.isEmpty());
        const quint16 port = f.callbackPort();
        const Visit seen
            = visit(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target)));
        QCOMPARE(seen.status, status);
        if (status == 302) {
            QCOMPARE(seen.location.path(), "/auth/desktop/signed-in");
            QCOMPARE(QUrlQuery(seen.location).queryItemValue("error"), signedInError);
        } else {
            QVERIFY(portOpen(port)); // still waiting
            // failureOf() below blocks in its own event loop, so the clock is moved by a timer
            // that fires inside it. 300 seconds bring the time-out.
            QTimer::singleShot(0, [&] { f.clock.advance(Millis(300 * 1000)); });
        }
        QCOMPARE(f.failureOf(std::move(signIn)), failure);
        QVERIFY(!f.api->authenticated());
        // A failed sign-in leaves no cookie, no write to the session host and no open port.
        QVERIFY(f.api->cookieJar().isEmpty());
        QVERIFY(!f.host.calls.join(',').contains("write"));
        QVERIFY(!portOpen(port));
    }

    void unsafeSignInPagesAreNotOpened_data()
    {
        QTest::addColumn<QString>("authUrl");
        QTest::newRow("file") << "file:///etc/passwd";
        // An address that begins with dashes could be read as an option by a program it is passed
        // to.
        QTest::newRow("option") << "--new-window";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("no host") << "https:///x";
        QTest::newRow("missing") << "";
    }

    void unsafeSignInPagesAreNotOpened()
    {
        QFETCH(QString, authUrl);
        SignInFixture f(false);
        f.backend.route(SampleBackend::Method::Post, "/api/v1/auth/desktop/init",
            [authUrl](const HttpRequest &) {
                // The answer has a session_id, so the auth_url alone decides the outcome.
                return HttpResponse::json(
                    {{"auth_url", authUrl.toStdString()}, {"session_id", "s1"}});
            });
        QCOMPARE(
            f.failureOf(f.api->signInWithGoogle()), "Failed to initialize Google authentication.");
        QVERIFY(f.opened.isEmpty());
    }

    void devLogin()
    {
        SignInFixture f;
        const boost::json::object user = await(f.api->signIn());
        QCOMPARE(user.at("id"), "u-1001");
        QVERIFY(f.api->ownsStoredSession());
        QVERIFY(f.api->canUsePanels());

        // signIn() goes by the origin: the fixture's loopback client gets in, and this one is
        // refused.
        OrvexApi remote(ApiOptions {"https://api.orvextolvin.com"});
        QCOMPARE(f.failureOf(remote.signIn()),
            "Instant Dev Login is available only on a loopback Go server.");
        QVERIFY(!remote.authenticated());
    }

    void signOut()
    {
        SignInFixture f;
        await(f.api->signIn());
        // Copied now, because signing out empties the jar.
        const QString cookie = f.api->cookieJar().value("orvex_session").value();
        await(f.api->signOut());
        QVERIFY(!f.api->authenticated() && f.api->cookieJar().isEmpty());
        QVERIFY(!f.host.records.contains(f.api->account()));
        // The server ended that session too.
        boost::json::object exported = f.api->exportSession();
        // The export made after sign-out is given the old cookie again, so the new client presents
        // it and the server has to refuse it.
        exported["cookies"] = boost::json::array {
            boost::json::object {{"name", "orvex_session"}, {"value", cookie.toStdString()}}};
        auto former = OrvexApi::fromSession(exported);
        QVERIFY_THROWS_EXCEPTION(SessionExpired, await(former->signedInUser()));
    }

    void signOutWhileTheBackendIsDown()
    {
        SignInFixture f;
        await(f.api->signIn());
        f.backend.injectFault("/api/v1/csrf", Fault {Fault::Kind::Drop});
        f.backend.injectFault("/auth/logout", Fault {Fault::Kind::Drop});
        try {
            await(f.api->signOut());
            QFAIL("expected a failure");
        } catch (const ApiFailure &e) {
            QVERIFY(e.message().startsWith("Cannot reach the Go API at"));
        }
        // The failure is reported, yet the local cookies and the stored record are gone: signing
        // out on this machine does not depend on the server.
        QVERIFY(!f.api->authenticated() && f.api->cookieJar().isEmpty());
        QVERIFY(!f.host.records.contains(f.api->account()));
        QVERIFY(f.host.calls.contains("delete " + f.api->account()));
    }
};

ORVEX_TEST_MAIN(DesktopSignInTest)
#include "tst_desktop_sign_in.moc"
