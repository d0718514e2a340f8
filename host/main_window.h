#pragma once

#include <QMainWindow>

namespace orvex::engine {
class Engine;
}

namespace orvex::host {

// The application's main window: holds the main engine's view.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize {1240, 860};
    static constexpr QSize kMinimumSize {940, 680};

    explicit MainWindow(engine::Engine &engine);

    // Centres the window on the screen it is on.
    void centre();
};

} // namespace orvex::host
