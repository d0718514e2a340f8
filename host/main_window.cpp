/*
 * Puts the engine's view under the menu bar, answers full-screen calls from the window channel and
 * lets a guard refuse a close. The bar is built either in the constructor, when no height is
 * given, or at the first call of menuBar(), which replaces the place holder. The menu callback
 * waits in a member until then.
 */
#include "host/main_window.h"

#include "engine/engine.h"
#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/menu_bar_place.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>

namespace orvex::host {

namespace {
const QString kWindowChannel = QStringLiteral("orvextolvin/window");
}

MainWindow::MainWindow(engine::Engine &engine, std::function<void(MenuCommand)> runMenuCommand,
    std::optional<int> menuBarHeight)
    : _windowChannel(engine.messenger(), engine::BinaryMessenger::Side::Host, kWindowChannel)
{
    setWindowTitle(QStringLiteral("OrvexTolvin"));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
    // The sizes are the engine view's; the menu bar comes on top of them.
    QWidget *view = engine.view();
    view->setMinimumSize(kMinimumContentSize);
    setCentralWidget(view);
    // Must be stored before the height is worked out below: without a given height, menuBar()
    // builds the bar there and uses the callback up.
    _runMenuCommand = std::move(runMenuCommand);
    if (menuBarHeight)
        setMenuWidget(new MenuBarPlace(*menuBarHeight));
    // With a bar height of 24 the window becomes 1240 by 884, which leaves the view its 860.
    const int barHeight = menuBarHeight ? *menuBarHeight : menuBar()->sizeHint().height();
    resize(kContentSize.width(), kContentSize.height() + barHeight);

    forwardCalls(_windowChannel, this, &MainWindow::handleWindowCall);
}

MainWindow::~MainWindow() = default;

QMenuBar *MainWindow::menuBar()
{
    if (!_menuBar) {
        _menuBar = new QMenuBar;
        // The exchange empties the member, since the bar's actions hold their own copies from here
        // on.
        buildMenuBar(*_menuBar, std::exchange(_runMenuCommand, nullptr));
        setMenuBar(_menuBar); // the place holder goes
        // Shown now rather than on the next turn: meanwhile the content would take the bar's
        // height and give it back, and each change of its size repaints all of it.
        _menuBar->show();
    }
    return _menuBar;
}

void MainWindow::centre()
{
    if (const QScreen *screen = this->screen()) {
        // The frame with its decorations is centred, in the area that the desktop's panels leave
        // free; move() also places the frame's corner.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A refused close emits no willClose; without a guard the window closes at once.
    if (_closeGuard && !_closeGuard()) {
        event->ignore();
        return;
    }
    Q_EMIT willClose();
    event->accept();
}

QCoro::Task<QVariant> MainWindow::handleWindowCall(engine::MethodCall call)
{
    if (call.method == QLatin1String("setFullScreen")) {
        // An argument of another type, such as the number 1, counts as false.
        const bool fullScreen
            = call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool();
        // Asking for the present state does nothing; showNormal() would otherwise also undo a
        // maximised window.
        if (isFullScreen() != fullScreen) {
            if (fullScreen)
                showFullScreen();
            else
                showNormal();
        }
        co_return QVariant();
    }
    if (call.method == QLatin1String("isFullScreen"))
        co_return isFullScreen();
    throw engine::MethodNotImplemented();
}

} // namespace orvex::host

#include "moc_main_window.cpp"
