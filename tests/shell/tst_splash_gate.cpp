#include "app/shell/splash_screen.h"
#include "app/shell/splash_screen_flat_tunnel.h"
#include "app/shell/splash_screen_lock_up.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>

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

struct Fixture {
    explicit Fixture(std::optional<bool> reduceMotion = false, SplashSceneFactory factory = {})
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
                content = new Content(parent);
                content->setObjectName(QStringLiteral("content"));
                return content.data();
            },
            options);
        gate->resize(400, 300);
        gate->show();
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
        QCOMPARE(f.content->parentWidget(), f.gate.get());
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
            view = SplashTunnelView::create(Clock::system(), std::move(hooks), parent);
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
        f.run(96ms, false);
        f.settle();
        QCOMPARE(f.gate->launch().phase(), SplashPhase::leaving);
        f.run(480ms, false);
        QVERIFY(!f.splash());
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
