// Splash frame times, each beside a baseline of the same size drawn in the same process: the
// flat tunnel against one bare filled rectangle painted with QPainter, the OpenGL tunnel against
// one cleared framebuffer of the same size. Counters give both medians and their ratio.
#include "app/shell/splash_panels.h"
#include "app/shell/splash_scene_renderer.h"
#include "app/shell/splash_scene_tunnel.h"
#include "app/shell/splash_screen_flat_tunnel.h"
#include "bench/bench_timing.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace orvex;

namespace {

const QSize kFrame(1240, 860);
const QColor kSurface = QColor::fromRgba(0xFF0E0704);

QList<QImage> panels(int count, bool mirrored)
{
    QList<QImage> images;
    for (QFuture<QImage> &future : paintSplashPanels(count, mirrored)) {
        future.waitForFinished();
        images.append(future.result());
    }
    return images;
}

// Runs `baseline` and then `frame` at each flight time, timing both; the benchmark's own time is
// the frame's, and counters give both medians and their ratio.
template<typename Baseline, typename Frame>
void measure(benchmark::State &state, Baseline &&baseline, Frame &&frame)
{
    std::vector<double> frames;
    std::vector<double> baselines;
    int n = 0;
    for (auto _ : state) {
        const double t = 0.05 * (n++ % 80); // start to arrival and beyond
        baselines.push_back(millisecondsOf(baseline));
        frames.push_back(millisecondsOf([&] { frame(t); }));
        state.SetIterationTime(frames.back() / 1000);
    }
    const double frameMs = median(frames);
    const double baselineMs = median(baselines);
    state.counters["frame_ms"] = frameMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? frameMs / baselineMs : 0;
}

void flatTunnelFrame(benchmark::State &state)
{
    const QList<QImage> images = panels(6, false);
    QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
    measure(
        state,
        [&] {
            QPainter painter(&target);
            painter.fillRect(QRect(QPoint(0, 0), kFrame), kSurface);
        },
        [&](double t) {
            QPainter painter(&target);
            painter.fillRect(QRect(QPoint(0, 0), kFrame), kSurface);
            paintFlatTunnel(painter, kFrame, t, images);
        });
}
BENCHMARK(flatTunnelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void gpuTunnelFrame(benchmark::State &state)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context (run under an X server with Mesa)");
        return;
    }
    {
        QOpenGLFramebufferObject target(kFrame);
        QOpenGLFunctions *gl = context.functions();
        std::unique_ptr<SplashSceneRenderer> renderer;
        try {
            renderer = std::make_unique<SplashSceneRenderer>();
            renderer->setMaterials(panels(SplashTunnel::kMaterials, true));
        } catch (const SplashSceneError &error) {
            state.SkipWithError(error.what());
            context.doneCurrent();
            return;
        }
        SplashTunnel tunnel;
        measure(
            state,
            [&] {
                target.bind();
                gl->glClearColor(0.05f, 0.03f, 0.02f, 1);
                gl->glClear(GL_COLOR_BUFFER_BIT);
                gl->glFinish();
            },
            [&](double t) {
                tunnel.tick(t, 1.0 / 60);
                renderer->draw(tunnel, tunnel.camera(t), kFrame, target.handle(), 1.0, float(t));
                gl->glFinish();
            });
    }
    context.doneCurrent();
}
BENCHMARK(gpuTunnelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
