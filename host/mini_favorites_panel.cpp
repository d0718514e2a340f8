/*
 * Runs a small window with an engine and a channel of its own, which live from one opening to the
 * next close. open() stores the session and then either builds all three or tells the running
 * panel to ask for the session again. Closing the window by any route emits willClose, which leads
 * to tearDown(), where the three are let go and the session is cleared.
 */
#include "host/mini_favorites_panel.h"

#include "engine/engine.h"
#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/channel_calls.h"
#include "host/host_window.h"
#include "host/placement.h"
#include "host/stock_symbol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace orvex::host {

const QString MiniFavoritesPanel::kFrameKey = QStringLiteral("MiniFavoritesPanel");

namespace {

const QString kChannel = QStringLiteral("orvextolvin/mini_favorites");

QList<QRect> visibleAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

MiniFavoritesPanel::MiniFavoritesPanel(QSettings &settings, OpenStock openStock, QObject *parent)
    : QObject(parent), _settings(settings), _openStock(std::move(openStock))
{
}

MiniFavoritesPanel::~MiniFavoritesPanel()
{
    // The channel was made on the engine's messenger, so it goes before the engine.
    _channel.reset();
    delete _panel.data();
    delete _engine.data();
}

QWidget *MiniFavoritesPanel::window() const
{
    return _panel;
}

void MiniFavoritesPanel::open(const QVariant &session)
{
    // Replaced before show(), so that a panel told of the change already gets the new session from
    // "getSession".
    _session.reset();
    if (session.typeId() == QMetaType::QVariantMap)
        _session = session.toMap();
    show();
}

void MiniFavoritesPanel::close()
{
    if (_panel)
        _panel->close();
}

void MiniFavoritesPanel::forward(const QString &news)
{
    if (_channel)
        notifyChannel(*_channel, news);
}

void MiniFavoritesPanel::show()
{
    if (_panel) {
        // The news carries no session itself; "getSession" hands it out.
        if (_channel)
            notifyChannel(*_channel, QStringLiteral("sessionChanged"));
        bringForward(_panel);
        return;
    }
    // Locals own both until the entry point runs. If it fails, they are destroyed here, the
    // channel first, and the members stay empty, so the next open tries again.
    auto engine = std::make_unique<engine::Engine>(QStringLiteral("mini_favorites"));
    auto channel = std::make_unique<engine::MethodChannel>(
        engine->messenger(), engine::BinaryMessenger::Side::Host, kChannel);
    // Connected before the engine runs, so the panel's first calls find their handler.
    forwardCalls(*channel, this, &MiniFavoritesPanel::handlePanelCall);
    if (!engine->run(QStringLiteral("miniFavoritesMain"))) {
        qWarning("The mini favourites panel could not start its entry point miniFavoritesMain.");
        return;
    }

    auto *panel = new HostWindow;
    panel->setWindowTitle(QStringLiteral("Mini Favorites"));
    panel->setMinimumSize(kMinimumContentSize);
    panel->setContent(engine->view());
    panel->resize(kContentSize);
    // placePanel() works on this member, so it is set first.
    _panel = panel;
    _engine = engine.release();
    _channel = std::move(channel);
    placePanel();
    connect(panel, &HostWindow::willClose, this, &MiniFavoritesPanel::tearDown);
    bringForward(panel);
}

void MiniFavoritesPanel::placePanel()
{
    const QRect saved = _settings.value(kFrameKey).toRect();
    if (const std::optional<QRect> frame = usableRememberedFrame(saved, visibleAreas())) {
        _panel->setGeometry(*frame);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRectF centred = centredFrame(screen->availableGeometry(), _panel->size(), 0);
        _panel->setGeometry(centred.toRect());
    }
    // From here on every move and resize is remembered, across launches too.
    connect(_panel, &HostWindow::frameChanged, this, [this] {
        // This is the geometry without the window's decorations, the same kind that setGeometry
        // takes when the frame is restored.
        if (_panel)
            _settings.setValue(kFrameKey, _panel->geometry());
    });
}

void MiniFavoritesPanel::tearDown()
{
    if (!_panel)
        return;
    // From here on the dying window no longer saves its frame or calls back into this object.
    disconnect(_panel, nullptr, this, nullptr);
    _channel.reset();
    // Takes the engine's view out of the window, which would otherwise delete it as its child.
    _panel->setContent(nullptr);
    // The engine may be the one whose call closed the panel: it goes once that call is done.
    if (_engine)
        _engine->deleteLater();
    _engine = nullptr;
    // The window is still inside its close event, so it is deleted later. The pointer is cleared
    // at once, and an open() before that deletion builds a new panel.
    _panel->deleteLater();
    _panel = nullptr;
    _session.reset();
}

QCoro::Task<QVariant> MiniFavoritesPanel::handlePanelCall(engine::MethodCall call)
{
    if (call.method == QLatin1String("getSession"))
        co_return _session ? QVariant(*_session) : QVariant();
    if (call.method == QLatin1String("openStock")) {
        // A symbol that is turned down is answered with false and does not reach the main window.
        if (!isAcceptableSymbol(call.arguments.toMap().value(QStringLiteral("symbol"))))
            co_return false;
        // The copy lives in the coroutine's frame, so the callback and what it captured last until
        // the answer comes, even if this object goes meanwhile.
        const OpenStock openStock = _openStock;
        co_return co_await openStock(call.arguments);
    }
    if (call.method == QLatin1String("close")) {
        // tearDown() has run by the time this returns, so nothing after it may count on the panel,
        // the engine or the channel.
        close();
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

} // namespace orvex::host

#include "moc_mini_favorites_panel.cpp"
