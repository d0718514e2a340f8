#include "app/shell/splash_tunnel_widget.h"

#include "app/shell/splash_palette.h"
#include "app/shell/splash_panels.h"
#include "app/shell/splash_scene_renderer.h"
#include "app/shell/splash_scene_tunnel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

namespace orvex {

namespace {

constexpr quint64 kSceneSeed = 84;

// Only a kernel graphics device gives OpenGL a GPU; looking for one costs nothing, while
// loading the driver to ask it costs tens of megabytes.
bool hasGraphicsDevice()
{
#ifdef Q_OS_LINUX
    return !QDir(QStringLiteral("/dev/dri")).isEmpty(QDir::System | QDir::NoDotAndDotDot)
        || QFile::exists(QStringLiteral("/dev/nvidiactl"));
#else
    return true;
#endif
}

// Whether this platform can make an OpenGL context drawn by one of `renderers`.
bool canMakeContext(SplashRenderers renderers)
{
    if (renderers == SplashRenderers::gpuOnly && !hasGraphicsDevice())
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const auto *name
        = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const bool software = isSoftwareRenderer(name ? QByteArrayView(name) : QByteArrayView());
    context.doneCurrent();
    return renderers == SplashRenderers::softwareToo || !software;
}

} // namespace

SplashTunnelWidget::SplashTunnelWidget(Clock &clock, SplashSceneHooks hooks, QWidget *parent)
    : QOpenGLWidget(parent), _clock(clock), _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("splash-tunnel-view"));
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    setFormat(format);
    // Composed above the widgets beneath, with its alpha, so the content shows as it fades.
    setAttribute(Qt::WA_AlwaysStackOnTop);

    // A platform that makes contexts but never gives this widget one counts as failed too.
    _contextWait = _clock.singleShot(kContextWait, this, [this] {
        if (!_renderer)
            fail();
    });

    deliverSplashPanels(SplashTunnel::kMaterials, true, this, [this](const QList<QImage> &panels) {
        if (panels.isEmpty()) {
            fail();
            return;
        }
        _panels = panels;
        build();
    });
}

bool isSoftwareRenderer(QByteArrayView renderer)
{
    const QByteArray name = renderer.toByteArray().toLower();
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer",
             "swiftshader", "microsoft basic render"}) {
        if (name.contains(software))
            return true;
    }
    return false;
}

QWidget *SplashTunnelWidget::create(
    Clock &clock, SplashSceneHooks hooks, QWidget *parent, SplashRenderers renderers)
{
    if (canMakeContext(renderers))
        return new SplashTunnelWidget(clock, std::move(hooks), parent);
    QObject *context = parent ? static_cast<QObject *>(parent) : qApp;
    QMetaObject::invokeMethod(
        context, [onFailed = std::move(hooks.onFailed)] { onFailed(); }, Qt::QueuedConnection);
    return nullptr;
}

SplashTunnelWidget::~SplashTunnelWidget()
{
    // The context outlives this part of the object; it must not call back into it.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    releaseScene();
}

bool SplashTunnelWidget::isRunning() const
{
    return _tunnel != nullptr;
}

void SplashTunnelWidget::releaseScene()
{
    if (!_renderer)
        return;
    makeCurrent();
    _renderer.reset();
    doneCurrent();
}

void SplashTunnelWidget::initializeGL()
{
    if (_failed)
        return;
    try {
        _renderer = std::make_unique<SplashSceneRenderer>();
    } catch (const SplashSceneError &error) {
        qWarning("splash: %s", error.what());
        fail();
        return;
    }
    _contextWait.reset();
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, &SplashTunnelWidget::releaseScene);
    build();
}

// Runs once both the renderer and the panel pictures are there, whichever came last.
void SplashTunnelWidget::build()
{
    if (_failed || !_renderer || _panels.isEmpty() || _tunnel)
        return;
    makeCurrent();
    try {
        _renderer->setMaterials(_panels);
        _tunnel = std::make_unique<SplashTunnel>(kSceneSeed);
    } catch (const SplashSceneError &error) {
        qWarning("splash: %s", error.what());
        fail();
    }
    doneCurrent();
    _panels.clear(); // the textures hold them now
    update();
}

void SplashTunnelWidget::paintGL()
{
    const double opacity = _hooks.opacity();
    if (_tunnel && !_failed) {
        const qint64 nowMs = _clock.monotonicMs();
        const double dt = _lastFrameMs < 0 ? 0.0 : double(nowMs - _lastFrameMs) / 1000.0;
        _lastFrameMs = nowMs;
        _hooks.onFrame();
        const double t = _hooks.time();
        _tunnel->tick(t, dt);
        const QSize pixels = size() * devicePixelRatio();
        try {
            _renderer->draw(*_tunnel, _tunnel->camera(t), pixels, defaultFramebufferObject(),
                opacity, float(nowMs % 1000));
        } catch (const SplashSceneError &error) {
            qWarning("splash: %s", error.what());
            fail();
            return;
        }
    } else {
        const QColor surface = QColor::fromRgba(splash_palette::kNight);
        QOpenGLFunctions *gl = context()->functions();
        gl->glClearColor(float(surface.redF() * opacity), float(surface.greenF() * opacity),
            float(surface.blueF() * opacity), float(opacity));
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    QPainter painter(this);
    painter.setOpacity(opacity);
    _hooks.paintOver(painter, rect());
}

void SplashTunnelWidget::fail()
{
    if (_failed)
        return;
    _failed = true;
    if (_contextWait)
        _contextWait->cancel(); // may be running this very call
    // Told on the next turn, so the owner may remove this view at once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto onFailed = _hooks.onFailed; // the owner may destroy this view in the call
            onFailed();
        },
        Qt::QueuedConnection);
}

} // namespace orvex

#include "moc_splash_tunnel_widget.cpp"
