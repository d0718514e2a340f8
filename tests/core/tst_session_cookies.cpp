/*
 * Follows session cookies from a Set-Cookie header through the client's jar into the stored
 * record, and back out when a client starts again. The table tests run the parser and the jar
 * alone. The others connect a client to a local sample backend, let extra routes answer with
 * chosen cookies, then compare the jar, the record and the host's call log. A restart is played by
 * building a second client on the same engine and host, so the cookies it gets come from the
 * record. Store work is queued, which is why tests settle the queue after requests whose cookies
 * may have to reach the record.
 */
#include "app/core/api_failure.h"
#include "app/core/cookie_jar.h"
#include "app/core/orvex_api.h"
#include "app/core/session_guard.h"
#include "app/core/session_store.h"
#include "app/core/set_cookie.h"
#include "engine/engine.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/cookie_flood.h"
#include "tests/support/fake_session_host.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

namespace {

// Parsing gets this fixed time instead of the real one, so the Expires rows cannot age: 1 Jan 1970
// is past, and midnight on 3 Jan 2024 is nine hours ahead.
const QDateTime kNow(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC);

// The sample backend, a test engine whose host keeps the session records, and a client.
struct CookieFixture {
    // The order matters: members are destroyed in reverse, so the client goes first, while the
    // clock it points to, the host, the engine and the backend still exist.
    SampleBackend backend;
    engine::Engine engine;
    test::FakeSessionHost host {engine};
    ManualClock clock;
    std::unique_ptr<OrvexApi> api;

    // The client comes last because it takes its origin from the backend, which by then has its
    // routes and is running.
    CookieFixture()
    {
        installRoutes(backend);
        backend.start();
        api = client();
    }

    // Each call makes a separate client with a store object of its own, but over the same engine,
    // backend and clock. A second call therefore acts as a restart that finds the records the
    // first client left.
    std::unique_ptr<OrvexApi> client()
    {
        return std::make_unique<OrvexApi>(
            ApiOptions {backend.origin().toString(), createSessionStore(engine), &clock});
    }

    QString account() const { return api->account(); }
    // A missing record reads as an empty string here, so tests for a deletion ask the host's
    // records whether they contain the account.
    QString storedRecord() const { return host.records.value(account()); }
    void store(const QString &record) { host.records.insert(account(), record); }
    int writes() const { return int(host.calls.filter("write ").size()); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class SessionCookiesTest : public QObject {
    Q_OBJECT
private slots:
    void setCookieTable_data()
    {
        // jarAfter is the complete Cookie header the jar would send, so it checks order as well as
        // content. changed is what applying the cookie reports, with false also standing for a
        // header the parser turned down.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("jarAfter");
        QTest::addColumn<bool>("changed");

        // The jar holds "s=old; t=1" before each row.
        QTest::newRow("new cookie")
            << QByteArray("u=2; Path=/; HttpOnly") << "s=old; t=1; u=2" << true;
        // A replaced value keeps its place in the header: s stays ahead of t.
        QTest::newRow("new value") << QByteArray("s=new; Max-Age=60") << "s=new; t=1" << true;
        QTest::newRow("same value") << QByteArray("s=old; Secure") << "s=old; t=1" << false;
        // Quotes are part of the value and go back as they came.
        QTest::newRow("quoted value") << QByteArray("s=\"q\"") << "s=\"q\"; t=1" << true;
        // An empty value takes the cookie out of the jar, as an expiry in the past does, instead
        // of leaving "s=" to be sent.
        QTest::newRow("empty value") << QByteArray("s=; Path=/") << "t=1" << true;
        QTest::newRow("max-age 0") << QByteArray("s=x; Max-Age=0") << "t=1" << true;
        QTest::newRow("negative max-age") << QByteArray("s=x; Max-Age=-1") << "t=1" << true;
        QTest::newRow("expired") << QByteArray("s=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT")
                                 << "t=1" << true;
        QTest::newRow("expires later")
            << QByteArray("s=x; Expires=Wed, 03 Jan 2024 00:00:00 GMT") << "s=x; t=1" << true;
        // Max-Age wins although the past Expires comes after it; the overflow row further down has
        // the two in the opposite order.
        QTest::newRow("max-age wins over expires")
            << QByteArray("s=x; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT") << "s=x; t=1"
            << true;
        // Removing what is not there counts as no change.
        QTest::newRow("removing an absent cookie")
            << QByteArray("v=; Max-Age=0") << "s=old; t=1" << false;
        QTest::newRow("no name") << QByteArray("=x") << "s=old; t=1" << false;

        // What could not go back in a Cookie header is refused when it is set.
        const QByteArray nul(1, '\0');
        // Quotes are accepted only as a pair around the whole value, so a"b and "ab fail where "q"
        // passed. The NUL is joined in as a byte array because a plain literal would end at it.
        // Percent-encoding turns control bytes into printable row names.
        for (const QByteArray &refused : {QByteArray("s=\"a b\""), QByteArray("s=a b"),
                 QByteArray("s=a,b"), QByteArray("s=a\\b"), QByteArray("s=a\"b"),
                 QByteArray("s=\"ab"), QByteArray("s=caf\xc3\xa9"), QByteArray("s=a\rb"),
                 "s=a" + nul + "b", QByteArray("a b=1"), QByteArray("(s)=1"), QByteArray("s\r=1")})
            QTest::newRow(refused.toPercentEncoding().constData())
                << refused << "s=old; t=1" << false;

        // Max-Age is delta-seconds or nothing; a date that does not parse is ignored.
        QTest::newRow("max-age with plus") << QByteArray("s=x; Max-Age=+0") << "s=x; t=1" << true;
        // Reading the leading 0 would remove s. It stays as s=x because the whole attribute is
        // skipped.
        QTest::newRow("max-age with letters")
            << QByteArray("s=x; Max-Age=0s") << "s=x; t=1" << true;
        // This number is beyond 64 bits. If it were dropped as invalid, the 1970 date would decide
        // and remove s; clamped, it still counts as a lifetime and overrides the date.
        QTest::newRow("overflowing max-age clamps") << QByteArray(
            "s=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=99999999999999999999")
                                                    << "s=x; t=1" << true;
        // The overflow keeps its sign, so this is still a removal; ignoring the attribute would
        // have left s=x.
        QTest::newRow("overflowing negative max-age")
            << QByteArray("s=x; Max-Age=-99999999999999999999") << "t=1" << true;
        QTest::newRow("later max-age wins")
            << QByteArray("s=x; Max-Age=0; Max-Age=60") << "s=x; t=1" << true;
        // The unreadable second date does not cancel the first, so the 1970 date still removes s.
        QTest::newRow("later invalid expires")
            << QByteArray("s=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Expires=soon") << "t=1"
            << true;
        QTest::newRow("tab around value") << QByteArray("s=\tx\t") << "s=x; t=1" << true;

        // Name and value together may take 4096 bytes, as in browsers; a longer cookie is
        // refused and the one held stays.
        const QByteArray longest(4095, 'x');
        // One byte of name and 4095 of value make exactly 4096; the equals sign is not counted.
        // One more x in the next row makes 4097, which is refused.
        QTest::newRow("cookie of 4096 bytes")
            << "u=" + longest << "s=old; t=1; u=" + QString::fromLatin1(longest) << true;
        QTest::newRow("cookie past 4096 bytes") << "u=" + longest + 'x' << "s=old; t=1" << false;
        QTest::newRow("new value past 4096 bytes") << "s=" + longest + 'x' << "s=old; t=1" << false;
    }

    void setCookieTable()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, jarAfter);
        QFETCH(bool, changed);
        CookieJar jar;
        // s goes in before t, and the header lists cookies in that order.
        jar.set("s", "old");
        jar.set("t", "1");
        const auto cookie = SetCookie::parse(header, kNow);
        // A refused header gives no cookie to apply, which counts as unchanged; the jar is
        // compared afterwards to show that it was left alone.
        QCOMPARE(cookie ? jar.apply(*cookie) : false, changed);
        QCOMPARE(QString::fromUtf8(jar.header()), jarAfter);
    }

    // Unlike a replacement, a removal gives up the cookie's place: a starts first, is removed, and
    // returns behind b as "b=2; a=3".
    void removedAndSetAgainMovesToTheEnd()
    {
        CookieJar jar;
        jar.set("a", "1");
        jar.set("b", "2");
        jar.apply(*SetCookie::parse("a=; Max-Age=0", kNow));
        jar.apply(*SetCookie::parse("a=3", kNow));
        QCOMPARE(jar.header(), QByteArray("b=2; a=3"));
        QVERIFY(isValidCookie("orvex_session", "abc-_.~"));
        QVERIFY(isValidCookie("n", "\"quoted\""));
        QVERIFY(!isValidCookie("bad name", "v"));
        QVERIFY(!isValidCookie("n", "semi;colon"));
        // Setting a cookie directly applies the same validity rule as parsing one: the line break
        // is refused and the header stays as it was.
        QVERIFY(!jar.set("n", "a\nb"));
        QCOMPARE(jar.header(), QByteArray("b=2; a=3"));
    }

    // A cookie no header could carry is refused when set, so it neither signs the user out at
    // the next start nor reaches a request.
    void badCookiesNeitherSignOutNorReachAHeader()
    {
        CookieFixture f;
        await(f.api->signIn());
        f.backend.route(
            SampleBackend::Method::Get, "/api/v1/test/cookies", [](const HttpRequest &) {
                HttpResponse response = HttpResponse::json({{"ok", true}});
                // Only the last of the four is valid. Sending them in one answer also shows that a
                // refused cookie does not stop those after it from being taken.
                for (const QByteArray &cookie :
                    {QByteArray("prefs=\"a b\""), QByteArray("ctl=a\rb"),
                        QByteArray("nul=a") + '\0' + "b", QByteArray("kept=\"q\"")})
                    response.headers.append(qMakePair(QByteArray("Set-Cookie"), cookie));
                return response;
            });
        // Keeps the headers of the last request it answered, so the test can see what the
        // restarted client really sent.
        test::ScriptedRoute echo;
        echo.answer(200, R"({"ok":true})");
        echo.install(f.backend, "/api/v1/test/echo");
        await(f.api->request("GET", "/api/v1/test/cookies"));
        // The second client reads the record, so the write caused by kept has to finish first.
        await(test::settled(f.api->storeQueue()));
        const QString session = f.api->cookieJar().value("orvex_session").value();

        std::unique_ptr<OrvexApi> restarted = f.client();
        QVERIFY(await(restarted->restoreSession()));
        await(restarted->request("GET", "/api/v1/test/echo"));
        // The whole header is compared, so prefs, ctl and nul must be absent, and the quotes of
        // kept must have survived being stored and read again.
        QCOMPARE(
            echo.lastHeaders.value("cookie"), "orvex_session=" + session.toUtf8() + "; kept=\"q\"");
    }

    // Cookies a server set after sign-in are not the session's when the session is restored:
    // a jar filled by a flood before a restart still takes new cookies and keeps the session.
    void aRestoredSessionStillGivesWayToNewCookies()
    {
        CookieFixture f;
        await(f.api->signIn());
        // Two answers of 90 new cookies fill the jar (the HTTP library takes at most 100 headers).
        test::routeCookieFlood(f.backend, "/api/v1/test/flood", CookieJar::kMaxCookies / 2, 4);
        const auto flood = [](OrvexApi &api, const QString &prefix) {
            // The halves give the cookies different names, so the second answer adds 90 cookies
            // instead of overwriting the first 90.
            for (const QString half : {"x", "y"}) {
                RequestOptions options;
                options.query = {{"prefix", prefix + half}};
                await(api.request("GET", "/api/v1/test/flood", options));
            }
        };
        flood(*f.api, "a");
        await(test::settled(f.api->storeQueue()));
        const QString session = f.api->cookieJar().value("orvex_session").value();

        std::unique_ptr<OrvexApi> restarted = f.client();
        QVERIFY(await(restarted->restoreSession()));
        flood(*restarted, "b");
        const CookieJar &jar = restarted->cookieJar();
        // The jar holds 180, twice the 90 of one answer. The session cookie takes one place,
        // leaving 179 for the 180 cookies of the second flood. The newest 179 therefore run from
        // bx1 to by89, and even ay89, the last of the first flood, has been pushed out.
        QCOMPARE(jar.size(), CookieJar::kMaxCookies);
        QCOMPARE(jar.value("orvex_session"), session);
        QVERIFY(!jar.value("ay89").has_value());
        QVERIFY(jar.value("bx1").has_value());
        QVERIFY(jar.value("by89").has_value());
    }

    void onlyChangesArePersisted()
    {
        CookieFixture f;
        await(f.api->signIn());
        QVERIFY(f.api->ownsStoredSession());
        QVERIFY(f.storedRecord().contains("orvex_session"));
        // Signing in writes the record itself, so later writes are counted from here.
        const int afterSignIn = f.writes();

        // Sends the query item c back as a Set-Cookie header, so each call below can choose its
        // cookie.
        f.backend.route(
            SampleBackend::Method::Get, "/api/v1/test/cookie", [](const HttpRequest &request) {
                HttpResponse response = HttpResponse::json({{"ok", true}});
                response.headers.append(qMakePair(QByteArray("Set-Cookie"),
                    QByteArray(request.query().queryItemValue("c").toUtf8())));
                return response;
            });
        const auto answerSetting = [&](const QString &cookie) {
            RequestOptions options;
            options.query = {{"c", cookie}};
            await(f.api->request("GET", "/api/v1/test/cookie", options));
            // Without this wait, the count below could match merely because a write was still
            // queued.
            await(test::settled(f.api->storeQueue()));
        };
        // Neither answer alters the jar: the first removes a cookie it does not hold, the second
        // repeats the session value it already has. The write count must stay put.
        answerSetting("absent=; Max-Age=0");
        answerSetting("orvex_session=" + f.api->cookieJar().value("orvex_session").value());
        QCOMPARE(f.writes(), afterSignIn);
        // A real change through the same route does reach the record, which shows that the
        // unchanged count above was not due to a route that never sets cookies.
        answerSetting("theme=dark");
        QVERIFY(f.storedRecord().contains("theme"));
    }

    void guardGoesStaleWhenTheAccountChanges()
    {
        CookieFixture f;
        await(f.api->signIn());
        auto guard = f.api->captureSessionGuard();
        QVERIFY(guard->current());

        // A cookie rotated by the guarded call's own answer is accepted; a later one is not.
        f.backend.route(SampleBackend::Method::Get, "/api/v1/test/rotate", [](const HttpRequest &) {
            HttpResponse response = HttpResponse::json({{"ok", true}});
            response.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("extra=1")));
            return response;
        });
        RequestOptions guarded;
        // Passing the guard with the request ties it to that call, so the cookie in the answer
        // moves the guard along. The call to rotate2 carries no guard, so its change of the same
        // cookie makes the guard stale, though the account is still the same.
        guarded.compassGuard = guard;
        guarded.sessionCurrent = [guard] { return guard->current(); };
        await(f.api->request("GET", "/api/v1/test/rotate", guarded));
        QVERIFY(guard->current());
        f.backend.route(
            SampleBackend::Method::Get, "/api/v1/test/rotate2", [](const HttpRequest &) {
                HttpResponse response = HttpResponse::json({{"ok", true}});
                response.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("extra=2")));
                return response;
            });
        await(f.api->request("GET", "/api/v1/test/rotate2"));
        QVERIFY(!guard->current());

        // The same user signing in again is a new account view.
        guard = f.api->captureSessionGuard();
        await(f.api->signIn());
        QVERIFY(!guard->current());
        // QFAIL is reached only if ensureCurrent returns normally. A stale guard must throw a
        // failure with status 401, so callers can treat it like a lost session.
        try {
            guard->ensureCurrent();
            QFAIL("expected a failure");
        } catch (const ApiFailure &e) {
            QCOMPARE(e.message(), "Research account changed. Reopen the session.");
            QCOMPARE(e.status(), 401);
        }
    }

    void restore_data()
    {
        // backend is "up", "rotates" (the next session check changes the cookie) or "down" (the
        // check is dropped). outcome is what the restore comes to, and storedAfter tells whether
        // the record is untouched, removed or rewritten.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("storedAfter");

        // %1 is the client's account, %2 a live session cookie of the sample backend.
        const QString valid
            = R"({"origin":"%1","cookies":[{"name":"orvex_session","value":"%2"}]})";
        QTest::newRow("valid") << valid << "up"
                               << "restored"
                               << "same";
        QTest::newRow("rotated cookie") << valid << "rotates"
                                        << "restored"
                                        << "rotated";
        // The cookie is live, but the record names another origin, so it must not be used for this
        // backend.
        QTest::newRow("other origin")
            << R"({"origin":"http://127.0.0.1:1","cookies":[{"name":"orvex_session","value":"%2"}]})"
            << "up"
            << "signed out"
            << "deleted";
        // A bad cookie (as earlier builds stored some) is skipped; the session stays.
        QTest::newRow("bad cookies beside the session")
            << R"({"origin":"%1","cookies":[{"name":"x","value":""},{"name":"orvex_session","value":"%2"},{"name":"prefs","value":"a b"},7]})"
            << "up"
            << "restored"
            << "same";
        // The second entry has the live value but no name, so nothing usable remains and the
        // record goes.
        QTest::newRow("only bad cookies")
            << R"({"origin":"%1","cookies":[{"name":"prefs","value":"a b"},{"name":"","value":"%2"}]})"
            << "up"
            << "signed out"
            << "deleted";
        QTest::newRow("no cookies") << R"({"origin":"%1","cookies":[]})"
                                    << "up"
                                    << "signed out"
                                    << "deleted";
        // Text that cannot be parsed is left in place, unlike a readable record without a usable
        // session, which is deleted.
        QTest::newRow("not JSON") << "%1 %2"
                                  << "up"
                                  << "signed out"
                                  << "same";
        // The record is well formed, but the backend knows no session called "gone". Its refusal
        // ends the session and deletes the record.
        QTest::newRow("ended session")
            << R"({"origin":"%1","cookies":[{"name":"orvex_session","value":"gone"}]})"
            << "up"
            << "signed out"
            << "deleted";
        // An unreachable backend does not prove that the session ended, so the record is kept for
        // another try.
        QTest::newRow("backend down") << valid << "down"
                                      << "failure"
                                      << "same";
    }

    void restore()
    {
        QFETCH(QString, record);
        QFETCH(QString, backend);
        QFETCH(QString, outcome);
        QFETCH(QString, storedAfter);

        CookieFixture f;
        SampleAccounts &accounts = SampleAccounts::of(f.backend);
        // Opens the session directly at the backend, so the client under test starts with an empty
        // jar and only the record to go by.
        const QString cookie = accounts.openSession(SampleAccounts::kOrdinaryUserId);
        // replace changes its string in place, hence the copy. It also leaves rows without one of
        // the markers alone, such as "no cookies", which has no %2.
        const auto fill = [&](const QString &value) {
            return QString(record).replace("%1", f.account()).replace("%2", value);
        };
        const QString stored = fill(cookie);
        f.store(stored);
        if (backend == "rotates")
            accounts.rotateOnNextCheck();
        if (backend == "down")
            f.backend.injectFault("/api/v1/auth/me", Fault {Fault::Kind::Drop});
        // Taken before the restore so that the check below can show it going stale.
        auto guard = f.api->captureSessionGuard();

        QString reached;
        try {
            reached = await(f.api->restoreSession()) ? "restored" : "signed out";
        } catch (const ApiFailure &e) {
            reached = "failure";
            QVERIFY(e.message().startsWith("Cannot reach the Go API at"));
        }
        await(test::settled(f.api->storeQueue()));
        QCOMPARE(reached, outcome);
        QCOMPARE(f.api->authenticated(), outcome == "restored");
        QCOMPARE(f.api->ownsStoredSession(), outcome == "restored");
        // A restored account is a new account view.
        if (outcome == "restored")
            QVERIFY(!guard->current());
        // The comparison is exact, so a restore that changes no cookie must not rewrite the
        // record, even to tidy out the bad entries beside the session.
        if (storedAfter == "same")
            QCOMPARE(f.storedRecord(), stored);
        else if (storedAfter == "deleted")
            QVERIFY(!f.host.records.contains(f.account()));
        else // rewritten, with the restored cookie marked as the session's
            QCOMPARE(f.storedRecord(),
                QString(
                    R"({"origin":"%1","cookies":[{"name":"orvex_session","value":"%2","session":true}]})")
                    .arg(f.account(), f.api->cookieJar().value("orvex_session").value()));

        // The failed restore leaves no cookies in the jar. Once the fault is cleared, the same
        // client can try again from the kept record and ends up with the user, unread count and
        // flags loaded.
        if (backend == "down") {
            QVERIFY(f.api->cookieJar().isEmpty());
            f.backend.clearFaults();
            QVERIFY(await(f.api->restoreSession()));
            QCOMPARE(f.api->user()->at("id"), "u-1001");
            QCOMPARE(f.api->unreadNewsCount(), 3);
            QVERIFY(f.api->flag("feature_panels"));
        }
    }

    void aReadAheadServesTheRestoreUnlessTheStoreChangesMeanwhile()
    {
        CookieFixture f;
        const QString cookie
            = SampleAccounts::of(f.backend).openSession(SampleAccounts::kOrdinaryUserId);
        const QString record
            = QString(R"({"origin":"%1","cookies":[{"name":"orvex_session","value":"%2"}]})")
                  .arg(f.account(), cookie);
        const auto reads = [&f] { return int(f.host.calls.filter("read ").size()); };

        // The record goes after it was read ahead: the restore still has it.
        f.store(record);
        std::unique_ptr<OrvexApi> ahead = f.client();
        ahead->readStoredSessionAhead();
        // The read has to reach the host before the records are cleared, or it would find nothing
        // to keep.
        QTRY_COMPARE(reads(), 1);
        // Clearing the host directly goes past the client, so its read-ahead result stays valid.
        // The restore succeeds from it and the count stays at 1.
        f.host.records.clear();
        QVERIFY(await(ahead->restoreSession()));
        QCOMPARE(reads(), 1);

        // A removal queued after the read ahead: the restore reads again and finds nothing.
        f.store(record);
        std::unique_ptr<OrvexApi> forgotten = f.client();
        forgotten->readStoredSessionAhead();
        QTRY_COMPARE(reads(), 2);
        // This removal goes through the client's own store, so the result read ahead no longer
        // counts. The restore makes a third read and reports no session.
        forgotten->forgetSession();
        QVERIFY(!await(forgotten->restoreSession()));
        QCOMPARE(reads(), 3);
    }

    void storeFailuresReadAsNothingStored()
    {
        CookieFixture f;
        f.store("anything");
        f.host.failing = true;
        QVERIFY(!await(f.api->restoreSession()));
        await(f.api->signIn()); // a failing write is ignored
        QVERIFY(f.api->authenticated());
        // These options carry no store at all; a restore then reports no session instead of
        // throwing.
        OrvexApi noStore(ApiOptions {f.backend.origin().toString()});
        QVERIFY(!await(noStore.restoreSession()));
    }

    void lateAnswersOfAFormerAccountLeaveTheNewOneAlone()
    {
        CookieFixture f;
        await(f.api->signIn());
        const QString firstCookie = f.api->cookieJar().value("orvex_session").value();
        // The answer could do damage twice over: its 401 could sign the client out, and its
        // Set-Cookie could remove the new session cookie.
        f.backend.route(SampleBackend::Method::Get, "/api/v1/test/late", [](const HttpRequest &) {
            HttpResponse response
                = HttpResponse::error(401, "Sign in to continue.", "unauthenticated");
            response.headers.append(
                qMakePair(QByteArray("Set-Cookie"), QByteArray("orvex_session=; Max-Age=0")));
            return response;
        });
        f.backend.injectFault("/api/v1/test/late", Fault {Fault::Kind::Delay, 200});
        // The client is a parameter rather than a capture because a coroutine keeps its parameters
        // in its frame, while captures live in the lambda object. The expected SessionExpired is
        // caught here so that awaiting the task does not throw.
        auto late = [](OrvexApi &api) -> QCoro::Task<> {
            try {
                co_await api.request("GET", "/api/v1/test/late");
            } catch (const SessionExpired &) {
            }
        };
        // A QCoro task starts running when called, so the request is on its way before the next
        // sign-in begins; the delay keeps its answer back.
        auto running = late(*f.api);
        await(f.api->signIn()); // another sign-in while the old call is out
        // Taken after the second sign-in and before the late answer, as the state that answer must
        // not alter.
        const QString record = f.storedRecord();
        await(std::move(running));
        QVERIFY(f.api->authenticated());
        QVERIFY(f.api->cookieJar().value("orvex_session").has_value());
        QVERIFY(f.api->cookieJar().value("orvex_session") != firstCookie);
        await(test::settled(f.api->storeQueue()));
        QCOMPARE(f.storedRecord(), record);
        // Comparing records alone would miss a deletion followed by a rewrite, so the call log is
        // checked too.
        QVERIFY(!f.host.calls.contains("delete " + f.account()));
    }
};

// The test class is declared in a source file, so the moc output has to be included here, after
// the class, for its Q_OBJECT code to be built.
ORVEX_TEST_MAIN(SessionCookiesTest)
#include "tst_session_cookies.moc"
