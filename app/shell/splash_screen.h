#pragma once

#include "app/app_export.h"
#include "app/core/clock.h"
#include "app/shell/splash_scene_view.h"
#include "app/shell/splash_screen_launch.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

class SplashFlatTunnel;

// Builds the application content under the splash; it calls `onSettled` once it has settled.
using SplashContentBuilder
    = std::function<QWidget *(QWidget *parent, std::function<void()> onSettled)>;
// Builds the 3-D backdrop.
using SplashSceneFactory = std::function<QWidget *(QWidget *parent, SplashSceneHooks hooks)>;

struct SplashGateOptions {
    Millis minDuration {3000};
    Millis maxDuration {5000};
    // Unset: the platform's setting (and the test binding) decide.
    std::optional<bool> reduceMotion;
    // Unset: the OpenGL tunnel.
    SplashSceneFactory sceneFactory;
};

// The launch splash over the application's content. The content is built at once underneath,
// so it starts while the flight plays; the splash fades out once the content has settled and
// the flight has played long enough, or at the latest when the launch clock ends.
class ORVEX_APP_EXPORT SplashGate : public QWidget {
    Q_OBJECT
public:
    SplashGate(Clock &clock, SplashContentBuilder builder, SplashGateOptions options = {},
        QWidget *parent = nullptr);
    ~SplashGate() override;

    SplashLaunch &launch() { return *_launch; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFrame();
    void onPhaseChanged(SplashPhase phase);
    void showFlatTunnel();

    SplashLaunch *_launch = nullptr;
    QWidget *_content = nullptr;
    QPointer<QWidget> _overlay;
    QPointer<QWidget> _lockUp;
    QPointer<SplashFlatTunnel> _flatTunnel;
    QPointer<QWidget> _scene;
};

} // namespace orvex
