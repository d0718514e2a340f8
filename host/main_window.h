#pragma once

#include "engine/method_channel.h"
#include "host/host_menu.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace orvex::engine {
class Engine;
}

namespace orvex::host {

// The application's main window: the menu bar over the main engine's view at its content size.
// It answers "orvextolvin/window" (full screen).
// Before it closes it asks its close guard, which may hold the close back (to confirm quitting).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize {1240, 860};
    static constexpr QSize kMinimumContentSize {940, 680};

    MainWindow(engine::Engine &engine, std::function<void(MenuCommand)> runMenuCommand);
    ~MainWindow() override;

    // Centres the window on the screen it is on.
    void centre();

    using CloseGuard = std::function<bool()>;
    void setCloseGuard(CloseGuard guard) { _closeGuard = std::move(guard); }

Q_SIGNALS:
    void willClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<QVariant> handleWindowCall(engine::MethodCall call);

    engine::MethodChannel _windowChannel;
    CloseGuard _closeGuard;
};

} // namespace orvex::host
