/*
 * Opens the real main window through the host fixture and checks its size, place, first frame,
 * menu bar and full-screen channel, and how the UI program is started. A test program stands where
 * the UI program would run; a test sets its entry point before the fixture launches it, or
 * launches by hand to observe the order of steps. Window changes arrive through the event loop, so
 * many checks wait for a state instead of reading it once. Tests of a second launch share a
 * settings file between two fixtures and end the first before the next one begins.
 */
#include "engine/entry_points.h"
#include "engine/launch_surface.h"
#include "engine/platform_exception.h"
#include "host/first_frame_warm_up.h"
#include "host/first_paint_reporter.h"
#include "host/main_window.h"
#include "host/menu_bar_place.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QBackingStore>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>

#include <optional>

using namespace orvex;
using namespace orvex::test;
using Kind = engine::MethodResult::Kind;

namespace {

// Centred up to the rounding of odd halves.
bool isCentred(const QWidget *window)
{
    // The frame is measured, not the content, against the part of the screen that panels leave
    // free. Both axes are added up, so the 4 pixels are for x and y together.
    const QPoint offset
        = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    return offset.manhattanLength() <= 4;
}

// Counts the events of one type that a widget and those inside it receive.
class EventCounter : public QObject {
public:
    // The scope is kept as a plain pointer and has to outlive the counter.
    EventCounter(QWidget *scope, QEvent::Type type) : _scope(scope), _type(type)
    {
        // A filter on the application also sees the events of child widgets created later, which a
        // filter on the scope alone would miss. QObject removes it when the counter is destroyed.
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget check comes first because it is what makes the cast valid: the application
        // filter sees events for other objects as well.
        if (event->type() == _type && watched->isWidgetType()
            && (watched == _scope || _scope->isAncestorOf(static_cast<QWidget *>(watched))))
            ++count;
        // The event goes on to its receiver, so counting changes nothing in what is tested.
        return false;
    }

private:
    QWidget *_scope;
    QEvent::Type _type;
};

} // namespace

// The main window: its sizes, title and place, the full-screen channel, and the bridges that
// wait for the UI program before it starts.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test and each data row, so an entry point set by one test is
    // gone in the next.
    void init() { TestProgram::install(); }

    void opensAtItsContentSizeCentredWithItsMinimum()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The sizes here are those of the engine's view. The window itself is taller, as the menu
        // bar takes its height on top of them.
        QCOMPARE(window->windowTitle(), "OrvexTolvin");
        QCOMPARE(host.mainEngine().view()->size(), QSize(1240, 860));
        QVERIFY(window->menuBar()->isVisible());
        QVERIFY(isCentred(window));

        // Smaller than allowed both ways, so the view has to stop at its minimum.
        window->resize(400, 300);
        QTRY_COMPARE(host.mainEngine().view()->size(), QSize(940, 680));
    }

    void theFirstFrameIsPaintedIntoTheStoreFaultedInAhead()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        QSignalSpy painted(
            new host::FirstPaintReporter(window, {}), &host::FirstPaintReporter::painted);
        window->show();
        // Made after show() and before the event loop runs again, so it comes ahead of the first
        // paint.
        const host::BackingStoreWarmUp warmUp(*window);
        // The cast holds only where the platform's backing store paints into a QImage.
        const auto store = [window] {
            return static_cast<const QImage *>(window->backingStore()->paintDevice());
        };
        // constBits() does not detach the image, so the address is that of the store itself and
        // can be compared after the paint.
        const uchar *faulted = store()->constBits();
        QVERIFY(painted.wait());
        // Kept, not made again at the paint, and holding what the window draws.
        QCOMPARE(store()->constBits(), faulted);
        const QPoint middle = window->rect().center();
        // The same address alone would not prove that the window was drawn there, so a pixel is
        // compared with a fresh rendering.
        QCOMPARE(store()->pixelColor(middle), window->grab().toImage().pixelColor(middle));
    }

    void everyChannelIsAnsweredWhenMainStarts()
    {
        QStringList missing;
        // Set before the fixture is built, because the fixture's launch runs it. At that moment
        // the host's handlers must be in place, or the program's first calls would go unanswered.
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
        // Comparing the whole list makes a failure name every channel without a handler.
        QCOMPARE(missing, QStringList());
    }

    void theProgramLoadsOnceTheLaunchSurfaceIsOnScreen()
    {
        HostFixture host({}, plainArticleWindows(), HostFixture::Launch::byTest);
        QStringList steps;
        TestProgram::current().main = [&steps](engine::Engine &) { steps << "main"; };
        host::AppDelegate &delegate = host.delegate();
        // The loader refers to a counter that does not exist yet. It is created below, before the
        // window is shown, so it is there when the first frame brings on the load.
        std::optional<EventCounter> paints;
        QRgb surfaceAtLoad = 0;
        delegate.launchAfterFirstFrame(
            [&](QString *) {
                // Read before the grab, which paints the view itself and would add to the count.
                steps << QStringLiteral("load after %1 paints")
                             .arg(paints->count > 0 ? "some" : "no");
                QWidget *view = delegate.mainEngine()->view();
                surfaceAtLoad = view->grab().toImage().pixel(view->rect().center());
                return true;
            },
            [&steps](const QString &reason) { steps << reason; });
        paints.emplace(delegate.mainWindow(), QEvent::Paint);
        delegate.mainWindow()->show();
        // The failure callback adds to the same list, so an unexpected failure shows up as an
        // extra step.
        QTRY_COMPARE(steps, QStringList({"load after some paints", "main"}));
        QCOMPARE(surfaceAtLoad, engine::kLaunchSurface);
        QCOMPARE(host.mainEngine().rootWidget()->objectName(), "test-root");
        // Once the program's root widget is in, the view no longer fills its own background.
        QVERIFY(!host.mainEngine().view()->autoFillBackground());
    }

    void aProgramThatCannotStartIsReported_data()
    {
        // Whether the loader reports success. A program can be opened and still lack an entry
        // point, so the two failures arise at different steps.
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("library missing") << false << "libApp.so: cannot open shared object file";
        QTest::newRow("no main") << true << "its entry point is missing.";
    }

    void aProgramThatCannotStartIsReported()
    {
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        HostFixture host({}, plainArticleWindows(), HostFixture::Launch::byTest);
        QStringList failures;
        // Never shown: the program is not held back for a frame that never comes.
        host.delegate().launchAfterFirstFrame(
            [&](QString *error) {
                // Leaves no entry points registered, so that even the row whose loader returns
                // true has nothing to start.
                engine::EntryPoints::install(nullptr);
                *error = reason;
                return opens;
            },
            [&failures](const QString &failure) { failures << failure; });
        QTRY_COMPARE(failures, QStringList {reason});
        QVERIFY(!host.mainEngine().rootWidget());
    }

    void theNextLaunchIsCentredAgain()
    {
        QTemporaryDir folder;
        {
            HostFixture first(folder.filePath("host.ini"));
            // A place the user might have moved it to. The inner scope ends this host, so what it
            // stores is written before the next one reads it.
            first.delegate().mainWindow()->move(5, 5);
        }
        HostFixture next(folder.filePath("host.ini"));
        QVERIFY(isCentred(next.delegate().mainWindow()));
    }

    void theNextLaunchHoldsTheMenuBarsPlaceUntilItsFirstFrameIsPainted()
    {
        QTemporaryDir folder;
        int barHeight = 0;
        {
            HostFixture first(folder.filePath("host.ini"));
            host::MainWindow *window = first.delegate().mainWindow();
            barHeight = window->menuBar()->sizeHint().height();
            window->show();
            // The height is stored some time after show(), so the first host is kept alive until
            // it can be read back from the file.
            QTRY_VERIFY(host::rememberedMenuBarHeight(
                QSettings(folder.filePath("host.ini"), QSettings::IniFormat)));
        }
        HostFixture next(folder.filePath("host.ini"));
        host::MainWindow *window = next.delegate().mainWindow();
        // findChild() is used because QMainWindow::menuBar() creates an empty bar when there is
        // none, which would spoil the check. Below, it is called only once the bar has been found.
        QVERIFY(!window->findChild<QMenuBar *>());
        QSignalSpy painted(
            new host::FirstPaintReporter(window, {}), &host::FirstPaintReporter::painted);
        window->show();
        QVERIFY(painted.wait());
        // The place is as high as the real bar was in the first launch, so the view already has
        // its full size.
        QCOMPARE(window->findChild<host::MenuBarPlace *>()->height(), barHeight);
        QCOMPARE(next.mainEngine().view()->size(), QSize(1240, 860));

        // Built in the place it held, once the first frame is on screen. The content keeps its
        // size meanwhile: each change of it would repaint the whole window.
        const EventCounter resizes(next.mainEngine().view(), QEvent::Resize);
        QTRY_VERIFY(window->findChild<QMenuBar *>());
        QCOMPARE(window->menuBar()->actions().size(), 2);
        QTRY_VERIFY(window->menuBar()->isVisible());
        QTRY_VERIFY(!window->findChild<host::MenuBarPlace *>());
        QCOMPARE(window->menuBar()->height(), barHeight);
        QCOMPARE(next.mainEngine().view()->size(), QSize(1240, 860));
        // Gives a late resize time to arrive. Without the wait, a count of zero would say little.
        QTest::qWait(50);
        QCOMPARE(resizes.count, 0);
    }

    void theHeldPlaceLooksLikeAnEmptyMenuBar()
    {
        QMenuBar bar;
        host::MenuBarPlace place(bar.sizeHint().height());
        for (QWidget *widget : {static_cast<QWidget *>(&bar), static_cast<QWidget *>(&place)}) {
            // Both get the same size and window colour, so that a difference in the images can
            // come only from how they draw themselves.
            QPalette background = widget->palette();
            background.setColor(QPalette::Window, Qt::white);
            widget->setPalette(background);
            widget->resize(300, bar.sizeHint().height());
        }
        QCOMPARE(place.grab().toImage(), bar.grab().toImage());
    }

    void aRememberedMenuBarHeightHoldsOnlyForTheFontItWasMeasuredWith()
    {
        QTemporaryDir folder;
        QSettings settings(folder.filePath("host.ini"), QSettings::IniFormat);
        QCOMPARE(host::rememberedMenuBarHeight(settings), std::nullopt);
        host::rememberMenuBarHeight(settings, 23);
        QCOMPARE(host::rememberedMenuBarHeight(settings), 23);

        const QFont font = QApplication::font();
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * 2);
        QApplication::setFont(larger);
        const std::optional<int> afterTheFontChanged = host::rememberedMenuBarHeight(settings);
        // Put back before the comparison: a failing QCOMPARE returns from the test at once and
        // would leave the doubled font to the tests after it.
        QApplication::setFont(font);
        QCOMPARE(afterTheFontChanged, std::nullopt);
        // The height is refused for another font but not erased, so it counts again when the old
        // font is back.
        QCOMPARE(host::rememberedMenuBarHeight(settings), 23);
    }

    void fullScreenFollowsTheChannel()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        AppChannel &channel = host.main("orvextolvin/window");

        QCOMPARE(channel.call("isFullScreen").value, QVariant(false));
        QCOMPARE(channel.call("setFullScreen", true).value, QVariant());
        // The call answers before the window system has carried out the change, hence the wait.
        QTRY_VERIFY(window->isFullScreen());
        QCOMPARE(channel.call("isFullScreen").value, QVariant(true));
        // The same state again changes nothing.
        QCOMPARE(channel.call("setFullScreen", true).value, QVariant());
        QVERIFY(window->isFullScreen());
        // Anything but a boolean means windowed.
        QCOMPARE(channel.call("setFullScreen", QVariantMap {{"on", true}}).value, QVariant());
        QTRY_VERIFY(!window->isFullScreen());
        QCOMPARE(channel.call("isFullScreen").value, QVariant(false));
        // An unknown method is answered as not implemented, which the caller can tell from a null
        // result.
        QCOMPARE(channel.call("maximize").kind, Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
