/*
 * Runs one detail window from its spec to its close. start() joins a native window, an engine and
 * a channel on that engine's messenger; calls from the window's UI then arrive in
 * handleWindowCall(), which answers from the stored spec and the manager's session or passes the
 * request to the manager. Moves are gathered into a delayed report, and windowWillClose() takes
 * the parts down before telling the manager. Because the manager or this entry can disappear while
 * a call is waiting, both are held through weak pointers there.
 */
#include "host/detail_window_entry.h"

#include "engine/engine.h"
#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/channel_calls.h"
#include "host/detail_window_manager.h"
#include "host/host_window.h"
#include "host/placement.h"
#include "host/stock_symbol.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orvex::host {

namespace {

constexpr double kDefaultMinimumWidth = 520;
constexpr double kDefaultMinimumHeight = 320;
constexpr double kDefaultHeight = 720;
constexpr double kLargestSide = QWIDGETSIZE_MAX;

// A size from the spec when it is a usable number, else the fallback.
double specSize(const QVariantMap &spec, const QString &key, double fallback)
{
    const std::optional<double> value = channelNumber(spec.value(key));
    // NaN has to be caught here, since std::clamp would hand it back unchanged. Negative numbers
    // are usable and become 0.
    if (!value || !std::isfinite(*value))
        return fallback;
    return std::clamp(*value, 0.0, kLargestSide);
}

} // namespace

// The initial size is never below the minimum. With only min_width 600 and default_width 400, the
// width is max(600, 400) = 600, the minimum 600 x 320 and the initial size 600 x 720. A missing
// default width falls back to the minimum width, a missing default height to 720.
DetailWindowSizes detailWindowSizes(const QVariantMap &spec)
{
    const double minimumWidth = specSize(spec, QStringLiteral("min_width"), kDefaultMinimumWidth);
    const double minimumHeight
        = specSize(spec, QStringLiteral("min_height"), kDefaultMinimumHeight);
    const double width
        = std::max(minimumWidth, specSize(spec, QStringLiteral("default_width"), minimumWidth));
    const double height
        = std::max(minimumHeight, specSize(spec, QStringLiteral("default_height"), kDefaultHeight));
    return {
        QSize(qRound(minimumWidth), qRound(minimumHeight)), QSize(qRound(width), qRound(height))};
}

// An empty title string is kept as it is; only a title that isn't a string gets the default. A
// title "A" with ticker "B" gives "A · B".
QString detailWindowTitle(const QVariantMap &spec)
{
    const QVariant title = spec.value(QStringLiteral("title"));
    const QString base
        = title.typeId() == QMetaType::QString ? title.toString() : QStringLiteral("OrvexTolvin");
    const QVariant ticker = spec.value(QStringLiteral("ticker"));
    if (ticker.typeId() == QMetaType::QString && !ticker.toString().isEmpty())
        return base + QStringLiteral(" · ") + ticker.toString();
    return base;
}

DetailWindowEntry::DetailWindowEntry(QString id, QVariantMap spec, DetailWindowManager &manager)
    : _id(std::move(id)), _spec(std::move(spec)), _manager(&manager)
{
}

std::unique_ptr<DetailWindowEntry> DetailWindowEntry::create(
    QString id, QVariantMap spec, DetailWindowManager &manager)
{
    std::unique_ptr<DetailWindowEntry> entry(
        new DetailWindowEntry(std::move(id), std::move(spec), manager));
    if (!entry->start())
        return nullptr;
    return entry;
}

DetailWindowEntry::~DetailWindowEntry()
{
    // The channel was built on the engine's messenger and the window shows the engine's view, so
    // both let go before the engine is deleted. After a regular close _engine is already null and
    // the delete does nothing.
    _channel.reset();
    if (_window)
        _window->setContent(nullptr);
    delete _engine.data();
}

bool DetailWindowEntry::start()
{
    auto engine = std::make_unique<engine::Engine>(QStringLiteral("detail_window_") + _id);
    _channel = std::make_unique<engine::MethodChannel>(
        engine->messenger(), engine::BinaryMessenger::Side::Host, DetailWindowManager::kChannel);
    const DetailWindowSizes sizes = detailWindowSizes(_spec);
    _window = std::make_unique<HostWindow>();
    _window->resize(sizes.initial);
    // Set before the engine runs, so that its first call finds it.
    forwardCalls(*_channel, this, &DetailWindowEntry::handleWindowCall);
    if (!engine->run(QStringLiteral("detailWindowMain"))) {
        qWarning(
            "Detail window %s could not start its entry point detailWindowMain.", qPrintable(_id));
        // The local engine is destroyed on return, so the channel using its messenger must go
        // first.
        _channel.reset();
        return false;
    }
    // From here the entry must delete the engine itself, since the QPointer doesn't own it: the
    // destructor does so, or windowWillClose() through deleteLater().
    _engine = engine.release();
    _window->setContent(_engine->view());
    _window->resize(sizes.initial);
    _window->setMinimumSize(sizes.minimum);
    applyTitle();
    // Connected last, so the resizing above schedules no frame report.
    connect(
        _window.get(), &HostWindow::frameChanged, this, &DetailWindowEntry::scheduleFrameReport);
    connect(_window.get(), &HostWindow::willClose, this, &DetailWindowEntry::windowWillClose);
    return true;
}

// Replaces the whole spec and refreshes the title, but leaves the window's size and place alone.
// Without `notify` the window's engine isn't told.
void DetailWindowEntry::update(QVariantMap spec, bool notify)
{
    _spec = std::move(spec);
    applyTitle();
    if (notify)
        sendToEngine(QStringLiteral("update"), QVariantMap {{QStringLiteral("window"), _spec}});
}

void DetailWindowEntry::sendToEngine(const QString &method, const QVariant &arguments)
{
    // The channel is gone once the window closes; later messages are dropped.
    if (_channel)
        notifyChannel(*_channel, method, arguments);
}

void DetailWindowEntry::applyTitle()
{
    _window->setWindowTitle(detailWindowTitle(_spec));
}

void DetailWindowEntry::scheduleFrameReport()
{
    if (_closed || !_manager)
        return;
    // One report once the window has been still for a moment.
    _pendingFrameReport = _manager->clock().singleShot(
        Millis(DetailWindowManager::kFrameReportDelayMs), this, [this] {
            if (_manager)
                _manager->frameChanged(*this);
        });
}

void DetailWindowEntry::windowWillClose()
{
    if (_closed)
        return;
    // Set first, so that a repeated close signal or a late frame change is ignored during the
    // teardown below.
    _closed = true;
    _pendingFrameReport.reset();
    _channel.reset();
    _window->setContent(nullptr);
    disconnect(_window.get(), nullptr, this, nullptr);
    // The engine may be the one whose call closed the window: it goes once that call is done.
    if (_engine)
        _engine->deleteLater();
    _engine = nullptr;
    if (_manager)
        _manager->windowWillClose(*this);
}

QCoro::Task<QVariant> DetailWindowEntry::handleWindowCall(engine::MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    if (call.method == QLatin1String("getState")) {
        // Without a session the answer holds a null, so the window can tell that apart from an
        // empty session.
        const bool hasSession = _manager && _manager->session();
        co_return QVariantMap {{QStringLiteral("window"), _spec},
            {QStringLiteral("session"), hasSession ? QVariant(*_manager->session()) : QVariant()}};
    }
    if (call.method == QLatin1String("setLocked")) {
        const QVariant locked = arguments.value(QStringLiteral("locked"));
        // A missing or non-boolean value counts as false, so it asks to unlock.
        co_return co_await relayLock(locked.typeId() == QMetaType::Bool && locked.toBool());
    }
    if (call.method == QLatin1String("selectStock")) {
        const QVariant symbol = arguments.value(QStringLiteral("symbol"));
        if (!_manager || !isAcceptableSymbol(symbol))
            co_return false;
        // The local pointer and the argument don't depend on this entry, which may be gone before
        // the answer arrives.
        const QPointer<DetailWindowManager> manager = _manager;
        co_return co_await manager->selectStock(symbol.toString());
    }
    if (call.method == QLatin1String("startDrag")) {
        // Only while the button that started the drag is still down.
        if (QGuiApplication::mouseButtons() != Qt::NoButton && _window->windowHandle())
            _window->windowHandle()->startSystemMove();
        co_return QVariant();
    }
    if (call.method == QLatin1String("close")) {
        _window->close();
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

// Takes over the spec the main engine sends back, so that getState and the title show the new lock
// state. Any other successful answer leaves the spec alone, and errors are thrown on to the window
// by relayResult().
QCoro::Task<QVariant> DetailWindowEntry::relayLock(bool locked)
{
    if (!_manager)
        co_return QVariant();
    const QPointer<DetailWindowEntry> self(this);
    const engine::MethodResult answer = co_await _manager->setLocked(_id, locked);
    // The entry can be destroyed during the wait. The answer is still relayed then, but no member
    // may be touched.
    if (self && answer.kind == engine::MethodResult::Kind::Success
        && answer.value.typeId() == QMetaType::QVariantMap) {
        _spec = answer.value.toMap();
        applyTitle();
    }
    co_return relayResult(answer);
}

} // namespace orvex::host

#include "moc_detail_window_entry.cpp"
