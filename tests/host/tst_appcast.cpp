/*
 * Checks the feed parser, the choice of an update and the version comparison on small feeds built
 * in memory. feed() wraps the output of item() in a valid document, and the tests vary one part at
 * a time. Tests with a _data function run once for each of its rows.
 */
#include "host/updates/appcast.h"
#include "tests/support/test_main.h"

// Reading the update feed and choosing the update it offers.
using namespace orvex::host;

namespace {

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:ot=\"urn:orvextolvin:appcast\">"
           "<channel><title>t</title>"
        + items + "</channel></rss>";
}

// Makes an item with a version and an enclosure. An empty url still writes the enclosure, with an
// empty address; extra elements go between the two.
QByteArray item(
    const QByteArray &version, const QByteArray &extra = {}, const QByteArray &url = "pkg/a.tar")
{
    return "<item><ot:version>" + version + "</ot:version>" + extra + "<enclosure url=\"" + url
        + "\" length=\"12\" ot:edSignature=\"c2ln\"/></item>";
}

const QUrl kFeed("https://updates.example/stable/appcast.xml");

} // namespace

class AppcastTest : public QObject {
    Q_OBJECT
private slots:
    void readsItems()
    {
        const auto items
            = appcast::parse(feed(item("4470",
                                      "<ot:shortVersionString>1.4.0</ot:shortVersionString>"
                                      "<ot:channel> beta </ot:channel><ot:criticalUpdate/>"
                                      "<description><![CDATA[## Notes <b>kept</b>]]></description>")
                                 + item("4471", {}, "https://cdn.example/b.tar")),
                kFeed);
        QVERIFY(items);
        QCOMPARE(items->size(), 2u);
        const AppcastItem &first = items->at(0);
        QCOMPARE(first.version, "4470");
        QCOMPARE(first.displayVersion, "1.4.0");
        // The feed has " beta " with spaces around it, which must be trimmed or the channel would
        // match no allowed name.
        QCOMPARE(first.channel, "beta");
        QVERIFY(first.critical);
        // The notes are in CDATA, so their markup must come through as plain text.
        QCOMPARE(first.description, "## Notes <b>kept</b>");
        QCOMPARE(first.url, QUrl("https://updates.example/stable/pkg/a.tar"));
        QCOMPARE(first.length, 12);
        QCOMPARE(first.signature, "c2ln");
        const AppcastItem &second = items->at(1);
        // Without a short version string the build version is shown instead.
        QCOMPARE(second.displayVersion, "4471");
        QCOMPARE(second.channel, "");
        QVERIFY(!second.critical);
        QCOMPARE(second.url, QUrl("https://cdn.example/b.tar"));
    }

    void leavesOutIncompleteItems()
    {
        // The first item has no version, the second an empty address and the third no enclosure.
        // Each is dropped by itself, and the complete item after them is still read.
        const auto items
            = appcast::parse(feed("<item><enclosure url=\"a.tar\"/></item>" + item("5", {}, "")
                                 + "<item><ot:version>6</ot:version></item>" + item("7")),
                kFeed);
        QVERIFY(items);
        QCOMPARE(items->size(), 1u);
        QCOMPARE(items->at(0).version, "7");
    }

    // Documents that must give no result at all, unlike a valid feed with unusable items, which
    // gives a list without them.
    void refusesOtherDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("cut short") << QByteArray("<rss><channel><item><title>x");
        // Well-formed up to the point where it ends, so the parser must notice the missing rest
        // and not return what it has read.
        QTest::newRow("not xml") << QByteArray("{\"version\": 4470}");
        QTest::newRow("another root") << QByteArray("<feed><channel/></feed>");
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesOtherDocuments()
    {
        QFETCH(QByteArray, document);
        QVERIFY(!appcast::parse(document, kFeed));
    }

    void choosesTheNewestAllowedUpdate_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QString>("offered");
        QTest::newRow("newer") << "4469" << QStringList() << ""
                               << "4470";
        // The same version is not an update.
        QTest::newRow("same") << "4470" << QStringList() << ""
                              << "";
        QTest::newRow("older") << "4471" << QStringList() << ""
                               << "";
        // 4480 is on the beta channel and is offered only to those who allow it; the rows without
        // channels stop at 4470.
        QTest::newRow("beta allowed") << "4469" << QStringList {"beta"} << ""
                                      << "4480";
        // With 4470 skipped nothing remains: 4480 is beta and 999 is older than 4469.
        QTest::newRow("skipped") << "4469" << QStringList() << "4470"
                                 << "";
        // Skipping applies to that one version, so 4470 is still offered.
        QTest::newRow("another skipped") << "4469" << QStringList() << "4460"
                                         << "4470";
    }
    void choosesTheNewestAllowedUpdate()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, channels);
        QFETCH(QString, skipped);
        QFETCH(QString, offered);
        // 999 comes last and would sort above 4470 as text, so choosing by position or by text
        // would fail here.
        const auto items = *appcast::parse(
            feed(item("4470") + item("4480", "<ot:channel>beta</ot:channel>") + item("999")),
            kFeed);
        const auto chosen = appcast::newestUpdate(
            items, current, QSet<QString>(channels.begin(), channels.end()), skipped);
        // No update is compared as an empty string, which is how the rows write it.
        QCOMPARE(chosen ? chosen->version : QString(), offered);
    }

    void comparesVersionsByTheirParts_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Compared as numbers, 4470 is above 999; as text it would be below.
        QTest::newRow("build numbers") << "4470"
                                       << "999" << 1;
        QTest::newRow("equal") << "4470"
                               << "4470" << 0;
        // The second parts decide: 10 is above 9, although "10" sorts before "9" as text.
        QTest::newRow("dotted") << "1.10.0"
                                << "1.9.3" << 1;
        // When all shared parts are equal, the version with more parts is the newer one.
        QTest::newRow("longer") << "1.2"
                                << "1.2.1" << -1;
        QTest::newRow("text part") << "1.2.beta"
                                   << "1.2.alpha" << 1;
        // In the same place a number ranks below a text, so 1.2.3 is older than 1.2.x.
        QTest::newRow("number before text") << "1.2.3"
                                            << "1.2.x" << -1;
    }
    void comparesVersionsByTheirParts()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(appcast::compareVersions(a, b), order);
        // Swapping the arguments must flip the sign, so each row checks both directions.
        QCOMPARE(appcast::compareVersions(b, a), -order);
    }
};

// The test class is defined in this source file, so its generated .moc is included at the end,
// after the class.
ORVEX_TEST_MAIN(AppcastTest)
#include "tst_appcast.moc"
