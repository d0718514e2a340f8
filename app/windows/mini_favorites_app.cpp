/*
 * Runs the favourites panel over a method channel to the main window: it asks for the session,
 * makes an API client from the answer and shows that client's list. A session change makes it ask
 * again, and while there is no client a short text stands in for the list. The view holds only a
 * reference to the client owned here, so the order in which the two are replaced matters.
 */
#include "app/windows/mini_favorites_app.h"

#include "app/core/orvex_api.h"
#include "app/ui/display_controller.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/windows/mini_favorites.h"
#include "app/windows/mini_favorites_controller.h"
#include "app/windows/mini_favorites_host.h"
#include "base/task_runner.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Opens the row's stock in the main window; the answer is not used.
QCoro::Task<> openInMainWindow(engine::MethodChannel *channel, Stock stock)
{
    co_await MiniFavoritesHost::openStock(*channel, std::move(stock));
}

} // namespace

MiniFavoritesApp::MiniFavoritesApp(MiniFavoritesAppInputs inputs, QWidget *parent)
    : QWidget(parent),
      _inputs(std::move(inputs)),
      _channel(std::make_unique<engine::MethodChannel>(
          _inputs.messenger, engine::BinaryMessenger::Side::App, MiniFavoritesHost::kChannel))
{
    setObjectName(QStringLiteral("mini-favorites"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _channel->setMethodCallHandler(
        [this](engine::MethodCall call) { return handle(std::move(call)); });
    // With no client and no message yet, this shows the loading text while the session request is
    // under way.
    rebuild();
    loadSession();
}

MiniFavoritesApp::~MiniFavoritesApp()
{
    // The list goes before the client it reads.
    delete _content;
    _content = nullptr;
    _channel.reset();
    if (_client)
        _client->close();
}

QCoro::Task<QVariant> MiniFavoritesApp::handle(engine::MethodCall call)
{
    if (call.method == QLatin1String("sessionChanged")) {
        // The reply does not wait for the new session; the load runs on as its own task.
        loadSession();
        co_return QVariant();
    }
    if (call.method == QLatin1String("displayModeChanged")) {
        _inputs.display.reloadFromPreferences();
        co_return QVariant();
    }
    if (call.method == QLatin1String("favoritesChanged")) {
        // The content may be the plain message widget, in which case the cast gives null and there
        // is nothing to refresh.
        if (auto *list = qobject_cast<MiniFavoritesView *>(_content))
            list->controller().refreshSparklines();
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

void MiniFavoritesApp::loadSession()
{
    spawn(this, runLoadSession(), [](std::exception_ptr) {});
}

QCoro::Task<> MiniFavoritesApp::runLoadSession()
{
    // The widget can be destroyed while the call is awaited. Members may be touched after it, in
    // the failure path too, only once this pointer has been checked.
    QPointer<MiniFavoritesApp> self(this);
    try {
        const QVariant session = co_await _channel->invokeMethod(QStringLiteral("getSession"));
        if (!self)
            co_return;
        if (session.typeId() != QMetaType::QVariantMap) {
            // Signed out in the main window: the list on screen, if any, stays.
            _message = QString::fromUtf8(kSignIn);
        } else {
            // The old client is held here until rebuild() has deleted the view that refers to it,
            // and only then closed. Closing it earlier would leave that view on a closed client.
            std::unique_ptr<OrvexApi> previous = std::move(_client);
            _client = _inputs.makeClient(session);
            _message.reset();
            ++_generation;
            rebuild();
            if (previous)
                previous->close();
            co_return;
        }
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        _message = QString::fromUtf8(failure.what());
    }
    // With a client in place the message is only stored and the current list stays on screen.
    if (!_client)
        rebuild();
}

void MiniFavoritesApp::openStock(const Stock &stock)
{
    // The coroutine takes its own copy of the stock, because the reference may be gone before the
    // call finishes.
    spawn(this, openInMainWindow(_channel.get(), stock), [](std::exception_ptr) {});
}

void MiniFavoritesApp::rebuild()
{
    delete _content;
    if (_client) {
        // The stored order is read on every rebuild, so the view for a new session starts with the
        // saved choice. Without a getter the list starts in symbol order.
        _content = new MiniFavoritesView(*_client,
            _inputs.storedSortByChange && _inputs.storedSortByChange(), _inputs.storeSort,
            [this](const Stock &stock) { openStock(stock); });
        // The number goes up with each new client, so the property tells the view of one session
        // from that of the next.
        _content->setProperty("generation", _generation);
    } else {
        _content = new QWidget;
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(10, 10, 10, 10);
        auto *text
            = new StyledText(_message.value_or(QStringLiteral("Loading…")), {12, 400}, &muted);
        text->setObjectName(QStringLiteral("mini-app-message"));
        text->setAlignment(Qt::AlignCenter);
        text->setMaxLines(4);
        column->addStretch(1);
        column->addWidget(text);
        column->addStretch(1);
    }
    layout()->addWidget(_content);
}

} // namespace orvex

#include "moc_mini_favorites_app.cpp"
