/*
 * Runs the main window and connects the host's services to its UI program. A launch opens the
 * window with its engine, registers the bridges and runs the entry point "main", at once or after
 * the first painted frame. The program's calls arrive in handleMainCall(), and menu commands go to
 * it through invokeMain(). Bridges with heavy libraries wait for flags that the first paint and a
 * timer set. Closing the window passes a guard that asks the program about work in flight and
 * holds the close back until quitting is confirmed.
 */
#include "host/app_delegate.h"

#include "base/task_runner.h"
#include "engine/engine.h"
#include "engine/launch_surface.h"
#include "engine/platform_exception.h"
#include "host/article_window_manager.h"
#include "host/bridge_channels.h"
#include "host/channel_calls.h"
#include "host/deferred_bridges.h"
#include "host/detail_window_manager.h"
#include "host/first_paint_reporter.h"
#include "host/host_window.h"
#include "host/main_window.h"
#include "host/menu_bar_place.h"
#include "host/mini_favorites_panel.h"
#include "host/notifications/notifications_bridge.h"
#include "host/placement.h"
#include "host/quit_confirmation.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QWindow>

namespace orvex::host {

const QString AppDelegate::kMainChannel = QStringLiteral("orvextolvin/mini_favorites");

namespace {
// A window not painted by then has no first frame worth waiting for.
constexpr Millis kFirstFrameWait {1000};
// The updater's library opens this long after the first frame, not among the frames that bring
// up the shell; its calls wait meanwhile.
constexpr Millis kUpdatesAfterFirstFrame {2000};
} // namespace

AppDelegate::AppDelegate(HostEnvironment environment, QObject *parent)
    : QObject(parent), _environment(std::move(environment))
{
}

AppDelegate::~AppDelegate()
{
    // Connections to this object would otherwise end only in ~QObject, after the members are
    // destroyed. Windows going away with those members can move the focus and would call the
    // observer on a half-destroyed delegate.
    disconnect(_windowGroupObserver);
}

bool AppDelegate::launch()
{
    openMainWindow();
    return runMain();
}

// Opens the window now and keeps the loading in a closure. The first paint, the queued check for a
// hidden window and the timer can each start it; the first to come takes the closure and the
// others find nothing to run.
void AppDelegate::launchAfterFirstFrame(ProgramLoader loadProgram, StartFailure failed)
{
    openMainWindow();
    _waitingProgram = [this, loadProgram = std::move(loadProgram), failed = std::move(failed)] {
        QString error;
        if (!loadProgram(&error))
            failed(error);
        else if (!runMain())
            failed(QStringLiteral("its entry point is missing."));
    };
    // Queued, so the caller can still show the window after this function returns. A window hidden
    // even then will not paint, so the program starts without waiting for the timer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!_mainWindow->isVisible())
                startWaitingProgram();
        },
        Qt::QueuedConnection);
    _firstFrameWait
        = _environment.clock.singleShot(kFirstFrameWait, this, [this] { startWaitingProgram(); });
}

void AppDelegate::openMainWindow()
{
    // The main window with its engine and the window channel, then every other bridge: the UI
    // program may call any of them as soon as its entry point runs.
    _mainEngine = std::make_unique<engine::Engine>();
    _mainEngine->setLaunchSurface(QColor::fromRgba(engine::kLaunchSurface));
    _mainWindow = std::make_unique<MainWindow>(
        *_mainEngine, [this](MenuCommand command) { run(command); },
        rememberedMenuBarHeight(_environment.settings));
    _mainWindow->centre();
    applicationDidFinishLaunching();
}

bool AppDelegate::runMain()
{
    if (!_mainEngine->run(QStringLiteral("main")))
        return false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    return true;
}

// Needs the engine and the main window, which openMainWindow() creates just before the call. The
// bridges take the engine's messenger, so they are registered before runMain() starts the program.
void AppDelegate::applicationDidFinishLaunching()
{
    engine::BinaryMessenger &messenger = _mainEngine->messenger();
    _mainChannel = std::make_unique<engine::MethodChannel>(
        messenger, engine::BinaryMessenger::Side::Host, kMainChannel);
    forwardCalls(*_mainChannel, this, &AppDelegate::handleMainCall);
    // The stored session is read at once, while the first frame is painted and the content
    // built: the secret store's jobs run on a thread of their own. The audio, network and
    // signature libraries would slow the first frame: their bridges open after it, and a window
    // that is never shown paints no frame to wait for.
    const auto mayLoad = [this] { return _mainWindowPainted || !_mainWindow->isVisible(); };
    const QDir bridgeFolder(_environment.bridgeFolder);
    _sessionStore = std::make_unique<DeferredBridges>(messenger,
        DeferredBridges::Library {bridgeFolder.filePath(QStringLiteral("orvex_host_keychain")),
            kCreateSessionKeychainSymbol, {QStringLiteral("orvextolvin/session_store")}},
        nullptr);
    _mediaBridges = std::make_unique<DeferredBridges>(messenger,
        DeferredBridges::Library {bridgeFolder.filePath(QStringLiteral("orvex_host_media")),
            kCreateMediaBridgesSymbol,
            {QStringLiteral("orvextolvin/narration_audio"),
                QStringLiteral("orvextolvin/live_audio"),
                QStringLiteral("orvextolvin/live_audio/events")}},
        mayLoad);
    // `_updatesDue` turns true 2000 ms after the first paint. A hidden window lifts the condition
    // too, because without a paint that timer would not start.
    _updateBridges = std::make_unique<DeferredBridges>(messenger,
        DeferredBridges::Library {bridgeFolder.filePath(QStringLiteral("orvex_host_update")),
            kCreateUpdateBridgesSymbol,
            {QStringLiteral("orvextolvin/updates"), QStringLiteral("orvextolvin/updates/events")}},
        [this] { return _updatesDue || !_mainWindow->isVisible(); });
    connect(new FirstPaintReporter(_mainWindow.get(), {}), &FirstPaintReporter::painted, this,
        &AppDelegate::mainWindowPainted);
    _systemActivity = std::make_unique<SystemActivity>(messenger, _environment.bus);
    _articleWindows = std::make_unique<ArticleWindowManager>(
        messenger, _environment.articleWindows, _environment.clock);
    _detailWindows
        = std::make_unique<DetailWindowManager>(messenger, _mainWindow.get(), _environment.clock);
    _notifications = std::make_unique<NotificationsBridge>(messenger, _environment.bus);
    // Callbacks handed to other objects hold a QPointer instead of `this`, so one that runs after
    // the delegate is destroyed does nothing.
    _notifications->setRaiseMainWindow([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->raiseMainWindow();
    });
    _miniFavorites = std::make_unique<MiniFavoritesPanel>(_environment.settings,
        [self = QPointer<AppDelegate>(this)](QVariant stock) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->openStockInMainWindow(std::move(stock));
        });

    _windowGroupObserver
        = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
              // Finds the top-level widget behind the focused QWindow. When the focus leaves the
              // application `focused` is null and nothing is raised.
              for (QWidget *window : QApplication::topLevelWidgets()) {
                  if (focused && window->windowHandle() == focused)
                      raiseWindowGroup(window);
              }
          });
    _mainWindow->setCloseGuard([this] { return mayCloseMainWindow(); });
    connect(_mainWindow.get(), &MainWindow::willClose, this, &AppDelegate::mainWindowWillClose);
}

void AppDelegate::mainWindowPainted()
{
    // Set before loadIfWaiting() below, because the condition given to the media bridges reads it.
    // The waiting program starts ahead of those libraries.
    _mainWindowPainted = true;
    startWaitingProgram();
    _mediaBridges->loadIfWaiting();
    _updatesWait = _environment.clock.singleShot(kUpdatesAfterFirstFrame, this, [this] {
        // The condition of the update bridges reads this flag, so it has to be set before they are
        // told to load.
        _updatesDue = true;
        _updateBridges->loadIfWaiting();
    });
    // The menu bar is built, if the first frame only held its place, once the program has started.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Stored for the next launch, which hands this height to its MainWindow.
            rememberMenuBarHeight(
                _environment.settings, _mainWindow->menuBar()->sizeHint().height());
        },
        Qt::QueuedConnection);
}

void AppDelegate::startWaitingProgram()
{
    if (_firstFrameWait)
        _firstFrameWait->cancel(); // may be running this very call
    // The member is emptied before the closure runs, so a paint or timer arriving during the start
    // cannot run the program twice. After launch() there is no closure and this does nothing.
    if (auto start = std::exchange(_waitingProgram, nullptr))
        start();
}

// Answers the UI program's calls. The branches finish without suspending, and an unknown method
// throws, which the channel turns into a "not implemented" answer.
QCoro::Task<QVariant> AppDelegate::handleMainCall(engine::MethodCall call)
{
    if (call.method == QLatin1String("open")) {
        _miniFavorites->open(call.arguments);
        co_return true;
    }
    if (call.method == QLatin1String("close")) {
        _miniFavorites->close();
        co_return QVariant();
    }
    if (call.method == QLatin1String("setUpdateMenu")) {
        const QVariantMap arguments = call.arguments.toMap();
        const QVariant ready = arguments.value(QStringLiteral("ready"));
        const QVariant version = arguments.value(QStringLiteral("version"));
        // Types are checked because the values come from the other side as they are. A `ready`
        // that is missing or sent as the number 1 counts as false, and a version that is not a
        // string counts as absent.
        setUpdateMenu(_mainWindow ? _mainWindow->menuBar() : nullptr,
            ready.typeId() == QMetaType::Bool && ready.toBool(),
            version.typeId() == QMetaType::QString ? std::optional(version.toString())
                                                   : std::nullopt);
        co_return QVariant();
    }
    if (call.method == QLatin1String("displayModeChanged")
        || call.method == QLatin1String("favoritesChanged")) {
        _miniFavorites->forward(call.method);
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

void AppDelegate::run(MenuCommand command)
{
    switch (command) {
    case ActionId::openMiniFavorites:
        invokeMain(QStringLiteral("requestOpen"));
        break;
    case ActionId::checkForUpdates:
        raiseMainWindow();
        invokeMain(QStringLiteral("checkForUpdates"));
        break;
    case ActionId::openSettings:
        raiseMainWindow();
        invokeMain(QStringLiteral("openSettings"));
        break;
    case ActionId::quit:
        // Closes the window rather than ending the application directly, so the close guard can
        // ask about unfinished work first.
        if (_mainWindow)
            _mainWindow->close();
        break;
    default:
        // The other actions are keys and commands of the application's own window.
        break;
    }
}

void AppDelegate::invokeMain(const QString &method)
{
    if (_mainChannel)
        notifyChannel(*_mainChannel, method);
}

void AppDelegate::raiseMainWindow()
{
    bringForward(_mainWindow.get());
}

QCoro::Task<bool> AppDelegate::openStockInMainWindow(QVariant stock)
{
    if (!_mainChannel)
        co_return false;
    // The window comes forward before the program is asked to open the stock. invoke() hands an
    // error answer back as a result, so it does not leave here as an exception.
    raiseMainWindow();
    co_return isTrue(co_await _mainChannel->invoke(QStringLiteral("openStock"), stock));
}

QList<QWidget *> AppDelegate::windowGroup() const
{
    // The list can hold null, since the main window may not exist yet; the loop below drops such
    // entries along with hidden and minimised windows, so raising the group leaves those as they
    // are.
    QList<QWidget *> candidates {_mainWindow.get()};
    if (_miniFavorites && _miniFavorites->window())
        candidates << _miniFavorites->window();
    if (_detailWindows)
        candidates << _detailWindows->allWindows();
    if (_articleWindows)
        candidates << _articleWindows->allWindows();
    QList<QWidget *> group;
    for (QWidget *window : candidates) {
        if (window && window->isVisible() && !window->isMinimized())
            group << window;
    }
    return group;
}

void AppDelegate::raiseWindowGroup(QWidget *key)
{
    // Raising windows can make another one key: that must not start a second round.
    if (_raisingWindowGroup || !key)
        return;
    // Computed once before the first raise, so changes of focus during the loop do not alter the
    // order.
    const QList<QWidget *> order = groupRaiseOrder(windowGroup(), key);
    _raisingWindowGroup = true;
    for (QWidget *window : order)
        window->raise();
    _raisingWindowGroup = false;
}

// The guard has to answer at once, while the program's answer takes time. The first close is
// therefore refused and starts the question, closes made meanwhile are refused without asking
// twice, and the close repeated by quitAfterTheUiProgram() passes because `_quitConfirmed` is set.
bool AppDelegate::mayCloseMainWindow()
{
    if (_quitConfirmed || !_mainChannel)
        return true;
    if (!_askingToQuit) {
        _askingToQuit = true;
        // The last argument receives an exception and clears the flag: left set, it would have
        // every later close refused without a question.
        spawn(this, askBeforeQuitting(), [this](std::exception_ptr) { _askingToQuit = false; });
    }
    return false;
}

QCoro::Task<> AppDelegate::askBeforeQuitting()
{
    // The delegate can be destroyed while this coroutine waits for the answer, so its members are
    // touched only after the pointer has been checked.
    const QPointer<AppDelegate> self(this);
    const engine::MethodResult answer
        = co_await _mainChannel->invoke(QStringLiteral("inFlightWork"));
    if (!self || !_mainWindow)
        co_return;
    // Captures the QPointer, so it can be called after this coroutine has ended or the delegate is
    // gone. A refusal clears the flag and the next close asks again; a confirmation leaves it set
    // while the program winds down, so closes in between start no second question.
    const auto quit = [self](bool confirmed) {
        if (!self)
            return;
        if (!confirmed) {
            self->_askingToQuit = false;
            return;
        }
        spawn(self.data(), self->quitAfterTheUiProgram(),
            [self](std::exception_ptr) { self->_askingToQuit = false; });
    };
    const QStringList work = inFlightWorkLabels(answer);
    // With nothing in flight the quit goes ahead without a dialog.
    if (work.isEmpty())
        quit(true);
    else
        confirmQuit(_mainWindow.get(), work, quit);
}

QCoro::Task<> AppDelegate::quitAfterTheUiProgram()
{
    // The UI program ends its voice session and hands over its usage reports first.
    const QPointer<AppDelegate> self(this);
    // The answer is ignored. invoke() returns an error or "not implemented" as a result, where
    // invokeMethod() would throw and stop the quit.
    co_await _mainChannel->invoke(QStringLiteral("exitRequested"));
    if (!self)
        co_return;
    _askingToQuit = false;
    // Must be set before close(), which runs the guard again: without it the guard would ask once
    // more instead of letting the window go.
    _quitConfirmed = true;
    if (_mainWindow)
        _mainWindow->close();
}

// Closes the secondary windows along with the main one. By default Qt ends an application when its
// last visible window closes, so one left open would keep it running.
void AppDelegate::mainWindowWillClose()
{
    _miniFavorites->close();
    _articleWindows->closeAll();
    _detailWindows->setTerminating();
    _detailWindows->closeAll();
}

void AppDelegate::applicationWillTerminate()
{
    // Makes a repeated call do nothing, so the activity is ended and the media bridges are shut
    // down once. The null checks cover a delegate whose bridges were not created.
    if (_terminated)
        return;
    _terminated = true;
    if (_systemActivity)
        _systemActivity->end();
    if (_mediaBridges)
        _mediaBridges->shutdown();
    if (_detailWindows)
        _detailWindows->setTerminating();
}

} // namespace orvex::host

#include "moc_app_delegate.cpp"
