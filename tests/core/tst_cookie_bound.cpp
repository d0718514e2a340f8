#include "app/core/cookie_jar.h"
#include "app/core/orvex_api.h"
#include "app/core/set_cookie.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/cookie_flood.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

class CookieBoundTest : public QObject {
    Q_OBJECT
private slots:
    // A server that keeps setting new cookies fills the jar only to a Cookie header that servers
    // take (8 KiB): the oldest go first, the session's never, and the user stays signed in
    // against a server with the usual header limit (16 KiB here).
    void aFloodOfCookiesLeavesABoundedJar()
    {
        test::EndpointFixture f(test::SignIn::SignedOut);
        await(f.api->signIn());
        QCOMPARE(f.api->cookieJar().size(), 1);
        const QString session = f.api->cookieJar().value("orvex_session").value();
        test::routeCookieFlood(f.backend, "/api/v1/test/flood", 90, 1000);
        test::ScriptedRoute echo;
        echo.answer(200, R"({"ok":true})");
        echo.install(f.backend, "/api/v1/test/echo");

        for (int round = 0; round < 20; ++round) {
            RequestOptions options;
            options.query = {{"prefix", QStringLiteral("f%1_").arg(round)}};
            await(f.api->request("GET", "/api/v1/test/flood", options));
        }
        const CookieJar &jar = f.api->cookieJar();
        QCOMPARE(jar.value("orvex_session"), session);
        QVERIFY(jar.header().size() <= CookieJar::kMaxHeaderBytes);
        // 1,800 arrived; the newest that fit stay, each "; " and 1,000 bytes long.
        const qsizetype sessionBytes = QStringLiteral("orvex_session=").size() + session.size();
        const int kept = int((CookieJar::kMaxHeaderBytes - sessionBytes) / 1002);
        QCOMPARE(jar.size(), 1 + kept);
        const QString oldestKept = QStringLiteral("f19_%1").arg(90 - kept);
        QVERIFY(!jar.value(QStringLiteral("f19_%1").arg(89 - kept)).has_value());
        QVERIFY(jar.value(oldestKept).has_value());

        await(f.api->request("GET", "/api/v1/test/echo"));
        QVERIFY(echo.lastHeaders.value("cookie").startsWith(
            "orvex_session=" + session.toUtf8() + "; " + oldestKept.toUtf8() + "="));
        QCOMPARE(await(f.api->request("GET", "/api/v1/auth/me")).at("id"), "u-1001");
    }

    // A cookie that cannot fit beside the session's is refused and pushes nothing out; one that
    // can pushes out the oldest others; a new value of a session cookie always stays.
    void cookiesThatCannotFitAreRefused()
    {
        const QDateTime now = test::EndpointFixture::defaultStart();
        CookieJar jar;
        const auto set = [&](const char *name, int bytes) {
            return jar.apply(
                *SetCookie::parse(QByteArray(name) + '=' + QByteArray(bytes, 'v'), now));
        };
        QVERIFY(set("s", 4000));
        QVERIFY(set("t", 3000));
        jar.holdAsSession();
        QVERIFY(set("a", 1000));
        QVERIFY(set("b", 1000));
        QVERIFY(!jar.value("a").has_value());
        QVERIFY(!set("c", 1500));
        QVERIFY(jar.value("b").has_value());
        QVERIFY(set("t", 3500));
        QVERIFY(!jar.value("b").has_value());
        QCOMPARE(jar.size(), 2);
        QCOMPARE(jar.value("t")->size(), 3500);
    }

    // A saved list gives back the session's cookies as the session's, however long it is: a
    // list saved before the marks were written is all the session's, the first ones kept; in a
    // marked one only the marked are, so new cookies push the others out.
    void aSavedListKeepsTheSessionsCookies_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("pushedOut");
        QTest::addColumn<bool>("newcomerKept");
        QTest::newRow("unmarked, all the session's") << false << QString() << false;
        QTest::newRow("marked, s0 alone the session's") << true << QString("s1") << true;
    }
    void aSavedListKeepsTheSessionsCookies()
    {
        QFETCH(bool, marked);
        QFETCH(QString, pushedOut);
        QFETCH(bool, newcomerKept);
        boost::json::array saved;
        for (int i = 0; i < CookieJar::kMaxCookies + 20; ++i) {
            boost::json::object cookie {
                {"name", QStringLiteral("s%1").arg(i).toStdString()}, {"value", "1"}};
            if (marked && i == 0)
                cookie["session"] = true;
            saved.push_back(std::move(cookie));
        }
        CookieJar jar = CookieJar::fromList(saved);
        QCOMPARE(jar.size(), CookieJar::kMaxCookies);
        QCOMPARE(jar.cookies().first(), CookieJar::Cookie("s0", "1"));
        const auto withMarks = CookieJar::SessionMarks::marked;
        QCOMPARE(
            CookieJar::fromList(jar.toList(withMarks)).toList(withMarks), jar.toList(withMarks));

        const QDateTime now = test::EndpointFixture::defaultStart();
        QVERIFY(jar.apply(*SetCookie::parse("s0=2", now)));
        QCOMPARE(jar.apply(*SetCookie::parse("extra=1", now)), newcomerKept);
        QCOMPARE(jar.size(), CookieJar::kMaxCookies);
        QCOMPARE(jar.value("s0"), "2");
        QCOMPARE(jar.value("extra").has_value(), newcomerKept);
        if (!pushedOut.isEmpty())
            QVERIFY(!jar.value(pushedOut).has_value());
    }
};

ORVEX_TEST_MAIN(CookieBoundTest)
#include "tst_cookie_bound.moc"
