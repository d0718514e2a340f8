/*
 * Checks the article reader and its navigation rules without a real web page. ReaderFixture builds
 * a NewsReader whose web view wraps a ScriptedPlatformView, and keeps a plain pointer to that
 * view, so a test can fire page events by hand and read which loads and reloads came back. What
 * the reader asks of its surroundings, such as tearing out or opening an address elsewhere, is
 * recorded in string lists. The pointer is set only when the reader asks for a web view, so a null
 * one means that none was built.
 */
#include "app/markets/news/article_links.h"
#include "app/markets/news/article_web_view.h"
#include "app/markets/news/news_reader.h"
#include "app/ui/modal_overlay.h"
#include "base/clock.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;

namespace {

// The platform page as the test drives it: records loads, fires events on request.
class ScriptedPlatformView : public ArticlePlatformView {
public:
    QWidget *widget() override { return &_widget; }
    // Keeps the callbacks in a public field, from which a test calls them as the platform would.
    void setEvents(Events events) override { this->events = std::move(events); }
    void load(const QUrl &url) override { loads.append(url); }
    void reload() override { ++reloads; }
    QUrl url() const override { return pageUrl; }

    Events events;
    QList<QUrl> loads;
    int reloads = 0;
    // Empty until a test fills it, which stands for a page that never got an address. The reader's
    // choice between load() and reload() depends on it.
    QUrl pageUrl;

private:
    // A member, so it lives exactly as long as the view that hands out its address.
    QWidget _widget;
};

struct ReaderFixture {
    explicit ReaderFixture(const QString &url, int total = 3)
    {
        NewsReaderCallbacks callbacks;
        callbacks.close = [] {};
        callbacks.previous = [] {};
        callbacks.next = [] {};
        // The callbacks write to this fixture's members through the captured pointer, so the
        // fixture must not be copied or moved while the reader lives.
        callbacks.tearOut = [this](const QString &address) { tornOut.append(address); };
        callbacks.openExternal = [this](const QString &address) { opened.append(address); };
        callbacks.linkCopied = [] {};
        callbacks.webViewBuilder = [this](ArticleWebView::HandOff handOff) {
            auto scripted = std::make_unique<ScriptedPlatformView>();
            // Taken before the move below, after which `scripted` is null. The pointer does not
            // own the view and dangles once the reader's web view is gone.
            platform = scripted.get();
            return std::make_unique<ArticleWebView>(std::move(scripted), std::move(handOff));
        };
        reader = std::make_unique<NewsReader>(inputs(url, total), clock, std::move(callbacks));
        // Wide enough for the toolbar to show the position, which a test below relies on.
        reader->resize(900, 600);
        reader->show();
    }

    // Static, so a test can hand the reader its next story without building a second fixture.
    static NewsReaderInputs inputs(const QString &url, int total = 3)
    {
        return {.article = NewsArticle::fromLink(url, QStringLiteral("A story")),
            .position = 1,
            .total = total,
            .hasNext = true};
    }
    QAbstractButton *button(const char *key) const
    {
        return reader->findChild<QAbstractButton *>(QString::fromLatin1(key));
    }

    ManualClock clock {QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC)};
    ScriptedPlatformView *platform = nullptr;
    QStringList tornOut;
    QStringList opened;
    // Declared last and so destroyed first, while the clock and the lists its callbacks use still
    // exist.
    std::unique_ptr<NewsReader> reader;
};

} // namespace

class NewsReaderTest : public QObject {
    Q_OBJECT
private slots:
    void navigationRules_data()
    {
        // Each address is judged three ways: as the page itself, as a frame inside the page, and
        // as something to open outside the app.
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("mainFrame");
        QTest::addColumn<int>("subFrame");
        QTest::addColumn<bool>("external");
        using N = ArticleNavigation;
        QTest::newRow("https") << "https://news.example/a" << int(N::allow) << int(N::allow)
                               << true;
        // The scheme must be compared without regard to case.
        QTest::newRow("HTTPS in capitals")
            << "HTTPS://news.example/a" << int(N::allow) << int(N::allow) << true;
        QTest::newRow("about") << "about:blank" << int(N::allow) << int(N::allow) << false;
        // Like blob below, data may fill a frame inside a page but must not replace the page
        // itself.
        QTest::newRow("data") << "data:text/html,hi" << int(N::block) << int(N::allow) << false;
        QTest::newRow("blob") << "blob:https://news.example/1" << int(N::block) << int(N::allow)
                              << false;
        // Only the page itself hands an address off. The same address in an embedded frame is
        // blocked, so a frame cannot cause a question to the user.
        QTest::newRow("http") << "http://plain.example/" << int(N::handOff) << int(N::block)
                              << true;
        QTest::newRow("mailto") << "mailto:desk@news.example" << int(N::handOff) << int(N::block)
                                << true;
        QTest::newRow("script") << "javascript:alert(1)" << int(N::block) << int(N::block) << false;
        QTest::newRow("file") << "file:///etc/passwd" << int(N::block) << int(N::block) << false;
        QTest::newRow("no scheme") << "news.example/a" << int(N::block) << int(N::block) << false;
        // The space makes the host invalid, so both kinds of frame refuse the address. The outside
        // check is a separate function and its expected answer here is still true.
        QTest::newRow("unparsable")
            << "http://exa mple.com/" << int(N::block) << int(N::block) << true;
    }
    void navigationRules()
    {
        QFETCH(QString, url);
        QFETCH(int, mainFrame);
        QFETCH(int, subFrame);
        QFETCH(bool, external);
        QCOMPARE(int(decideArticleNavigation(url, true)), mainFrame);
        QCOMPARE(int(decideArticleNavigation(url, false)), subFrame);
        QCOMPARE(isArticleExternalUrl(QUrl(url)), external);
    }

    void aTornOutAddressMustBeSecureWithAHost()
    {
        // The third slash leaves the host empty, so the secure scheme alone does not get a window
        // opened.
        QVERIFY(!orvex::test::await(ArticleWindowHost::open(
            nullptr, QStringLiteral("https:///no-host"), QStringLiteral("x"))));
    }

    void aPlainHttpStoryOnlyOffersTheBrowser()
    {
        ReaderFixture f(QStringLiteral("http://plain.example/story"));
        // The builder was never called: plain http gets no web view at all.
        QVERIFY(!f.platform);
        QVERIFY(f.reader->findChild<QWidget *>(QStringLiteral("news-reader-open-insecure"))
                    ->isVisible());
        // Tearing out and reloading need a page in the app, so only the browser button stays
        // usable.
        QVERIFY(!f.button("news-reader-tear-out")->isEnabled());
        QVERIFY(!f.button("news-reader-reload")->isEnabled());
        QVERIFY(f.button("news-reader-browser")->isEnabled());
        f.button("news-reader-open-insecure")->click();
        QCOMPARE(f.opened, QStringList {QStringLiteral("http://plain.example/story")});
    }

    void toolbarActionsFollowThePagesAddress()
    {
        ReaderFixture f(QStringLiteral("https://news.example/story"));
        QVERIFY(f.platform);
        QCOMPARE(
            f.platform->loads, QList<QUrl> {QUrl(QStringLiteral("https://news.example/story"))});
        // Moves the page on, as a redirect would; tearing out must then use the new address, not
        // the story's.
        f.platform->events.urlChanged(QUrl(QStringLiteral("https://news.example/moved")));
        f.button("news-reader-tear-out")->click();
        QCOMPARE(f.tornOut.last(), QStringLiteral("https://news.example/moved"));
        // about:blank is not an outside address by the rules above, so the browser gets the
        // story's own address, not the earlier "moved" one.
        f.platform->events.urlChanged(QUrl(QStringLiteral("about:blank")));
        f.button("news-reader-browser")->click();
        QCOMPARE(f.opened.last(), QStringLiteral("https://news.example/story"));

        // A failed load shows its reason; "Try again" loads the story again when the page never
        // got an address of its own.
        f.platform->events.loadError(QStringLiteral("Host not found"));
        QVERIFY(f.reader->findChild<QWidget *>(QStringLiteral("news-reader-error"))->isVisible());
        // pageUrl is still empty, so this is a second load() and not a reload().
        f.button("news-reader-retry")->click();
        QCOMPARE(f.platform->loads.size(), 2);
        // Now that the page has an address, the reload button calls reload() and the list of loads
        // stays at two.
        f.platform->pageUrl = QUrl(QStringLiteral("https://news.example/story"));
        f.button("news-reader-reload")->click();
        QCOMPARE(f.platform->reloads, 1);

        // The next story reuses the view; a navigation the rules refuse is prevented.
        f.reader->setInputs(ReaderFixture::inputs(QStringLiteral("https://news.example/two")));
        // A newly built view would start with an empty list, so a third entry also shows that the
        // old view was kept.
        QCOMPARE(f.platform->loads.size(), 3);
        // The event answers true when the page may go on and false when the navigation is
        // prevented.
        QVERIFY(!f.platform->events.navigationRequest(QUrl(QStringLiteral("file:///x")), true));
        QVERIFY(
            f.platform->events.navigationRequest(QUrl(QStringLiteral("https://a.example/")), true));
        // Destroys the reader and its view while the rest of the fixture stands; `platform` must
        // not be used after this.
        f.reader.reset();
    }

    void thePositionShowsOnlyWhenItFits()
    {
        ReaderFixture f(QStringLiteral("https://news.example/story"));
        auto *position = f.reader->findChild<QWidget *>(QStringLiteral("news-reader-position"));
        QVERIFY(position->isVisible());
        f.reader->resize(519, 600);
        QVERIFY(!position->isVisible());
        f.reader->resize(900, 600);
        // The width is restored first, so that the total of 1 is the only reason left to hide the
        // position.
        f.reader->setInputs(ReaderFixture::inputs(QStringLiteral("https://news.example/story"), 1));
        QVERIFY(!position->isVisible());
    }

    void aConfirmationAnsweredAfterNextOpensNothing()
    {
        ReaderFixture f(QStringLiteral("https://news.example/story"));
        // Plain http is handed off: the page stays where it is and a dialog asks before anything
        // opens outside.
        QVERIFY(!f.platform->events.navigationRequest(
            QUrl(QStringLiteral("http://plain.example/")), true));
        auto *dialog = f.reader->window()->findChild<ModalOverlay *>();
        QVERIFY(dialog);
        // A second wish while one is asked is dropped.
        f.platform->events.navigationRequest(QUrl(QStringLiteral("mailto:a@b.example")), true);
        QCOMPARE(f.reader->window()->findChildren<ModalOverlay *>().size(), 1);
        // The story changes while the question for the previous one is still open.
        f.reader->setInputs(ReaderFixture::inputs(QStringLiteral("https://news.example/two")));
        // The same answer opens the address at the end of this test, so here only the change of
        // story can hold it back.
        dialog->finish(1);
        // Waits until the overlay is gone, so that the answer has been dealt with before `opened`
        // is checked.
        QTRY_VERIFY(!f.reader->window()->findChild<ModalOverlay *>());
        QVERIFY(f.opened.isEmpty());

        // The counterpart: with no change of story in between, the confirmed address does open.
        f.platform->events.navigationRequest(QUrl(QStringLiteral("mailto:a@b.example")), true);
        QTRY_VERIFY(f.reader->window()->findChild<ModalOverlay *>());
        f.reader->window()->findChild<ModalOverlay *>()->finish(1);
        QTRY_COMPARE(f.opened, QStringList {QStringLiteral("mailto:a@b.example")});
    }
};

ORVEX_TEST_MAIN(NewsReaderTest)
#include "tst_news_reader.moc"
