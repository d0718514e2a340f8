#pragma once

#include "base/clock.h"
#include "engine/method_channel.h"
#include "host/article_window.h"
#include "host/host_menu.h"
#include "host/system_activity.h"

#include <QObject>
#include <QPointer>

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

    // Start-up; false when the UI program has no `main`.
    bool launch();

    MainWindow *mainWindow() const { return _mainWindow.get(); }
    engine::Engine *mainEngine() const { return _mainEngine.get(); }
    SystemActivity *systemActivity() const { return _systemActivity.get(); }
    ArticleWindowManager *articleWindows() const { return _articleWindows.get(); }
    DeferredBridges *mediaBridges() const { return _mediaBridges.get(); }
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
    void applicationDidFinishLaunching();
    void openDeferredBridges();
    QCoro::Task<QVariant> handleMainCall(engine::MethodCall call);
    QCoro::Task<bool> openStockInMainWindow(QVariant stock);
    void invokeMain(const QString &method);
    bool mayCloseMainWindow();
    QCoro::Task<> askBeforeQuitting();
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
    bool _mainWindowPainted = false;
    bool _raisingWindowGroup = false;
    bool _askingToQuit = false;
    bool _quitConfirmed = false;
    bool _terminated = false;
};

} // namespace orvex::host
