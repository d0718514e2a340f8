#include "app/shell/splash_screen.h"
#include "app/shell/splash_screen_flat_tunnel.h"
#include "app/shell/splash_screen_lock_up.h"
#include "engine/engine.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QScopeGuard>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// A 3-D backdrop whose frames and failure the test decides.
class FakeScene : public QWidget {
public:
    FakeScene(QWidget *parent, SplashSceneHooks hooks) : QWidget(parent), hooks(std::move(hooks))
    {
        setObjectName(QStringLiteral("fake-scene"));
    }
    SplashSceneHooks hooks;
};

// Counts the pointer input that reaches the application content.
class Content : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, QWidget *watched) : QObject(watched), _type(type)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == _type;
        return false;
    }

private:
    QEvent::Type _type;
};

struct Fixture {
    explicit Fixture(std::optional<bool> reduceMotion = false, SplashSceneFactory factory = {},
        bool shown = true)
    {
        SplashGateOptions options;
        options.reduceMotion = reduceMotion;
        options.sceneFactory = factory ? factory : [this](QWidget *parent, SplashSceneHooks hooks) {
            scene = new FakeScene(parent, std::move(hooks));
            return scene.data();
        };
        gate = std::make_unique<SplashGate>(
            clock,
            [this](QWidget *parent, std::function<void()> onSettled) {
                settle = std::move(onSettled);
                if (splashPaints)
                    paintsBeforeContent = splashPaints->count;
                content = new Content(parent);
                content->setObjectName(QStringLiteral("content"));
                return content.data();
            },
            options);
        gate->resize(400, 300);
        if (!shown)
            return;
        gate->show();
        // The content and the backdrop follow the first frame; each test checks what it needs.
        static_cast<void>(QTest::qWaitFor([this] { return gate->builtBehindFirstFrame(); }));
    }

    // Advances in display frames, the fake tunnel drawing one frame each when asked to.
    void run(Millis by, bool tunnelDraws)
    {
        for (Millis step(0); step < by; step += 16ms) {
            if (tunnelDraws && scene)
                scene->hooks.onFrame();
            clock.advance(16ms);
        }
    }

    QWidget *splash() const { return gate->findChild<QWidget *>(QStringLiteral("launch-splash")); }

    ManualClock clock;
    QPointer<FakeScene> scene;
    QPointer<Content> content;
    std::function<void()> settle;
    EventCounter *splashPaints = nullptr;
    int paintsBeforeContent = -1;
    std::unique_ptr<SplashGate> gate;
};

} // namespace

// The launch splash over the application content: building, leaving, taps and the fall-back
// from the 3-D tunnel to the flat one.
class SplashGateTest : public QObject {
    Q_OBJECT
private slots:
    void theContentStartsUnderTheSplashAndStaysWhenItIsGone()
    {
        Fixture f;
        QVERIFY(f.content);
        QVERIFY(f.scene);
        QVERIFY(f.gate->isAncestorOf(f.content));
        QCOMPARE(f.gate->childAt(200, 150), f.scene.data());

        f.run(304ms, true);
        f.settle();
        f.run(2688ms, true);
        QCOMPARE(f.gate->launch().phase(), SplashPhase::showing);
        f.run(32ms, true);
        QCOMPARE(f.gate->launch().phase(), SplashPhase::leaving);
        f.run(480ms, true);
        QCOMPARE(f.gate->launch().phase(), SplashPhase::gone);
        QVERIFY(!f.scene);
        QVERIFY(!f.splash());
        QVERIFY(f.content);
        QCOMPARE(f.gate->childAt(200, 150), f.content.data());
    }

    // Nothing the first frame does not show is made before it, also when the gate is the root a
    // program gives the window's engine; a gate that is never painted does not hold its content
    // back.
    void theFirstFrameIsTheSurfaceAlone_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("on screen: after the first paint") << "window";
        QTest::newRow("an engine's root: after the first paint") << "engine";
        QTest::newRow("not on screen: on the next turn") << "nowhere";
    }
    void theFirstFrameIsTheSurfaceAlone()
    {
        QFETCH(QString, place);
        const bool shown = place != QLatin1String("nowhere");
        // As a program does: the window is on screen before the gate is made.
        engine::Engine engine;
        engine.view()->resize(400, 300);
        engine.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine.view()));
        Fixture f(false, {}, false);
        SplashGate *gate = f.gate.get();
        // The gate goes before the fixture's clock.
        const auto dropRoot = qScopeGuard([&engine] { engine.setRootWidget(nullptr); });
        QVERIFY(!f.content);
        QVERIFY(!f.scene);
        f.splashPaints = new EventCounter(QEvent::Paint, f.splash());
        if (place == QLatin1String("engine"))
            engine.setRootWidget(f.gate.release());
        else if (shown)
            gate->show();
        QTRY_VERIFY(f.content);
        QVERIFY(f.scene);
        QVERIFY(gate->isAncestorOf(f.content));
        QVERIFY(shown ? f.paintsBeforeContent > 0 : f.paintsBeforeContent == 0);
    }

    void tapsAreSwallowedUntilSettledAndThenStartTheFade()
    {
        Fixture f;
        f.run(500ms, true);
        QTest::mouseClick(f.scene, Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(f.content->presses, 0);
        QCOMPARE(f.gate->launch().phase(), SplashPhase::showing);

        f.settle();
        QTest::mouseClick(f.scene, Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(f.gate->launch().phase(), SplashPhase::leaving);
        // During the fade, pointer input already reaches the content.
        QCOMPARE(f.gate->childAt(200, 150), f.content.data());
    }

    void aFailedSceneGivesWayToTheFlatTunnel()
    {
        Fixture f;
        f.run(208ms, false);
        const auto fail = f.scene->hooks.onFailed;
        fail();
        QTRY_VERIFY(!f.scene);
        QVERIFY(f.gate->launch().sceneFailed());
        QVERIFY(f.splash()->isVisible());
        auto *flat = f.gate->findChild<SplashFlatTunnel *>(QStringLiteral("splash-flat-tunnel"));
        QVERIFY(flat);
        QVERIFY(flat->isVisible());
        f.run(1008ms, false);
        QCOMPARE(f.gate->launch().flightSeconds(), 1.008);

        // Once its pictures are in, the flat tunnel paints panels over the dark surface.
        QTRY_VERIFY(flat->hasImages());
        const QImage frame = f.splash()->grab().toImage();
        int lit = 0;
        for (int y = 0; y < frame.height(); y += 4)
            for (int x = 0; x < frame.width(); x += 4)
                lit += qGray(frame.pixel(x, y)) > 40;
        QVERIFY2(lit > 50, qPrintable(QString::number(lit)));
    }

    void withoutOpenGLTheRealTunnelFailsOnceAndTheFlatOneShows()
    {
        int failures = 0;
        QPointer<QWidget> view;
        Fixture f(false, [&](QWidget *parent, SplashSceneHooks hooks) {
            auto forward = hooks.onFailed;
            hooks.onFailed = [&failures, forward] {
                ++failures;
                forward();
            };
            view = SplashTunnelWidget::create(Clock::system(), std::move(hooks), parent);
            return view.data();
        });
        QTRY_COMPARE(failures, 1);
        QVERIFY(!view);
        QVERIFY(f.gate->findChild<SplashFlatTunnel *>());
        QTest::qWait(50);
        QCOMPARE(failures, 1);
    }

    void reducedMotionShowsTheStillLockUpAndLeavesOnSettling()
    {
        bool built = false;
        Fixture f(true, [&](QWidget *, SplashSceneHooks) -> QWidget * {
            built = true;
            return nullptr;
        });
        QVERIFY(!built);
        QVERIFY(f.splash()->isVisible());
        QVERIFY(!f.gate->findChild<SplashFlatTunnel *>());
        QCOMPARE(f.gate->launch().lockUpSeconds(), 3.2);
        f.content->setAutoFillBackground(true);
        f.content->setPalette(QPalette(Qt::white));
        // A corner of the window, away from the lock-up, as the fade goes on.
        const auto corner = [&f] { return qGray(f.gate->grab().toImage().pixel(2, 2)); };
        f.run(96ms, false);
        QVERIFY(corner() < 20);
        f.settle();
        QCOMPARE(f.gate->launch().phase(), SplashPhase::leaving);
        f.run(304ms, false);
        const int halfway = corner();
        QVERIFY2(halfway > 20 && halfway < 235, qPrintable(QString::number(halfway)));
        f.run(176ms, false);
        QVERIFY(!f.splash());
        QCOMPARE(corner(), 255);
    }

    void aStillLockUpIsNotRepaintedWhileNothingOnItChanges()
    {
        Fixture f(true);
        auto *lockUp = f.gate->findChild<QWidget *>(QStringLiteral("launch-splash-lock-up"));
        QTRY_VERIFY(lockUp->isVisible());
        QTest::qWait(20);
        const EventCounter paints(QEvent::Paint, lockUp);
        f.run(160ms, false);
        QTest::qWait(50);
        QCOMPARE(paints.count, 0);
    }

    // The content built and changed under the splash paints neither itself nor the splash over it
    // again; from the fade on, it paints.
    void theContentUnderTheSplashPaintsNothingUntilTheFade()
    {
        Fixture f(true, {}, false);
        f.splashPaints = new EventCounter(QEvent::Paint, f.splash());
        f.gate->show();
        QTRY_VERIFY(f.content);
        const EventCounter contentPaints(QEvent::Paint, f.content.data());
        (new QWidget(f.content))->show();
        f.content->update();
        QTest::qWait(50);
        QCOMPARE(f.splashPaints->count, f.paintsBeforeContent);
        QCOMPARE(contentPaints.count, 0);
        f.settle();
        QTRY_VERIFY(contentPaints.count > 0);
    }

    // Software rasterisers get the flat tunnel: the 3-D one would crawl and cost more memory
    // than the rest of the application.
    void softwareRenderersAreToldFromGpus_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.7, 256 bits)") << true;
        QTest::newRow("Mesa softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("old Mesa") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("SwiftShader") << QByteArray("SwiftShader Device (Subzero)") << true;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6800 (navi21, LLVM 15.0.7)") << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
    }
    void softwareRenderersAreToldFromGpus()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRenderer(renderer), software);
    }

    void theStatusLineTellsWhetherTheContentHasSettled()
    {
        QCOMPARE(splashStatusLine(false), QStringLiteral("Connecting to the server…"));
        QCOMPARE(splashStatusLine(true), QStringLiteral("Connected"));
    }
};

// No display: the offscreen platform can make no OpenGL context.
int main(int argc, char *argv[])
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    orvex::test::prepareTestProcess();
    QApplication app(argc, argv);
    SplashGateTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_splash_gate.moc"
