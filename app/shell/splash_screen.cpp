#include "app/shell/splash_screen.h"

#include "app/shell/splash_palette.h"
#include "app/shell/splash_screen_flat_tunnel.h"
#include "app/shell/splash_screen_lock_up.h"
#include "app/ui/reduced_motion.h"
#include "engine/engine.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <optional>

namespace orvex {

class SplashLockUpView : public QWidget {
public:
    SplashLockUpView(const SplashLaunch &launch, QWidget *parent) : QWidget(parent), _launch(launch)
    {
        setObjectName(QStringLiteral("launch-splash-lock-up"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Repaints when what it shows has moved on: a still lock-up changes only with its status
    // line, and a full-window repaint per frame would hold up the content being built beneath.
    void refresh()
    {
        if (!_painted || *_painted != shown())
            update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        _painted = shown();
        QPainter painter(this);
        // Without motion nothing but the night surface is behind it.
        paintSplashLockUp(painter, rect(), _painted->seconds, _painted->settled,
            _painted->still ? LockUpBackdrop::plainSurface : LockUpBackdrop::tunnel);
    }

private:
    struct Shown {
        double seconds;
        bool settled;
        bool still;
        bool operator==(const Shown &) const = default;
    };

    Shown shown() const
    {
        return {_launch.lockUpSeconds(), _launch.settled(), _launch.reduceMotion()};
    }

    const SplashLaunch &_launch;
    std::optional<Shown> _painted;
};

// The splash's dark surface with the lock-up and the flat tunnel on it. When nothing on it moves
// any more, its fade draws one picture of the lock-up and the plain surface around it at the
// fade's opacity instead of rendering the whole surface again off screen for every frame.
class SplashSurface : public QWidget {
public:
    SplashSurface(const SplashLaunch &launch, QWidget *parent) : QWidget(parent), _launch(launch)
    {
        setObjectName(QStringLiteral("launch-splash"));
        setAutoFillBackground(true);
        QPalette surface = palette();
        surface.setColor(QPalette::Window, QColor::fromRgba(splash_palette::kNight));
        setPalette(surface);
    }

    bool fadesStill() const { return !_still.isNull(); }

    void fadeStill()
    {
        // A window-sized picture would cost more to make than the fade's first frame may take.
        _stillArea = splashLockUpBounds(rect(), _launch.settled()).toAlignedRect() & rect();
        const qreal scale = devicePixelRatioF();
        _still = QImage(_stillArea.size() * scale, QImage::Format_RGB32);
        _still.setDevicePixelRatio(scale);
        _still.fill(palette().color(QPalette::Window));
        QPainter painter(&_still);
        painter.translate(-_stillArea.topLeft());
        paintSplashLockUp(painter, rect(), _launch.lockUpSeconds(), _launch.settled(),
            LockUpBackdrop::plainSurface);
        setAutoFillBackground(false);
        for (QWidget *layer : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            layer->hide();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_still.isNull())
            return;
        QPainter painter(this);
        painter.setOpacity(_launch.opacity());
        painter.setClipRegion(QRegion(rect()).subtracted(_stillArea));
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setClipping(false);
        painter.drawImage(_stillArea.topLeft(), _still);
    }

private:
    const SplashLaunch &_launch;
    QRect _stillArea;
    QImage _still;
};

SplashGate::SplashGate(
    Clock &clock, SplashContentBuilder builder, SplashGateOptions options, QWidget *parent)
    : QWidget(parent), _builder(std::move(builder)), _sceneFactory(std::move(options.sceneFactory))
{
    setObjectName(QStringLiteral("splash-gate"));
    // The test binding moves nothing either.
    _launch = new SplashLaunch(clock, options.minDuration, options.maxDuration,
        options.reduceMotion.value_or(engine::Engine::isTestBinding()), this);
    if (!options.reduceMotion && !_launch->reduceMotion()) {
        ReducedMotion &desktop = ReducedMotion::instance();
        if (desktop.isOn())
            stopMotion();
        else
            connect(&desktop, &ReducedMotion::changed, this, [this, &desktop] {
                if (desktop.isOn())
                    stopMotion();
            });
    }
    if (!_sceneFactory) {
        _sceneFactory = [&clock](QWidget *parent, SplashSceneHooks hooks) -> QWidget * {
            return SplashTunnelWidget::create(clock, std::move(hooks), parent);
        };
    }

    // The content's layer lies under the splash from the start. While the splash covers it, what
    // the content shows or changes needs no paint, and each such paint would repaint the splash
    // over it.
    _contentLayer = new QWidget(this);
    _contentLayer->setObjectName(QStringLiteral("splash-gate-content"));
    _contentLayer->setUpdatesEnabled(false);

    // The first frame is this dark surface alone: nothing it does not show is made before it.
    _overlay = new SplashSurface(*_launch, this);
    _overlay->installEventFilter(this);
    _lockUp = new SplashLockUpView(*_launch, _overlay);

    connect(_launch, &SplashLaunch::frame, this, &SplashGate::onFrame);
    connect(_launch, &SplashLaunch::phaseChanged, this, &SplashGate::onPhaseChanged);
    _launch->start();

    // A gate that is not on screen by the next turn, or whose window is not exposed in time,
    // has no first frame to wait for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                buildBehindFirstFrame();
        },
        Qt::QueuedConnection);
    _firstFrameWait = clock.singleShot(kFirstFrameWait, this, [this] { buildBehindFirstFrame(); });
}

void SplashGate::buildBehindFirstFrame()
{
    if (_builtBehindFirstFrame)
        return;
    _builtBehindFirstFrame = true;
    if (_firstFrameWait)
        _firstFrameWait->cancel(); // may be running this very call
    QPointer<SplashLaunch> launch(_launch);

    // The content goes underneath, so it starts while the splash shows.
    _content = std::exchange(_builder, nullptr)(_contentLayer, [launch] {
        if (launch)
            launch->settle();
    });
    _content->setGeometry(_contentLayer->rect());
    _content->show();

    if (_launch->reduceMotion() || _launch->sceneFailed()
        || _launch->phase() != SplashPhase::showing)
        return;
    QPointer<SplashGate> gate(this);
    _scene = std::exchange(_sceneFactory, nullptr)(this,
        SplashSceneHooks {
            .time = [launch] { return launch ? launch->flightSeconds() : 0.0; },
            .onFrame =
                [launch] {
                    if (launch)
                        launch->startFlight();
                },
            .onFailed =
                [gate] {
                    if (gate)
                        gate->showFlatTunnel();
                },
            .opacity = [launch] { return launch ? launch->opacity() : 0.0; },
            .paintOver =
                [launch](QPainter &painter, const QRectF &area) {
                    if (launch)
                        paintSplashLockUp(
                            painter, area, launch->lockUpSeconds(), launch->settled());
                },
        });
    if (_scene) {
        _scene->installEventFilter(this);
        _scene->setGeometry(rect());
        _scene->raise();
        _scene->show();
        // The scene draws the lock-up itself, above everything.
        _overlay->hide();
    }
}

SplashGate::~SplashGate() = default;

void SplashGate::resizeEvent(QResizeEvent *)
{
    for (QWidget *layer : {_contentLayer, _content, static_cast<QWidget *>(_overlay.data()),
             static_cast<QWidget *>(_lockUp.data()), _scene.data(),
             static_cast<QWidget *>(_flatTunnel.data())}) {
        if (layer)
            layer->setGeometry(rect());
    }
}

bool SplashGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _overlay && watched != _scene)
        return false;
    if (event->type() == QEvent::Paint && !_firstFramePainted) {
        _firstFramePainted = true;
        // After this frame has gone to the screen.
        QMetaObject::invokeMethod(this, &SplashGate::buildBehindFirstFrame, Qt::QueuedConnection);
    }
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        _launch->tap();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true; // nothing reaches the content while the splash shows
    default:
        return false;
    }
}

void SplashGate::stopMotion()
{
    _launch->setReduceMotion(true);
    // The backdrop leaves; the lock-up stands still on the dark surface.
    if (_scene) {
        _scene->hide();
        _scene->deleteLater();
    }
    delete _flatTunnel.data();
    if (_overlay)
        _overlay->show();
}

void SplashGate::showFlatTunnel()
{
    if (_launch->sceneFailed() || _launch->reduceMotion() || _launch->phase() == SplashPhase::gone)
        return;
    _launch->failScene();
    // The failing view may be the caller: it goes once it has returned.
    if (_scene) {
        _scene->hide();
        _scene->deleteLater();
    }
    _flatTunnel = new SplashFlatTunnel(
        [launch = QPointer<SplashLaunch>(_launch)] {
            return launch ? launch->flightSeconds() : 0.0;
        },
        _overlay);
    _flatTunnel->setGeometry(rect());
    _flatTunnel->stackUnder(_lockUp);
    _flatTunnel->show();
    _overlay->show();
    if (_launch->phase() == SplashPhase::leaving)
        onPhaseChanged(SplashPhase::leaving);
}

void SplashGate::onFrame()
{
    if (_scene)
        _scene->update();
    if (_overlay && _overlay->isVisible()) {
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(_overlay->graphicsEffect()))
            fade->setOpacity(_launch->opacity());
        if (_overlay->fadesStill())
            _overlay->update();
        _lockUp->refresh();
        if (_flatTunnel)
            _flatTunnel->update();
    }
}

void SplashGate::onPhaseChanged(SplashPhase phase)
{
    // The content shows through from the fade's first frame.
    _contentLayer->setUpdatesEnabled(true);
    if (phase == SplashPhase::gone) {
        // The tunnels and the lock-up leave the tree; the content stays. Each is unwatched
        // first: a widget being destroyed still sends events, and is then no longer of its type.
        const auto remove = [this](QObject *layer) {
            if (layer) {
                layer->removeEventFilter(this);
                delete layer;
            }
        };
        remove(_scene.data());
        remove(_overlay.data());
        return;
    }
    // Input passes to the content from the start of the fade.
    for (QWidget *layer : {static_cast<QWidget *>(_overlay.data()), _scene.data()}) {
        if (layer)
            layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (!_overlay || !_overlay->isVisible() || _overlay->graphicsEffect() || _overlay->fadesStill())
        return;
    // The still lock-up alone on the surface.
    if (_launch->reduceMotion()) {
        _overlay->fadeStill();
        return;
    }
    auto *fade = new QGraphicsOpacityEffect(_overlay);
    fade->setOpacity(_launch->opacity());
    _overlay->setGraphicsEffect(fade);
}

} // namespace orvex

#include "moc_splash_screen.cpp"
