/*
 * Follows one running host from no article window to two and back to none, in a single test. The
 * order is essential: a library once loaded stays visible to the checks, so everything expected to
 * leave the web engine unloaded comes before the first successful "open".
 */
#include "engine/platform_exception.h"
#include "host/article_window_manager.h"
#include "tests/host/support/article_server.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QOpenGLContext>

using namespace orvex;
using namespace orvex::test;

namespace {

// Linux lists the files mapped into the process here, so finding the library's name shows that it
// is loaded. If the list cannot be read, the answer is false.
bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

// The article windows of a running host: the web engine, and the graphics it shares its pages
// through, are loaded only when the first one opens; "open" checks its address and cascades new
// windows; "closeAll" closes them all.
class ArticleWindowsOnDemandTest : public QObject {
    Q_OBJECT
private slots:
    void theWebEngineComesWithTheFirstArticleWindow()
    {
        TestProgram::install();
        ArticleServer server;
        HostFixture host({}, host::articleWindowLibrary(QStringLiteral(ARTICLE_WINDOW_LIBRARY)));
        AppChannel &articles = host.main("orvextolvin/article_window");
        QCOMPARE(articles.call("closeAll").value, QVariant());

        const engine::MethodResult refused
            = articles.call("open", QVariantMap {{"url", "http://127.0.0.1/plain"}});
        QCOMPARE(refused.errorCode, "bad_url");
        QCOMPARE(refused.errorMessage, "An https address is required.");
        // Covers both calls above: neither closing nothing nor refusing an address may load the
        // engine.
        QVERIFY(!webEngineLoaded());
        QVERIFY(!QOpenGLContext::globalShareContext());

        const QVariantMap request {{"url", server.url("/titled").toString()}, {"title", ""}};
        QCOMPARE(articles.call("open", request).value, QVariant(true));
        QVERIFY(webEngineLoaded());
        QVERIFY(QOpenGLContext::globalShareContext());
        QCOMPARE(articles.call("open", request).value, QVariant(true));
        const QList<QWidget *> windows = host.delegate().articleWindows()->allWindows();
        QCOMPARE(windows.size(), 2);
        const QPoint step = windows[1]->pos() - windows[0]->pos();
        // The sum of the horizontal and vertical distance, so a step of 24 by 24 gives 48.
        QCOMPARE(step.manhattanLength(), 48);
        // Either window may finish loading first, so one title is enough.
        QTRY_VERIFY(windows[0]->windowTitle() == "Story title"
            || windows[1]->windowTitle() == "Story title");

        QCOMPARE(articles.call("closeAll").value, QVariant());
        // Lets the closing run its course before the windows are counted.
        settle();
        QVERIFY(host.delegate().articleWindows()->allWindows().isEmpty());
    }
};

ORVEX_TEST_MAIN(ArticleWindowsOnDemandTest)
#include "tst_article_windows_on_demand.moc"
