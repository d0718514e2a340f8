#include "app/core/cookie_jar.h"
#include "app/core/orvex_api.h"
#include "app/core/set_cookie.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

class CookieBoundTest : public QObject {
    Q_OBJECT
private slots:
    // A server that keeps setting new cookies fills the jar only to the bound browsers keep
    // (180 to an origin): the oldest go first, the session's never, and the Cookie header stays
    // short enough for a server that takes headers of up to 1 MiB.
    void aFloodOfCookiesLeavesABoundedJar()
    {
        test::EndpointFixture f(test::SignIn::SignedOut);
        ConnectionLimits limits;
        limits.maxHeadBytes = 1024 * 1024;
        f.backend.setConnectionLimits(limits);
        await(f.api->signIn());
        QCOMPARE(f.api->cookieJar().size(), 1);
        const QString session = f.api->cookieJar().value("orvex_session").value();
        f.backend.route(
            SampleBackend::Method::Get, "/api/v1/test/flood", [](const HttpRequest &request) {
                HttpResponse response = HttpResponse::json({{"ok", true}});
                const QString round = request.query().queryItemValue("round");
                for (int i = 0; i < 90; ++i) {
                    const QByteArray name = QStringLiteral("f%1_%2").arg(round).arg(i).toUtf8();
                    response.headers.append(qMakePair(QByteArray("Set-Cookie"),
                        name + '=' + QByteArray(1000 - name.size() - 1, 'x')));
                }
                return response;
            });
        QByteArray sentCookies;
        f.backend.route(
            SampleBackend::Method::Get, "/api/v1/test/echo", [&](const HttpRequest &request) {
                sentCookies = request.header("cookie");
                return HttpResponse::json({{"ok", true}});
            });

        for (int round = 0; round < 20; ++round) {
            RequestOptions options;
            options.query = {{"round", QString::number(round)}};
            await(f.api->request("GET", "/api/v1/test/flood", options));
        }
        const CookieJar &jar = f.api->cookieJar();
        QCOMPARE(jar.size(), 180);
        QCOMPARE(jar.value("orvex_session"), session);
        // 1,800 arrived; the last 179 of them stay.
        QVERIFY(!jar.value("f18_0").has_value());
        QVERIFY(jar.value("f18_1").has_value());
        QVERIFY(jar.value("f19_89").has_value());

        await(f.api->request("GET", "/api/v1/test/echo"));
        QVERIFY(sentCookies.startsWith("orvex_session=" + session.toUtf8() + "; f18_1="));
        QVERIFY(sentCookies.size() < 180 * 1002);
        // The session still signs the user in.
        QCOMPARE(await(f.api->request("GET", "/api/v1/auth/me")).at("id"), "u-1001");
    }

    // A restored session's cookies are the session's: with the jar full of them a new cookie
    // is refused rather than push one out, and a new value stays in place.
    void aJarFullOfTheSessionRefusesNewCookies()
    {
        boost::json::array stored;
        for (int i = 0; i < CookieJar::kMaxCookies; ++i)
            stored.push_back(
                {{"name", QStringLiteral("s%1").arg(i).toStdString()}, {"value", "1"}});
        CookieJar jar = CookieJar::fromList(stored);
        QVERIFY(jar.apply(*SetCookie::parse("s0=2", test::EndpointFixture::defaultStart())));
        QVERIFY(!jar.apply(*SetCookie::parse("extra=1", test::EndpointFixture::defaultStart())));
        QCOMPARE(jar.size(), CookieJar::kMaxCookies);
        QCOMPARE(jar.cookies().first(), CookieJar::Cookie("s0", "2"));

        // Room that one of them leaves goes to a newcomer, which the next one pushes out.
        QVERIFY(jar.remove("s5"));
        QVERIFY(jar.set("extra", "1"));
        QVERIFY(jar.set("later", "1"));
        QVERIFY(!jar.value("extra").has_value());
        QCOMPARE(jar.size(), CookieJar::kMaxCookies);
        QCOMPARE(jar.value("s0"), "2");
    }
};

ORVEX_TEST_MAIN(CookieBoundTest)
#include "tst_cookie_bound.moc"
