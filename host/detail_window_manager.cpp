/*
 * Keeps the open detail windows in a map by id and stands between them and the main engine.
 * Requests from the main engine enter through handleMain(), which opens or updates entries and
 * passes session and display mode changes to every window. In the other direction, entries call
 * frameChanged(), windowWillClose(), setLocked() and selectStock(), which become messages on the
 * main channel. An entry is put in the map before it is placed and leaves it only on a later turn
 * of the event loop after its close.
 */
#include "host/detail_window_manager.h"

#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/channel_calls.h"
#include "host/detail_window_entry.h"
#include "host/host_window.h"
#include "host/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace orvex::host {

// The same name serves the main engine and each detail window; they stay apart because every
// engine has its own messenger.
const QString DetailWindowManager::kChannel = QStringLiteral("orvextolvin/detail_windows");

namespace {

const QString kWindow = QStringLiteral("window");
const QString kId = QStringLiteral("id");
const QString kLocked = QStringLiteral("locked");
const QString kSymbol = QStringLiteral("symbol");
const QString kSetLocked = QStringLiteral("setLocked");
const QString kSelectStock = QStringLiteral("selectStock");

// Gives none instead of an empty map, so that a missing session differs from an empty one.
std::optional<QVariantMap> mapOrNone(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// The window id of a spec: a non-empty string, else none.
std::optional<QString> specId(const std::optional<QVariantMap> &spec)
{
    if (!spec)
        return std::nullopt;
    const QVariant id = spec->value(kId);
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

QVariantMap frameMap(const QRect &frame)
{
    return {{QStringLiteral("x"), double(frame.x())}, {QStringLiteral("y"), double(frame.y())},
        {QStringLiteral("width"), double(frame.width())},
        {QStringLiteral("height"), double(frame.height())}};
}

} // namespace

DetailWindowManager::DetailWindowManager(
    engine::BinaryMessenger &messenger, QWidget *mainWindow, Clock &clock, QObject *parent)
    : QObject(parent),
      _mainChannel(messenger, engine::BinaryMessenger::Side::Host, kChannel),
      _mainWindow(mainWindow),
      _clock(clock)
{
    forwardCalls(_mainChannel, this, &DetailWindowManager::handleMain);
}

// Defined here because the header only declares DetailWindowEntry, and destroying the map's
// unique_ptrs needs the complete type.
DetailWindowManager::~DetailWindowManager() = default;

// The list is a copy, in id order, and still includes a closing window until its entry is erased.
QList<QWidget *> DetailWindowManager::allWindows() const
{
    QList<QWidget *> windows;
    for (const auto &[id, entry] : _windows)
        windows << entry->window();
    return windows;
}

QCoro::Task<QVariant> DetailWindowManager::handleMain(engine::MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    if (call.method == QLatin1String("open")) {
        const std::optional<QVariantMap> spec = mapOrNone(arguments.value(kWindow));
        const std::optional<QString> id = specId(spec);
        // Without a usable id the call is refused before the session or any window changes.
        if (!id)
            co_return false;
        // Stored before the window is created, so that its engine's first getState already finds
        // it. An "open" without a session map clears the stored session.
        setSession(mapOrNone(arguments.value(QStringLiteral("session"))));
        const QVariant focusValue = arguments.value(QStringLiteral("focus"));
        // A missing or non-boolean value means focus.
        const bool focus = focusValue.typeId() != QMetaType::Bool || focusValue.toBool();
        // An id that is already open gets the new spec in its existing window, which isn't placed
        // again.
        if (const auto open = _windows.find(*id); open != _windows.end()) {
            open->second->update(*spec, true);
            if (focus)
                bringForward(open->second->window());
            co_return true;
        }
        co_return this->open(*id, *spec, focus);
    }
    if (call.method == QLatin1String("update")) {
        const std::optional<QVariantMap> spec = mapOrNone(arguments.value(kWindow));
        // An update for an unknown id or a spec without one is ignored, and the answer is null
        // either way.
        if (const std::optional<QString> id = specId(spec)) {
            if (const auto open = _windows.find(*id); open != _windows.end())
                open->second->update(*spec, true);
        }
        co_return QVariant();
    }
    if (call.method == QLatin1String("closeAll")) {
        closeAll();
        co_return QVariant();
    }
    if (call.method == QLatin1String("sessionChanged")) {
        setSession(mapOrNone(arguments.value(QStringLiteral("session"))));
        co_return QVariant();
    }
    if (call.method == QLatin1String("displayModeChanged")) {
        sendToEveryWindow(QStringLiteral("displayModeChanged"));
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

bool DetailWindowManager::open(const QString &id, const QVariantMap &spec, bool focus)
{
    std::unique_ptr<DetailWindowEntry> created = DetailWindowEntry::create(id, spec, *this);
    if (!created)
        return false;
    DetailWindowEntry &entry = *created;
    // Must come before place(), which counts the map's entries. The reference above stays valid,
    // as only the pointer moves.
    _windows[id] = std::move(created);
    place(entry, spec);
    // Reports the starting frame at once, without the delay used for later moves.
    frameChanged(entry);
    HostWindow *window = entry.window();
    if (focus) {
        bringForward(window);
    } else {
        // In front, but neither active nor taking the keyboard.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->raise();
        // Switched back so that later shows can activate the window normally.
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    return true;
}

void DetailWindowManager::place(DetailWindowEntry &entry, const QVariantMap &spec)
{
    HostWindow *window = entry.window();
    DetailPlacementInput input;
    input.frame = spec.value(QStringLiteral("frame"));
    input.display = spec.value(QStringLiteral("display"));
    input.currentSize = window->size();
    // The number of other windows in the map, as this one is already counted: 0 for the first
    // window, 2 for the third.
    input.cascade = int(_windows.size()) - 1;
    input.screens = connectedScreens();
    // Centring uses the main window's screen, or the primary one when there is no main window or
    // it has no screen.
    const QScreen *screen = _mainWindow ? _mainWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        input.centring = QRectF(screen->availableGeometry());
    // Without any screen the window system places the window itself.
    if (const std::optional<QRectF> frame = detailWindowFrame(input))
        window->setGeometry(frame->toRect());
}

void DetailWindowManager::setSession(std::optional<QVariantMap> session)
{
    // value_or() makes none and an empty map look equal, so has_value() is compared too: going
    // from none to an empty session counts as a change.
    const bool same = session.value_or(QVariantMap()) == _session.value_or(QVariantMap())
        && session.has_value() == _session.has_value();
    // Stored before the windows are told, because the message carries no data and a window reading
    // getState in response must get the new session.
    _session = std::move(session);
    if (!same)
        sendToEveryWindow(QStringLiteral("sessionChanged"));
}

void DetailWindowManager::sendToEveryWindow(const QString &method)
{
    for (const auto &[id, entry] : _windows)
        entry->sendToEngine(method);
}

void DetailWindowManager::closeAll()
{
    // Runs over a copied list, so closing a window can't disturb the loop.
    for (QWidget *window : allWindows())
        window->close();
}

void DetailWindowManager::frameChanged(DetailWindowEntry &entry)
{
    if (_terminating)
        return;
    const HostWindow *window = entry.window();
    const std::optional<qint64> display = screenNumber(window->screen());
    // geometry() leaves out the window's border and title bar, just as the setGeometry() in
    // place() does, so a reported frame can be restored without drifting. The display is null when
    // the screen has no number.
    notifyChannel(_mainChannel, QStringLiteral("frameChanged"),
        QVariantMap {{kId, entry.id()}, {QStringLiteral("frame"), frameMap(window->geometry())},
            {QStringLiteral("display"), display ? QVariant(*display) : QVariant()}});
}

void DetailWindowManager::windowWillClose(DetailWindowEntry &entry)
{
    if (!_terminating)
        notifyChannel(
            _mainChannel, QStringLiteral("windowClosed"), QVariantMap {{kId, entry.id()}});
    // The entry lives until its close has run through.
    QTimer::singleShot(0, this, [this, id = entry.id(), closing = &entry] {
        if (const auto found = _windows.find(id);
            found != _windows.end() && found->second.get() == closing)
            _windows.erase(found);
    });
}

// Returns the outcome whole, errors included, so that the entry can relay it to its window.
QCoro::Task<engine::MethodResult> DetailWindowManager::setLocked(QString id, bool locked)
{
    const QVariantMap arguments {{kId, id}, {kLocked, locked}};
    co_return co_await _mainChannel.invoke(kSetLocked, arguments);
}

QCoro::Task<bool> DetailWindowManager::selectStock(QString symbol)
{
    const QPointer<DetailWindowManager> self(this);
    const QVariantMap arguments {{kSymbol, symbol}};
    const engine::MethodResult answer = co_await _mainChannel.invoke(kSelectStock, arguments);
    const bool opened = isTrue(answer);
    // The manager may be gone after the wait, so `self` is tested before the member _mainWindow is
    // read. The main window comes forward only when the answer was a boolean true.
    if (opened && self && _mainWindow) {
        _mainWindow->raise();
        _mainWindow->activateWindow();
    }
    co_return opened;
}

} // namespace orvex::host

#include "moc_detail_window_manager.cpp"
