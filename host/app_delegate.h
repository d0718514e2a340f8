#pragma once

#include "base/clock.h"
#include "engine/method_channel.h"
#include "host/article_window.h"
#include "host/host_menu.h"
#include "host/system_activity.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace orvex::engine {
class Engine;
}

namespace orvex::host {

class ArticleWindowManager;
class DeferredBridges;
class DetailWindowManager;
class MainWindow;
class MiniFavoritesPanel;
class NotificationsBridge;

// What the host takes from its surroundings, so that tests can give their own.
struct HostEnvironment {
    Clock &clock;
    QSettings &settings;
    ArticleWindowFactory articleWindows;
    SystemActivity::Bus bus;
    // Where the libraries of the bridges opened on first use are.
    QString bridgeFolder;
};

// The spine of the host: builds the main window with the main engine running `main`, one bridge
// per channel on that engine, the menu bar, brings the application's windows forward together,
// closes the extra windows with the main window, and ends held work when the application quits.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static const QString kMainChannel;

    explicit AppDelegate(HostEnvironment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Start-up with the UI program loaded: the main window and its bridges, then `main`. False
    // when the program has no `main`.
    bool launch();

    using ProgramLoader = std::function<bool(QString *error)>;
    using StartFailure = std::function<void(const QString &reason)>;
    // Start-up of the process: the main window and its bridges at once, showing the launch
    // surface. The UI program is loaded and its `main` run after the window's first frame (or
    // when the window is not shown by the next turn, or not painted in time), so that the window
    // appears without waiting for the program's libraries. A failure goes to `failed`.
    void launchAfterFirstFrame(ProgramLoader loadProgram, StartFailure failed);

    MainWindow *mainWindow() const { return _mainWindow.get(); }
    engine::Engine *mainEngine() const { return _mainEngine.get(); }
    SystemActivity *systemActivity() const { return _systemActivity.get(); }
    ArticleWindowManager *articleWindows() const { return _articleWindows.get(); }
    DeferredBridges *mediaBridges() const { return _mediaBridges.get(); }
    DeferredBridges *updateBridges() const { return _updateBridges.get(); }
    DeferredBridges *sessionStore() const { return _sessionStore.get(); }
    DetailWindowManager *detailWindows() const { return _detailWindows.get(); }
    MiniFavoritesPanel *miniFavorites() const { return _miniFavorites.get(); }

    void run(MenuCommand command);
    void raiseMainWindow();

    // The visible, not minimised windows of the application, main window first.
    QList<QWidget *> windowGroup() const;
    void raiseWindowGroup(QWidget *key);

    // Runs once as the application quits.
    void applicationWillTerminate();

private:
    void openMainWindow();
    bool runMain();
    void applicationDidFinishLaunching();
    void mainWindowPainted();
    void startWaitingProgram();
    QCoro::Task<QVariant> handleMainCall(engine::MethodCall call);
    QCoro::Task<bool> openStockInMainWindow(QVariant stock);
    void invokeMain(const QString &method);
    bool mayCloseMainWindow();
    QCoro::Task<> askBeforeQuitting();
    QCoro::Task<> quitAfterTheUiProgram();
    void mainWindowWillClose();

    HostEnvironment _environment;
    std::unique_ptr<engine::Engine> _mainEngine;
    std::unique_ptr<MainWindow> _mainWindow;
    std::unique_ptr<engine::MethodChannel> _mainChannel;
    std::unique_ptr<DeferredBridges> _sessionStore;
    std::unique_ptr<DeferredBridges> _mediaBridges;
    std::unique_ptr<DeferredBridges> _updateBridges;
    std::unique_ptr<SystemActivity> _systemActivity;
    std::unique_ptr<ArticleWindowManager> _articleWindows;
    std::unique_ptr<DetailWindowManager> _detailWindows;
    std::unique_ptr<NotificationsBridge> _notifications;
    std::unique_ptr<MiniFavoritesPanel> _miniFavorites;
    QMetaObject::Connection _windowGroupObserver;
    std::function<void()> _waitingProgram;
    std::unique_ptr<ClockTimer> _firstFrameWait;
    std::unique_ptr<ClockTimer> _updatesWait;
    bool _mainWindowPainted = false;
    bool _updatesDue = false;
    bool _raisingWindowGroup = false;
    bool _askingToQuit = false;
    bool _quitConfirmed = false;
    bool _terminated = false;
};

} // namespace orvex::host
