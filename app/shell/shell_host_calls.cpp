/*
 * Carries calls between the host and the shell in both directions. Host calls arrive in handle(),
 * which picks the shell action by method name and returns its answer; the shell's open command and
 * the host's "requestOpen" both end in openMiniFavorites(). News for the host leaves through
 * send(), which waits for no answer. The last menu state and display mode are remembered here so
 * that repeats are not sent.
 */
#include "app/shell/shell_host_calls.h"

#include "app/core/host_values.h"
#include "app/core/orvex_api.h"
#include "app/models/stock.h"
#include "app/shared/favorites_store.h"
#include "app/shared/shell_commands.h"
#include "app/shell/desktop_shell.h"
#include "app/ui/display_controller.h"
#include "app/windows/mini_favorites_host.h"
#include "base/task_runner.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

namespace orvex {

const QString ShellHostCalls::kChannel = QStringLiteral("orvextolvin/mini_favorites");
const QString ShellHostCalls::kDetailWindowsChannel = QStringLiteral("orvextolvin/detail_windows");

namespace {

// A call whose answer nobody waits for; a missing host or a host failure changes nothing.
QCoro::Task<> notify(engine::MethodChannel &channel, QString method, QVariant arguments = {})
{
    try {
        co_await channel.invokeMethod(method, arguments);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
}

// Opens the panel; the answer only matters to the host's own callers.
QCoro::Task<> openPanel(QPointer<ShellHostCalls> calls)
{
    if (calls)
        co_await calls->openMiniFavorites();
}

void send(engine::MethodChannel &channel, const QString &method, QVariant arguments = {})
{
    // Reached only by failures that notify() does not swallow, so a host without the method leaves
    // no warning.
    spawn(notify(channel, method, std::move(arguments)), [](std::exception_ptr failure) {
        qWarning("A call to the host failed: %s", qPrintable(failureText(failure)));
    });
}

} // namespace

// The mode is read at construction, so a first change signal that leaves it as it was sends
// nothing. The display controller is held by reference and must outlive this object.
ShellHostCalls::ShellHostCalls(DesktopShell &shell, engine::BinaryMessenger &messenger,
    DisplayController &display, QObject *parent)
    : QObject(parent),
      _shell(&shell),
      _display(display),
      _displayMode(display.mode()),
      _channel(std::make_unique<engine::MethodChannel>(
          messenger, engine::BinaryMessenger::Side::App, kChannel)),
      _detailWindows(std::make_unique<engine::MethodChannel>(
          messenger, engine::BinaryMessenger::Side::App, kDetailWindowsChannel))
{
    _channel->setMethodCallHandler(
        [this](engine::MethodCall call) { return handle(std::move(call)); });
    connect(&display, &DisplayController::changed, this, &ShellHostCalls::displayModeChanged);
    // The mini panel reads the favourites with a client of its own: it reloads when told.
    connect(&FavoritesStore::of(shell.api()), &FavoritesStore::saved, this,
        [this] { send(*_channel, QStringLiteral("favoritesChanged")); });
    // Nobody waits on this command, so a failure to open is dropped.
    connect(&shell.commands(), &ShellCommands::openMiniFavorites, this,
        [this] { spawn(this, openPanel(this), [](std::exception_ptr) {}); });
}

ShellHostCalls::~ShellHostCalls() = default;

QCoro::Task<QVariant> ShellHostCalls::handle(engine::MethodCall call)
{
    // With the shell gone every call gets an empty value, the same answer an unknown method gets
    // at the end.
    if (!_shell)
        co_return QVariant();
    if (call.method == QLatin1String("requestOpen"))
        co_return co_await openMiniFavorites();
    if (call.method == QLatin1String("openStock"))
        co_return openStockFromHost(call.arguments);
    if (call.method == QLatin1String("inFlightWork")) {
        QVariantList work;
        for (const QString &label : _shell->inFlightWork())
            work << label;
        co_return work;
    }
    if (call.method == QLatin1String("exitRequested")) {
        // "exit" is returned only after the preparation has finished; if it throws, that answer is
        // not given.
        co_await _shell->prepareToExit();
        co_return QStringLiteral("exit");
    }
    if (call.method == QLatin1String("openSettings")) {
        _shell->navigate(AppPage::settings);
        co_return true;
    }
    if (call.method == QLatin1String("checkForUpdates")) {
        // Settings with its update section brought forward.
        _shell->navigate(AppPage::settings);
        _shell->commands().raiseSettingsUpdatesFocus();
        co_return true;
    }
    co_return QVariant();
}

QCoro::Task<bool> ShellHostCalls::openMiniFavorites()
{
    if (!_shell)
        co_return false;
    if (!_shell->signedIn()) {
        _shell->showMessage(QString::fromUtf8(kSignInFirst));
        co_return false;
    }
    // The session is exported only after the sign-in check, and turned into a variant because that
    // is what the channel carries.
    co_return co_await MiniFavoritesHost::open(
        *_channel, variantFromJson(_shell->api().exportSession()));
}

bool ShellHostCalls::openStockFromHost(const QVariant &arguments)
{
    // Anything but a map is refused before parsing, as is every call while the shell is gone or
    // signed out.
    if (!_shell || !_shell->signedIn() || arguments.typeId() != QMetaType::QVariantMap)
        return false;
    try {
        Stock stock = Stock::fromJson(jsonFromVariant(arguments).as_object());
        // Such a stock may parse without error, yet there is nothing to open it by.
        if (stock.symbol().isEmpty())
            return false;
        _shell->openStock(std::move(stock), true);
        return true;
    } catch (const std::exception &) {
        // A field of the wrong type: the panel's stock is not one to show.
        return false;
    }
}

void ShellHostCalls::setUpdateMenu(bool ready, const std::optional<QString> &version)
{
    // One string stands for the whole state: ready with version 2.1 gives "ready:2.1", ready
    // without a version gives "ready:", and not ready gives "none" whatever the version.
    const QString key
        = ready ? QStringLiteral("ready:") + version.value_or(QString()) : QStringLiteral("none");
    // The remembered key starts unset and equals no string, so the first call is sent even when it
    // is "none".
    if (key == _lastUpdateMenuKey)
        return;
    // Kept whether or not the host takes the call, so an unchanged state is not tried again.
    _lastUpdateMenuKey = key;
    QVariantMap arguments {{QStringLiteral("ready"), ready}};
    if (ready && version)
        arguments.insert(QStringLiteral("version"), *version);
    send(*_channel, QStringLiteral("setUpdateMenu"), arguments);
}

void ShellHostCalls::displayModeChanged()
{
    // The signal alone does not prove a new mode, so it is compared with the last one passed on.
    if (_display.mode() == _displayMode)
        return;
    _displayMode = _display.mode();
    // Neither call carries the mode; the receivers are told only that it changed.
    send(*_channel, QStringLiteral("displayModeChanged"));
    send(*_detailWindows, QStringLiteral("displayModeChanged"));
}

} // namespace orvex

#include "moc_shell_host_calls.cpp"
