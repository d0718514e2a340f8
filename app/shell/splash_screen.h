#pragma once

#include "app/app_export.h"
#include "app/shell/splash_screen_launch.h"
#include "app/shell/splash_tunnel_widget.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class SplashFlatTunnel;
class SplashLockUpView;
class SplashSurface;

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
    // Unset: the OpenGL tunnel where a GPU draws it.
    SplashSceneFactory sceneFactory;
};

// The launch splash over the application's content. Its first frame is the dark surface alone;
// right after it the content is built underneath, so it starts while the flight plays, and the
// backdrop is set up. The splash fades out once the content has settled and the flight has
// played long enough, or at the latest when the launch clock ends.
class ORVEX_APP_EXPORT SplashGate : public QWidget {
    Q_OBJECT
public:
    // The longest wait for the first frame before the content is built anyway.
    static constexpr Millis kFirstFrameWait {1000};

    SplashGate(Clock &clock, SplashContentBuilder builder, SplashGateOptions options = {},
        QWidget *parent = nullptr);
    ~SplashGate() override;

    SplashLaunch &launch() { return *_launch; }
    // The first frame has been shown and the content and backdrop exist.
    bool builtBehindFirstFrame() const { return _builtBehindFirstFrame; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBehindFirstFrame();
    void onFrame();
    void onPhaseChanged(SplashPhase phase);
    void showFlatTunnel();
    // The desktop asks for no animations: the still lock-up alone.
    void stopMotion();

    SplashLaunch *_launch = nullptr;
    QWidget *_contentLayer = nullptr;
    QWidget *_content = nullptr;
    QPointer<SplashSurface> _overlay;
    QPointer<SplashLockUpView> _lockUp;
    QPointer<SplashFlatTunnel> _flatTunnel;
    QPointer<QWidget> _scene;
    SplashContentBuilder _builder;
    SplashSceneFactory _sceneFactory;
    std::unique_ptr<ClockTimer> _firstFrameWait;
    bool _firstFramePainted = false;
    bool _builtBehindFirstFrame = false;
};

} // namespace orvex
