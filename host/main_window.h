#pragma once

#include "engine/method_channel.h"
#include "host/host_menu.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

namespace orvex::engine {
class Engine;
}

namespace orvex::host {

// The application's main window: the menu bar over the main engine's view at its content size.
// It answers "orvextolvin/window" (full screen).
// Given the bar's height, it only holds the bar's place until the bar is first asked for, so its
// first frame lays out no text.
// Before it closes it asks its close guard, which may hold the close back (to confirm quitting).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize {1240, 860};
    static constexpr QSize kMinimumContentSize {940, 680};

    MainWindow(engine::Engine &engine, std::function<void(MenuCommand)> runMenuCommand,
        std::optional<int> menuBarHeight = std::nullopt);
    ~MainWindow() override;

    // The menu bar with its menus, built now if only its place was held. It hides
    // QMainWindow::menuBar(), which would put an empty bar in that place.
    QMenuBar *menuBar();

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
    std::function<void(MenuCommand)> _runMenuCommand; // until the bar is built
    QMenuBar *_menuBar = nullptr;
    CloseGuard _closeGuard;
};

} // namespace orvex::host
