#include "app/shell/splash_panels.h"
#include "app/shell/splash_screen.h"
#include "app/shell/splash_screen_flat_tunnel.h"
#include "app/shell/splash_screen_launch.h"
#include "app/shell/splash_screen_lock_up.h"
#include "app/shell/splash_tunnel_widget.h"
#include "tests/support/pixel_difference.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <dlfcn.h>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

const QSize kWindow(1240, 860);

// Where the frames go for a person to look at (ORVEX_SPLASH_FRAMES), if anywhere.
void keep(const QImage &frame, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVEX_SPLASH_FRAMES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    frame.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int litSamples(const QImage &frame, int threshold)
{
    int lit = 0;
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8)
            lit += qGray(frame.pixel(x, y)) > threshold;
    return lit;
}

} // namespace

// The splash's tunnels drawn for real: OpenGL through Mesa under Xvfb, and the flat painter.
class SplashTunnelWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void theGpuTunnelFliesInFromBlackToTheArrival()
    {
        ManualClock clock;
        double t = 0;
        int frames = 0;
        int failures = 0;
        QWidget window;
        window.resize(kWindow);
        auto *view = new SplashTunnelWidget(clock,
            {
                .time = [&] { return t; },
                .onFrame = [&] { ++frames; },
                .onFailed = [&] { ++failures; },
                .opacity = [] { return 1.0; },
                .paintOver
                = [&](QPainter &painter,
                      const QRectF &area) { paintSplashLockUp(painter, area, t, t > 2.0); },
            },
            &window);
        view->resize(kWindow);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->isRunning() || failures > 0, 30000);
        QCOMPARE(failures, 0);

        QImage start = view->grabFramebuffer();
        QVERIFY(litSamples(start, 24) == 0); // exposure 0: a black frame
        QVERIFY(frames > 0);
        const QList<std::pair<double, QString>> shots {
            {0.6, QStringLiteral("gpu-start")},
            {1.7, QStringLiteral("gpu-mid-flight")},
            {2.6, QStringLiteral("gpu-arrival")},
        };
        for (const auto &[at, name] : shots) {
            while (t < at - 1e-9) {
                t += 0.1;
                clock.advance(100ms);
                view->grabFramebuffer();
            }
            const QImage frame = view->grabFramebuffer();
            QCOMPARE(frame.size(), kWindow * view->devicePixelRatio());
            QVERIFY2(litSamples(frame, 60) > 300, qPrintable(name));
            keep(frame, name);
        }
        QCOMPARE(failures, 0);
    }

    void theFlatTunnelPaintsItsFrames()
    {
        QList<QFuture<QImage>> futures = paintSplashPanels(6, false);
        QList<QImage> images;
        for (QFuture<QImage> &future : futures) {
            future.waitForFinished();
            images.append(future.result());
        }
        for (const auto &[at, name] :
            QList<std::pair<double, QString>> {{0.6, QStringLiteral("flat-start")},
                {1.7, QStringLiteral("flat-mid-flight")}, {2.6, QStringLiteral("flat-arrival")}}) {
            QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
            frame.fill(QColor::fromRgba(0xFF0E0704));
            QPainter painter(&frame);
            paintFlatTunnel(painter, kWindow, at, images);
            paintSplashLockUp(painter, QRectF(QPointF(0, 0), kWindow), at, at > 2.0);
            painter.end();
            QVERIFY2(litSamples(frame, 60) > 300, qPrintable(name));
            keep(frame, name);
        }
    }

    // On the plain night surface the dimming is night over night: leaving it out changes no
    // pixel by more than rounding, as the lock-up arrives and once it stands still.
    void onThePlainSurfaceTheLockUpLooksTheSameWithoutItsDimming()
    {
        for (const double at : {2.2, SplashLaunch::kStillLockUpSeconds}) {
            const auto overNight = [at](LockUpBackdrop backdrop) {
                QImage frame(kWindow, QImage::Format_RGB32);
                frame.fill(QColor::fromRgba(0xFF0E0704));
                QPainter painter(&frame);
                paintSplashLockUp(painter, QRectF(QPointF(0, 0), kWindow), at, true, backdrop);
                return frame;
            };
            const int worst = test::largestChannelDifference(
                overNight(LockUpBackdrop::plainSurface), overNight(LockUpBackdrop::tunnel));
            QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        }
    }

    // The still fade keeps a picture of the lock-up's bounds alone: around them the lock-up draws
    // nothing on the night surface, as it arrives, overshoots and stands still, either status.
    void theLockUpDrawsNothingOutsideItsBounds()
    {
        const QRectF area(QPointF(0, 0), kWindow);
        const QColor night = QColor::fromRgba(0xFF0E0704);
        for (const bool connected : {false, true}) {
            const QRect bounds = splashLockUpBounds(area, connected).toAlignedRect();
            for (const double at : {2.2, 2.45, SplashLaunch::kStillLockUpSeconds}) {
                QImage frame(kWindow, QImage::Format_RGB32);
                frame.fill(night);
                QPainter painter(&frame);
                paintSplashLockUp(painter, area, at, connected, LockUpBackdrop::plainSurface);
                painter.end();
                QImage boundsAlone(kWindow, QImage::Format_RGB32);
                boundsAlone.fill(night);
                QPainter(&boundsAlone).drawImage(bounds.topLeft(), frame.copy(bounds));
                QVERIFY2(frame == boundsAlone, qPrintable(QString::number(at)));
            }
        }
    }

    // The whole splash over live content in a real window: it covers the content, lets it show
    // through as it fades, and leaves it behind. The clock stands still while the window paints.
    void theSplashCoversTheContentAndFadesAway()
    {
        ManualClock clock;
        QWidget window;
        window.resize(kWindow);
        auto *gate = new SplashGate(
            clock,
            [](QWidget *parent, std::function<void()> onSettled) {
                auto *content = new QLabel(QStringLiteral("Content"), parent);
                content->setAlignment(Qt::AlignCenter);
                content->setStyleSheet(QStringLiteral("background: #f4f4f4; font-size: 40px"));
                onSettled();
                return content;
            },
            SplashGateOptions {.reduceMotion = false,
                // Mesa draws it in software here.
                .sceneFactory =
                    [&clock](QWidget *parent, SplashSceneHooks hooks) {
                        return SplashTunnelWidget::create(
                            clock, std::move(hooks), parent, SplashRenderers::softwareToo);
                    }},
            &window);
        gate->resize(kWindow);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(gate->findChild<SplashTunnelWidget *>());
        auto *view = gate->findChild<SplashTunnelWidget *>();
        QTRY_VERIFY_WITH_TIMEOUT(view->isRunning(), 30000);

        const auto advanceTo = [&](auto &&done) {
            while (!done()) {
                clock.advance(16ms);
                QCoreApplication::processEvents();
            }
            QTest::qWait(300); // the last frame reaches the screen
        };
        // Mean brightness of the top-left corner, where the content is plain light grey.
        const auto corner = [&](const QString &name) {
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            keep(shot, name);
            int sum = 0;
            for (int y = 10; y < 50; ++y)
                for (int x = 10; x < 50; ++x)
                    sum += qGray(shot.pixel(x, y));
            return sum / 1600;
        };

        advanceTo([&] { return gate->launch().flightSeconds() >= 1.7; });
        const int flying = corner(QStringLiteral("window-flying"));
        QVERIFY2(flying < 100, qPrintable(QString::number(flying)));

        advanceTo([&] { return gate->launch().phase() != SplashPhase::showing; });
        clock.advance(400ms);
        QTest::qWait(300);
        const int fading = corner(QStringLiteral("window-fading"));
        QVERIFY2(fading > flying + 60, qPrintable(QString::number(fading)));

        advanceTo([&] { return gate->launch().phase() == SplashPhase::gone; });
        const int after = corner(QStringLiteral("window-after"));
        QVERIFY2(after > 230, qPrintable(QString::number(after)));
    }

    // Mesa's driver is unloaded at exit while it still holds memory of its own, which the leak
    // checker would then blame on no one; kept loaded, that memory stays reachable.
    void cleanupTestCase()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype path = line.indexOf('/');
            if (path >= 0 && line.contains("/dri/"))
                dlopen(line.mid(path).constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
};

// A real X display (Xvfb) with Mesa's renderer; the test environment asks for offscreen.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    orvex::test::prepareTestProcess();
    QApplication app(argc, argv);
    SplashTunnelWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_splash_tunnel_view.moc"
