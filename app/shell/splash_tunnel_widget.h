#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QOpenGLWidget>

#include <functional>
#include <memory>

class QPainter;

namespace orvex {

class SplashSceneRenderer;
class SplashTunnel;

// What the splash gives its 3-D backdrop.
struct SplashSceneHooks {
    // The flight time to draw, in seconds.
    std::function<double()> time;
    // Every drawn frame of the tunnel, before it moves on.
    std::function<void()> onFrame;
    // The scene cannot be built or drawn; called once, never after the view is gone.
    std::function<void()> onFailed;
    // How opaque the whole backdrop is (the splash fades out with it).
    std::function<double()> opacity;
    // Draws what lies above the tunnel (the lock-up) into `area`.
    std::function<void(QPainter &, const QRectF &)> paintOver;
};

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser rather than a GPU.
ORVEX_APP_EXPORT bool isSoftwareRenderer(QByteArrayView renderer);

// Which OpenGL renderers may draw the tunnel: a software rasteriser draws it at a fraction of the
// frame rate and costs more memory than the rest of the application.
enum class SplashRenderers { gpuOnly, softwareToo };

// The flight through the tunnel of market panels, drawn with OpenGL. It shows the splash's dark
// surface until its panel pictures and its scene are ready, then one tunnel frame per repaint.
// Its owner repaints it once per frame. It lies above the widgets beneath it and is premultiplied
// by the hooks' opacity, so the content shows through as the splash fades.
class ORVEX_APP_EXPORT SplashTunnelWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    // How long the view may wait for its OpenGL context before it counts as failed.
    static constexpr Millis kContextWait {1000};

    // The view, or none where this platform can make no OpenGL context with one of `renderers`;
    // then `hooks.onFailed` follows on the next turn. (A window that has held an OpenGL widget
    // composes through OpenGL from then on, so none is made where that cannot work.)
    static QWidget *create(Clock &clock, SplashSceneHooks hooks, QWidget *parent,
        SplashRenderers renderers = SplashRenderers::gpuOnly);

    SplashTunnelWidget(Clock &clock, SplashSceneHooks hooks, QWidget *parent = nullptr);
    ~SplashTunnelWidget() override;

    // The scene is built and drawing.
    bool isRunning() const;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void build();
    void fail();
    void releaseScene();

    Clock &_clock;
    SplashSceneHooks _hooks;
    std::unique_ptr<SplashSceneRenderer> _renderer;
    std::unique_ptr<SplashTunnel> _tunnel;
    std::unique_ptr<ClockTimer> _contextWait;
    QList<QImage> _panels;
    qint64 _lastFrameMs = -1;
    bool _failed = false;
};

} // namespace orvex
