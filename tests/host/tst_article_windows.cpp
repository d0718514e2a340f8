/*
 * Loads pages from a local server into real article windows, clicks in them with synthetic mouse
 * input and observes titles, addresses, confirmations and downloads. Most tests go through
 * Article, which builds a window and returns once its first load has ended. Links meant for other
 * programs end in SystemOpenerStandIn, which records them, so nothing leaves the test. Because the
 * web engine works asynchronously, expected changes are polled for, and things that must not
 * happen are checked after a short wait.
 */
#include "host/article/article_window_controller.h"
#include "tests/host/support/article_server.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace orvex;
using namespace orvex::test;

namespace {

// Takes the addresses a window hands to the system, in place of the system's programs.
class SystemOpenerStandIn : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    // QDesktopServices calls this by its name, "open", with the address as its argument, so it
    // must stay invokable and keep its signature.
    Q_INVOKABLE void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

// Turns the engine's asynchronous call into a waiting one by running the event loop for up to five
// seconds. On a timeout it warns and returns an invalid value, which click() reads as an empty
// list and answers by trying again.
QVariant runScript(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 5000))
        qWarning("the script did not finish: %s", qPrintable(script));
    return result;
}

// One article window over the test server, loaded before the test goes on.
struct Article {
    // The spy is attached while the window is being built, before the event loop runs again, so
    // the end of the first load is not missed. A load that ends in failure also ends the wait, and
    // a timeout only prints a warning.
    Article(const QUrl &url, const QString &title = {})
        : window(host::ArticleWindowRequest {url, title, &clock}),
          loaded(window.webView()->page(), &QWebEnginePage::loadFinished)
    {
        window.setOnClose([this] { ++closes; });
        window.show();
        if (!loaded.wait(10000))
            qWarning("the page did not load");
        // click() compares against this to recognise that a click has already led away from the
        // page.
        loadedUrl = page()->url();
    }
    QWebEnginePage *page() const { return window.webView()->page(); }
    // A user's click on the element: the web engine sees real input, as from a mouse. Input that
    // reaches the view before the page can take it is lost, so the click is sent again until the
    // page has seen the button go down.
    void click(const QString &selector = "#a")
    {
        // Returns the middle of the element and the number of presses so far; a box at x 10 and 40
        // wide gives 30. The listener is added only on the first run, so a retry does not count
        // twice, and it listens in the capture phase to see a press before the element's own
        // handlers.
        const QString script = QStringLiteral(
            "(() => { if (window.presses === undefined) { window.presses = 0; "
            "addEventListener('mousedown', () => ++window.presses, true); } "
            "const box = document.querySelector(\"%1\").getBoundingClientRect(); "
            "return [box.x + box.width / 2, box.y + box.height / 2, window.presses]; })()")
                                   .arg(selector);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QVariantList seen = runScript(page(), script).toList();
            // The view passes its input to an inner widget, which is where the mouse event has to
            // go. It can be missing early on, and then the attempt is repeated.
            QWidget *input = window.webView()->focusProxy();
            if (seen.size() != 3 || !input) {
                QTest::qWait(50);
                continue;
            }
            const int presses = seen[2].toInt();
            QTest::mouseClick(input, Qt::LeftButton, {},
                QPoint(qRound(seen[0].toDouble()), qRound(seen[1].toDouble())));
            // Either sign proves that the click arrived. The address is needed as well, because a
            // navigation replaces the page and its counter with it.
            if (QTest::qWaitFor(
                    [&] {
                        return runScript(page(), "window.presses").toInt() > presses
                            || page()->url() != loadedUrl;
                    },
                    300))
                return;
        }
        qWarning("the click on %s never reached the page", qPrintable(selector));
    }
    // Presses the button with exactly this label, and presses nothing if there is none. A
    // confirmation must exist, since it is used without a check.
    void answer(const QString &button)
    {
        for (QAbstractButton *candidate : window.confirmation()->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
    }
    // Finds an action by its object name; the result is null if the window has none of that name.
    QAction *item(const QString &identifier) const
    {
        return window.findChild<QAction *>(identifier);
    }

    // The order matters: the window is given the clock's address and the spy is given the window's
    // page, so each is declared after what it uses and destroyed before it.
    ManualClock clock;
    QUrl loadedUrl;
    host::ArticleWindowController window;
    QSignalSpy loaded;
    int closes = 0;
};

} // namespace

// Article windows in the web engine: title, toolbar, what the navigation policy does to real
// navigations (new windows, plain-web and mail links, redirects, frames), downloads refused,
// nothing bridged into the page.
class ArticleWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The recorder is shared by the whole class, so it
    // is emptied here, and the three schemes are routed to it instead of to the system's programs.
    void init()
    {
        opened.clear();
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &systemOpener, "open");
    }

    void cleanup()
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void theWindowTakesThePageTitle()
    {
        // The page has no title of its own, so the requested title must stay.
        Article given(server.url("/untitled"), "A story");
        QCOMPARE(given.window.windowTitle(), "A story");
        QCOMPARE(given.window.webView()->size(), QSize(1000, 760));
        QCOMPARE(given.window.webView()->minimumSize(), QSize(480, 360));

        Article untitled(server.url("/untitled"));
        QTest::qWait(50);
        // With neither a page title nor a requested one, the window shows the host of the address.
        QCOMPARE(untitled.window.windowTitle(), "127.0.0.1");

        Article titled(server.url("/titled"));
        QTRY_COMPARE(titled.window.windowTitle(), "Story title");
        // No web channel is attached, so scripts in the page have no bridge to host objects.
        QVERIFY(!titled.page()->webChannel());
    }

    void theToolbarFollowsTheHistory()
    {
        Article article(server.url("/articles/0"));
        const auto toolbar = article.window.findChild<QToolBar *>("ArticleWindowToolbar");
        QVERIFY(toolbar);
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Each action becomes "name=tooltip", so one comparison covers order, names and labels. An
        // entry that has neither, as with a separator, appears as a bare "=".
        QStringList items;
        for (QAction *action : toolbar->actions())
            items << action->objectName() + "=" + action->toolTip();
        QCOMPARE(items,
            (QStringList {"article.back=Back", "article.forward=Forward", "article.reload=Reload",
                "=", "article.browser=Open in Default Browser"}));
        QVERIFY(!article.item("article.back")->isEnabled());
        QVERIFY(!article.item("article.forward")->isEnabled());

        article.click("article a");
        QTRY_VERIFY(article.page()->url().path().endsWith("/articles/1"));
        // Waited for separately, because the button may be updated later than the address changes.
        QTRY_VERIFY(article.item("article.back")->isEnabled());
        article.item("article.back")->trigger();
        QTRY_VERIFY(article.page()->url().path().endsWith("/articles/0"));
        QTRY_VERIFY(article.item("article.forward")->isEnabled());

        article.item("article.browser")->trigger();
        // The whole list is compared, so the page must have been handed over exactly once, and the
        // earlier navigation not at all.
        QTRY_COMPARE(opened, QStringList {server.url("/articles/0").toString()});
    }

    void aNewWindowLinkLoadsInTheSameWindow()
    {
        Article article(server.url("/new-window"));
        // A new-window link to the plain web is offered, not loaded.
        article.click("#b");
        QTRY_VERIFY(article.window.externalConfirmationPending());
        article.answer("Cancel");
        QCOMPARE(article.page()->url(), server.url("/new-window"));
        // The first confirmation has to be gone before the next click, which would otherwise meet
        // a window that is still asking.
        QTRY_VERIFY(!article.window.externalConfirmationPending());

        article.click();
        QTRY_COMPARE(article.page()->url(), server.url("/titled"));
        // No pop-up window: the article window is the only one showing.
        QList<QWidget *> showing;
        // Hidden windows are in this list too, hence the visibility test. Dialogs count as
        // top-level widgets, so a confirmation left open would fail the comparison as well.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                showing << window;
        }
        QCOMPARE(showing, QList<QWidget *> {&article.window});
    }

    void plainWebAndMailLinksAreOfferedAfterConfirmation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain web") << "/plain-link"
                                   << "http://127.0.0.1:%1/plain";
        QTest::newRow("mail") << "/mail-link"
                              << "mailto:desk@news.example";
    }
    void plainWebAndMailLinksAreOfferedAfterConfirmation()
    {
        QFETCH(QString, path);
        QFETCH(QString, target);
        if (target.contains("%1"))
            target = target.arg(server.backend.origin().port());
        Article article(server.url(path));
        article.click();
        QTRY_VERIFY(article.window.confirmation());
        QCOMPARE(article.window.confirmation()->text(), "Open outside OrvexTolvin?");
        QCOMPARE(
            article.window.confirmation()->informativeText(), "This page wants to open " + target);
        // Another offer while the sheet shows asks nothing more.
        QPointer<QMessageBox> first = article.window.confirmation();
        // Offered directly rather than by a click. The guarded pointer becomes null if its box is
        // destroyed, so a replacement box would not pass for the first one.
        article.window.confirmExternalNavigation(QUrl("mailto:other@news.example"));
        QCOMPARE(article.window.confirmation(), first.data());

        article.answer("Cancel");
        QTRY_VERIFY(!article.window.externalConfirmationPending());
        QVERIFY(opened.isEmpty());
        QCOMPARE(article.page()->url(), server.url(path));

        article.click();
        QTRY_VERIFY(article.window.externalConfirmationPending());
        article.answer("Open");
        // Exactly one address: neither the cancelled offer nor the second one made while the sheet
        // was showing may have been opened.
        QTRY_COMPARE(opened, QStringList {target});
        QCOMPARE(article.page()->url(), server.url(path));
    }

    void closingTheWindowDropsAPendingOffer()
    {
        Article article(server.url("/plain-link"));
        article.click();
        QTRY_VERIFY(article.window.externalConfirmationPending());
        QPointer<QMessageBox> sheet = article.window.confirmation();
        article.window.closeWindow();
        QCOMPARE(article.closes, 1);
        // Agreeing after the window has closed must open nothing; the short wait gives a late
        // hand-over time to appear.
        article.answer("Open");
        QTest::qWait(50);
        QVERIFY(opened.isEmpty());
        // A second close must not run the close callback again.
        article.window.closeWindow();
        QCOMPARE(article.closes, 1);
    }

    void redirectsAndScriptsToOtherSchemesAreRefusedSilently()
    {
        // A redirect is not a click, so the plain-web target is dropped without asking. The load
        // still ends, which is what lets the constructor return.
        Article redirected(server.url("/redirect-plain"));
        QTest::qWait(100);
        QVERIFY(!redirected.window.confirmation());
        QVERIFY(redirected.page()->url().scheme() != "http");

        Article frames(server.url("/frames"));
        // A data address loads in a frame ...
        QTRY_COMPARE(frames.window.windowTitle(), "frame loaded");
        // ... but never as the page itself.
        runScript(frames.page(), "location.href = 'data:text/html,<title>Replaced</title>'");
        QTest::qWait(200);
        QCOMPARE(frames.page()->url(), server.url("/frames"));
        QVERIFY(!frames.window.confirmation());
        QVERIFY(opened.isEmpty());
    }

    void downloadsAreRefused()
    {
        Article article(server.url("/titled"));
        // Attached before the load starts so that the request cannot be missed.
        QSignalSpy downloads(article.page()->profile(), &QWebEngineProfile::downloadRequested);
        article.page()->load(server.url("/report.pdf"));
        QTRY_COMPARE(downloads.size(), 1);
        // The first signal's first argument is the request itself, whose state is then followed
        // until it is cancelled.
        auto *download = downloads.front().front().value<QWebEngineDownloadRequest *>();
        QTRY_COMPARE(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
    }

    void aPageThatNeverAnswersIsStoppedAfterAMinute()
    {
        server.backend.injectFault("/stalled", {sample::Fault::Kind::Stall});
        ManualClock clock;
        // Built without Article, whose constructor would wait ten seconds for a load that does not
        // end.
        host::ArticleWindowController window({server.url("/stalled"), {}, &clock});
        QSignalSpy loaded(window.webView()->page(), &QWebEnginePage::loadFinished);
        QTest::qWait(100);
        QCOMPARE(loaded.size(), 0);
        // The manual clock stands in for real time: at 59 seconds the load must still be running,
        // and one more second makes the full minute that stops it.
        clock.advance(Millis(59'000));
        QTest::qWait(50);
        QCOMPARE(loaded.size(), 0);
        clock.advance(Millis(1'000));
        QTRY_COMPARE(loaded.size(), 1);
        // The signal's argument is false when a load did not succeed, which tells a stopped page
        // from one that finished.
        QCOMPARE(loaded.front().front(), QVariant(false));
        // The server is shared with the other tests, so the fault must not stay behind.
        server.backend.clearFaults();
    }

private:
    ArticleServer server;
    SystemOpenerStandIn systemOpener;
    // Bound to the recorder's list, so it must be declared after the recorder.
    QStringList &opened = systemOpener.opened;
};

ORVEX_TEST_MAIN(ArticleWindowsTest)
#include "tst_article_windows.moc"
