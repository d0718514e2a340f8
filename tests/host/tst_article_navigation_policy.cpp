/*
 * Checks two pure decisions from tables, without opening a window or loading a page. One test
 * feeds addresses to the navigation policy under every combination of frame and click; the other
 * feeds call arguments to the address check. Each table slot fills rows that the slot of the same
 * name fetches by column name, so a new case needs only a new row.
 */
#include "host/article/article_navigation_policy.h"
#include "host/article_window_manager.h"
#include "tests/support/test_main.h"

using orvex::host::ArticleNavigationPolicy;
using Decision = ArticleNavigationPolicy::Decision;

// Lets the enum travel through the meta-type system, which addColumn and QFETCH use to store and
// fetch values. It has to stand at global scope.
Q_DECLARE_METATYPE(Decision)

// What article windows let through: the decision table by scheme, frame and link activation,
// and the addresses an "open" call may ask for.
class ArticleNavigationPolicyTest : public QObject {
    Q_OBJECT
private slots:
    // Three columns cover four combinations, because within a subframe a click must make no
    // difference.
    void decisions_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Decision>("clickedInMainFrame");
        QTest::addColumn<Decision>("loadedInMainFrame");
        QTest::addColumn<Decision>("inSubFrame");
        const auto row = [](const char *name, const char *address, Decision clicked,
                             Decision loaded, Decision sub) {
            QTest::newRow(name) << QString::fromLatin1(address) << clicked << loaded << sub;
        };
        constexpr Decision allow = Decision::Allow;
        constexpr Decision outside = Decision::OpenOutside;
        constexpr Decision cancel = Decision::Cancel;
        row("same site, https", "https://news.example/story", allow, allow, allow);
        row("other site, https", "https://elsewhere.example/", allow, allow, allow);
        // QUrl turns the scheme into lower case when it parses, so capitals must lead to the same
        // decision.
        row("https in capitals", "HTTPS://NEWS.EXAMPLE/", allow, allow, allow);
        row("about", "about:blank", allow, allow, allow);
        // Data and blob addresses may fill a frame inside a page but must not become the page
        // itself, even on a click.
        row("data", "data:text/html,<p>x</p>", cancel, cancel, allow);
        row("blob", "blob:https://news.example/1f3c", cancel, cancel, allow);
        // Only a click in the main frame leads outside. The same address reached by a redirect or
        // a script, or inside a frame, is cancelled.
        row("plain web", "http://news.example/story", outside, cancel, cancel);
        row("mail", "mailto:desk@news.example", outside, cancel, cancel);
        row("mail in capitals", "MAILTO:desk@news.example", outside, cancel, cancel);
        row("file", "file:///etc/passwd", cancel, cancel, cancel);
        row("script", "javascript:alert(1)", cancel, cancel, cancel);
        row("custom scheme", "orvextolvin://stock/KSTL", cancel, cancel, cancel);
        // QUrl reads this as a relative path with an empty scheme, not as a host.
        row("no scheme", "news.example/story", cancel, cancel, cancel);
        row("empty", "", cancel, cancel, cancel);
    }
    void decisions()
    {
        QFETCH(QString, address);
        QFETCH(Decision, clickedInMainFrame);
        QFETCH(Decision, loadedInMainFrame);
        QFETCH(Decision, inSubFrame);
        const QUrl url(address);
        // The second argument says whether the main frame navigates, the third whether a link was
        // clicked.
        QCOMPARE(ArticleNavigationPolicy::decide(url, true, true), clickedInMainFrame);
        QCOMPARE(ArticleNavigationPolicy::decide(url, true, false), loadedInMainFrame);
        QCOMPARE(ArticleNavigationPolicy::decide(url, false, true), inSubFrame);
        QCOMPARE(ArticleNavigationPolicy::decide(url, false, false), inSubFrame);
    }

    void openAcceptsOnlyHttpsAddressesWithAHost_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("accepted");
        // Wraps the value in the map an "open" call carries. It takes a QVariant so that a row can
        // also pass something that is not text.
        const auto url = [](const QVariant &value) {
            return QVariant(QVariantMap {{"url", value}});
        };
        QTest::newRow("https") << url("https://news.example/a") << true;
        QTest::newRow("scheme in capitals") << url("HTTPS://news.example/a") << true;
        QTest::newRow("with a title")
            << QVariant(QVariantMap {{"url", "https://news.example/a"}, {"title", "A story"}})
            << true;
        QTest::newRow("http") << url("http://news.example/a") << false;
        // The scheme is right but the host between the second and third slash is empty.
        QTest::newRow("no host") << url("https:///a") << false;
        // A space is not allowed in a host name, so QUrl treats the address as invalid.
        QTest::newRow("not an address") << url("https://exa mple.com/") << false;
        QTest::newRow("not text") << url(42) << false;
        QTest::newRow("missing") << QVariant(QVariantMap {{"title", "x"}}) << false;
        QTest::newRow("not a map") << QVariant("https://news.example/a") << false;
    }
    void openAcceptsOnlyHttpsAddressesWithAHost()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, accepted);
        // Only acceptance is compared, not the address that comes back.
        QCOMPARE(orvex::host::articleAddress(arguments).has_value(), accepted);
    }
};

ORVEX_TEST_MAIN(ArticleNavigationPolicyTest)
#include "tst_article_navigation_policy.moc"
