/*
 * Checks what the client accepts from outside: the origin it is built with, addresses handed to
 * the external opener, and a saved session map. Origins and addresses run through tables of
 * accepted and refused forms. The session test imports a map, inspects the resulting client and
 * exports it again, so that entries the client refuses can be seen to disappear. No test here
 * starts a backend, because each result is known without a request.
 */
#include "app/core/api_failure.h"
#include "app/core/backend_origin.h"
#include "app/core/build_info.h"
#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Of the four cookie entries only s=ok is usable: the first has an empty value, the second is a
// number and the last has a space in its name. The other three must be skipped without failing the
// whole import.
const char *const kExported
    = "{\"origin\":\"http://127.0.0.1:8765/\",\"cookies\":["
      "{\"name\":\"s\",\"value\":\"\"},7,{\"name\":\"s\",\"value\":\"ok\"},"
      "{\"name\":\"bad name\",\"value\":\"v\"}],\"user\":{\"id\":\"u-1\",\"nav\":{}}}";
const QByteArray kReexported
    = "{\"origin\":\"http://127.0.0.1:8765/\",\"cookies\":"
      "[{\"name\":\"s\",\"value\":\"ok\"}],\"user\":{\"id\":\"u-1\",\"nav\":{}}}";
// It has no user and its only cookie is empty, so the map describes a signed-out client even
// though it carries a feature flag.
const char *const kSignedOut = "{\"origin\":\"http://127.0.0.1:8765\",\"cookies\":[{\"name\":\"s\","
                               "\"value\":\"\"}],\"feature_flags\":{\"feature_panels\":true}}";

} // namespace

class BackendOriginTest : public QObject {
    Q_OBJECT
private slots:
    void originTable_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        // The account is scheme, host and port. A default port is written out, 443 for https and
        // 80 for http, and a trailing slash is dropped. Refused rows leave this column and `local`
        // unused.
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("local");

        QTest::newRow("http with port")
            << "http://127.0.0.1:8080" << true << "http://127.0.0.1:8080" << true;
        QTest::newRow("https default port")
            << "https://api.orvextolvin.com" << true << "https://api.orvextolvin.com:443" << false;
        QTest::newRow("http default port")
            << "http://localhost" << true << "http://localhost:80" << true;
        QTest::newRow("ipv6 loopback")
            << "http://[::1]:9000" << true << "http://[::1]:9000" << true;
        QTest::newRow("trailing slash")
            << "http://127.0.0.1:8765/" << true << "http://127.0.0.1:8765" << true;
        QTest::newRow("longer path") << "http://127.0.0.1:8765/api" << false << "" << false;
        QTest::newRow("query") << "http://127.0.0.1:8765?a=1" << false << "" << false;
        QTest::newRow("fragment") << "http://127.0.0.1:8765#x" << false << "" << false;
        QTest::newRow("user info") << "http://me@127.0.0.1:8765" << false << "" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false << "" << false;
        QTest::newRow("no host") << "http://" << false << "" << false;
        QTest::newRow("empty") << "" << false << "" << false;
    }

    void originTable()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        QFETCH(QString, account);
        QFETCH(bool, local);
        try {
            OrvexApi api(ApiOptions {origin});
            // Reached only if the constructor did not throw, so a refused row that gets this far
            // fails here. The handler below makes the opposite check.
            QVERIFY(accepted);
            QCOMPARE(api.account(), account);
            QCOMPARE(api.isLocal(), local);
        } catch (const ApiFailure &e) {
            QVERIFY(!accepted);
            QCOMPARE(e.message(), "ORVEXTOLVIN_API must be an HTTP origin without a path.");
            // The origin is refused before any request, so the failure carries neither an HTTP
            // status nor a code.
            QVERIFY(!e.status() && !e.code());
        }
    }

    void productionOrigin()
    {
        QVERIFY(isProductionOrigin(QUrl("https://orvextolvin.com")));
        // Host names ignore case, and a subdomain counts as production. The next line has a host
        // that merely ends in the same letters, so the match must begin at a dot or at the whole
        // name.
        QVERIFY(isProductionOrigin(QUrl("https://API.orvextolvin.com")));
        QVERIFY(!isProductionOrigin(QUrl("https://evilorvextolvin.com")));
        QVERIFY(!isProductionOrigin(QUrl("http://127.0.0.1:8765")));
    }

    void buildIdentity()
    {
        // These literals pin the version and the build number, so they must change whenever either
        // does.
        QCOMPARE(BuildInfo::current().clientVersion(), "0.1.1+4466");
        QCOMPARE(BuildInfo::current().display(), "OrvexTolvin 0.1.1 (4466)");
        QCOMPARE(OrvexApi(ApiOptions {"http://127.0.0.1:1"}).clientVersion(), "0.1.1+4466");
    }

    void openerTable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.com/a?b=c" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("mailto") << "mailto:ir@example.com" << true;
        QTest::newRow("mailto empty") << "mailto:" << false;
        QTest::newRow("http without host") << "http:///path" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // A leading dash could make a launched program take the address for an option, so it is
        // refused even when a web address follows.
        QTest::newRow("option-like") << "--help" << false;
        QTest::newRow("option-like url") << "-https://example.com" << false;
        QTest::newRow("no scheme") << "example.com" << false;
    }

    void openerTable()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(ExternalOpener::isAllowed(address), allowed);

        QStringList opened;
        // The launcher is replaced for the whole process, so the previous one is put back before
        // the comparison, which may leave the function early. The replacement also refers to the
        // local `opened` and must not outlive it.
        const auto previous = ExternalOpener::setLauncher([&opened](QString a) -> QCoro::Task<> {
            opened << a;
            co_return;
        });
        // The launcher has to run within this call, since `opened` is read right afterwards
        // without running the event loop.
        ExternalOpener::open(address);
        ExternalOpener::setLauncher(previous);
        QCOMPARE(opened, allowed ? QStringList {address} : QStringList {});
    }

    void sessionMapRoundTrip()
    {
        const auto parsed = boost::json::parse(kExported);
        auto api = OrvexApi::fromSession(parsed.as_object());
        QCOMPARE(api->cookieJar().header(), QByteArray("s=ok"));
        QVERIFY(api->authenticated() && api->hasSession());
        QVERIFY(!api->ownsStoredSession());
        QVERIFY(!api->flag("feature_panels"));
        // Compared as text, so the order of the keys counts too: origin, cookies, user. The origin
        // keeps the trailing slash it was imported with.
        QCOMPARE(
            QByteArray::fromStdString(boost::json::serialize(api->exportSession())), kReexported);

        auto signedOut = OrvexApi::fromSession(boost::json::parse(kSignedOut).as_object());
        QVERIFY(!signedOut->authenticated() && !signedOut->hasSession());
        // The map sets this flag to true, yet it reads as off for a client without a user.
        QVERIFY(!signedOut->flag("feature_panels"));
        // The export still has a "user" key, holding null; at() would throw if the key were left
        // out.
        QCOMPARE(signedOut->exportSession().at("user"), nullptr);

        // An empty map names no origin, so the import throws instead of returning a signed-out
        // client.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, OrvexApi::fromSession(boost::json::object {}));
    }
};

ORVEX_TEST_MAIN(BackendOriginTest)
#include "tst_backend_origin.moc"
