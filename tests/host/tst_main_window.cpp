#include "engine/platform_exception.h"
#include "host/main_window.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QMenuBar>
#include <QScreen>

using namespace orvex;
using namespace orvex::test;
using Kind = engine::MethodResult::Kind;

namespace {

// Centred up to the rounding of odd halves.
bool isCentred(const QWidget *window)
{
    const QPoint offset
        = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    return offset.manhattanLength() <= 4;
}

} // namespace

// The main window: its sizes, title and place, the full-screen channel, and the bridges that
// wait for the UI program before it starts.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void opensAtItsContentSizeCentredWithItsMinimum()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), "OrvexTolvin");
        QCOMPARE(host.mainEngine().view()->size(), QSize(1240, 860));
        QVERIFY(window->menuBar()->isVisible());
        QVERIFY(isCentred(window));

        window->resize(400, 300);
        QTRY_COMPARE(host.mainEngine().view()->size(), QSize(940, 680));
    }

    void everyChannelIsAnsweredWhenMainStarts()
    {
        QStringList missing;
        TestProgram::current().main = [&missing](engine::Engine &engine) {
            for (const QString channel : {"orvextolvin/session_store", "orvextolvin/updates",
                     "orvextolvin/updates/events", "orvextolvin/window",
                     "orvextolvin/mini_favorites", "orvextolvin/narration_audio",
                     "orvextolvin/system_activity", "orvextolvin/live_audio",
                     "orvextolvin/live_audio/events", "orvextolvin/article_window",
                     "orvextolvin/detail_windows", "orvextolvin/notifications"}) {
                if (!engine.messenger().hasMessageHandler(
                        engine::BinaryMessenger::Side::Host, channel))
                    missing << channel;
            }
        };
        HostFixture host;
        QCOMPARE(missing, QStringList());
    }

    void theNextLaunchIsCentredAgain()
    {
        QTemporaryDir folder;
        {
            HostFixture first(folder.filePath("host.ini"));
            first.delegate().mainWindow()->move(5, 5);
        }
        HostFixture next(folder.filePath("host.ini"));
        QVERIFY(isCentred(next.delegate().mainWindow()));
    }

    void fullScreenFollowsTheChannel()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        AppChannel &channel = host.main("orvextolvin/window");

        QCOMPARE(channel.call("isFullScreen").value, QVariant(false));
        QCOMPARE(channel.call("setFullScreen", true).value, QVariant());
        QTRY_VERIFY(window->isFullScreen());
        QCOMPARE(channel.call("isFullScreen").value, QVariant(true));
        // The same state again changes nothing.
        QCOMPARE(channel.call("setFullScreen", true).value, QVariant());
        QVERIFY(window->isFullScreen());
        // Anything but a boolean means windowed.
        QCOMPARE(channel.call("setFullScreen", QVariantMap {{"on", true}}).value, QVariant());
        QTRY_VERIFY(!window->isFullScreen());
        QCOMPARE(channel.call("isFullScreen").value, QVariant(false));
        QCOMPARE(channel.call("maximize").kind, Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
