/*
 * Shows one detail card in a window of its own and keeps it in step with the host over a method
 * channel. On creation it draws a placeholder and asks for the host's state, which applyState()
 * turns into a window spec and an API client. Later calls from the host arrive in handle() and
 * swap the spec, load the state again or reload the display mode. refresh() builds the widgets,
 * and content must be gone before the client it refers to is deleted.
 */
#include "app/windows/detail_window_app.h"

#include "app/core/host_values.h"
#include "app/core/orvex_api.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/page_navigator.h"
#include "app/ui/display_controller.h"
#include "app/ui/palette.h"
#include "app/ui/selection_copy.h"
#include "app/ui/styled_text.h"
#include "app/windows/detail_window_content.h"
#include "app/windows/detail_window_host.h"
#include "base/task_runner.h"
#include "engine/method_channel.h"

#include <QVBoxLayout>
#include <boost/json.hpp>

namespace orvex {

namespace {

const QString kSignIn = QStringLiteral("Sign in from the main window.");
const QString kGetState = QStringLiteral("getState");

} // namespace

DetailWindowApp::DetailWindowApp(engine::BinaryMessenger &messenger, DisplayController &display,
    UiPreferences &preferences, Clock &clock, MakeClient makeClient, QWidget *parent)
    : QWidget(parent),
      _display(display),
      _preferences(preferences),
      _clock(clock),
      _makeClient(std::move(makeClient)),
      _channel(std::make_unique<engine::MethodChannel>(
          messenger, engine::BinaryMessenger::Side::App, DetailWindowHost::kChannel))
{
    setObjectName(QStringLiteral("detail-window-app"));
    // Without a factory from the caller, clients are made from the session. The lambda refers to
    // the clock, which must outlive this widget.
    if (!_makeClient) {
        _makeClient = [&clock](const boost::json::object &session) {
            return OrvexApi::fromSession(session, &clock);
        };
    }
    auto *page = new QWidget;
    _page = new QVBoxLayout(page);
    _page->setContentsMargins(0, 0, 0, 0);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SelectionCopyScope(page, clock));
    // Set before the first load, so a host call that arrives during it finds its handler.
    _channel->setMethodCallHandler(
        [this](engine::MethodCall call) { return handle(std::move(call)); });
    refresh(true);
    startLoad();
}

DetailWindowApp::~DetailWindowApp()
{
    // The handler holds a plain this, so the channel goes before the members that handle() uses.
    _channel.reset();
    // The cards go before the client they use.
    delete _content;
    if (_client)
        _client->close();
}

QString DetailWindowApp::title() const
{
    if (!_spec)
        return QStringLiteral("OrvexTolvin");
    const QString title = detailCardKindTitle(_spec->card());
    // A market-wide card has no ticker to add to its title.
    return _spec->marketWide() ? title : title + QStringLiteral(" · ") + _spec->ticker();
}

void DetailWindowApp::startLoad()
{
    spawn(this, load(), ignoreFailure);
}

QCoro::Task<> DetailWindowApp::load()
{
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, it later
    // finds 2 here and gives up.
    const int generation = ++_loadGeneration;
    const QPointer<DetailWindowApp> self(this);
    QVariant answer;
    std::optional<QString> failure;
    try {
        answer = co_await _channel->invokeMethod(kGetState);
    } catch (...) {
        // Kept for after the check below, so that an outdated failure does not set the message
        // either.
        failure = failureText(std::current_exception());
    }
    // A later "sessionChanged" asked again: only its answer counts.
    if (!self || generation != _loadGeneration)
        co_return;
    if (failure) {
        // The spec and client stay; the message shows where there is no card.
        _message = *failure;
        // With a client the present content stays and just changed() goes out; without one the
        // content is rebuilt to show the message.
        refresh(!_client);
        co_return;
    }
    applyState(answer);
}

void DetailWindowApp::applyState(const QVariant &answer)
{
    const QVariantMap state = answer.toMap();
    // An answer without a readable window leaves the present spec in force.
    if (const std::optional<DetailWindowSpec> spec
        = DetailWindowHost::specFrom(state.value(QStringLiteral("window"))))
        _spec = spec;
    // Moved aside and not destroyed, because the content on screen may still use it until
    // refresh(true) replaces it.
    std::unique_ptr<OrvexApi> previous = std::move(_client);
    const QVariant session = state.value(QStringLiteral("session"));
    _message.reset();
    // A session that is not a map means signed out: _client stays empty after the move above.
    if (session.typeId() == QMetaType::QVariantMap) {
        try {
            _client = _makeClient(jsonFromVariant(session).as_object());
            ++_clientGeneration;
        } catch (...) {
            _message = failureText(std::current_exception());
        }
    } else {
        _message = kSignIn;
    }
    refresh(true);
    // After the screen let go of it.
    if (previous) {
        previous->close();
        // Puts the deletion off to the event loop, when calls now on the stack have returned.
        previous.release()->deleteLater();
    }
}

void DetailWindowApp::replaceSpec(const QVariant &window)
{
    const std::optional<DetailWindowSpec> spec = DetailWindowHost::specFrom(window);
    if (!spec)
        return;
    const bool hadSpec = _spec.has_value();
    _spec = spec;
    // A card already on screen takes the new spec in place and is not rebuilt. Without one, the
    // message has to give way to a new card.
    if (_view && hadSpec) {
        _view->setSpec(*spec);
        emit changed();
    } else {
        refresh(true);
    }
}

QCoro::Task<QVariant> DetailWindowApp::handle(engine::MethodCall call)
{
    if (call.method == QLatin1String("update")) {
        replaceSpec(call.arguments.toMap().value(QStringLiteral("window")));
    } else if (call.method == QLatin1String("sessionChanged")) {
        // Starts the load without waiting, so the host gets its reply before the new state is
        // there.
        startLoad();
    } else if (call.method == QLatin1String("displayModeChanged")) {
        _display.reloadFromPreferences();
    }
    // The reply is empty for all methods, unknown ones included.
    co_return QVariant();
}

QCoro::Task<> DetailWindowApp::toggleLock()
{
    if (!_spec)
        co_return;
    const QPointer<DetailWindowApp> self(this);
    // The lock is not flipped here: the host's answer carries the window state to show, and a null
    // answer changes nothing.
    const QVariant answer = co_await DetailWindowHost::setLocked(*_channel, !_spec->locked());
    if (self && !answer.isNull())
        replaceSpec(answer);
}

QCoro::Task<> DetailWindowApp::selectStock(QString symbol)
{
    // The host raises the main window when it opened the symbol; nothing else to do here.
    co_await DetailWindowHost::selectStock(*_channel, symbol);
}

// With rebuild false the widgets stay and listeners are just told of a change.
void DetailWindowApp::refresh(bool rebuild)
{
    if (rebuild) {
        QWidget *content = nullptr;
        if (!_spec) {
            auto *text
                = new StyledText(_message.value_or(QStringLiteral("Loading…")), {12, 400}, &muted);
            text->setObjectName(QStringLiteral("detail-window-message"));
            text->setAlignment(Qt::AlignCenter);
            text->setMaxLines(6);
            content = text;
            _view = nullptr;
        } else {
            // The actions can be called after this widget is gone, so they check a QPointer and do
            // not hold a plain this.
            const QPointer<DetailWindowApp> self(this);
            DetailWindowActions actions;
            actions.toggleLock = [self] {
                if (self)
                    spawn(self, self->toggleLock(), ignoreFailure);
            };
            actions.selectStock = [self](const QString &symbol) {
                if (self)
                    spawn(self, self->selectStock(symbol), ignoreFailure);
            };
            actions.startDrag = [self] {
                if (self)
                    spawn(self, DetailWindowHost::startDrag(*self->_channel), ignoreFailure);
            };
            // Without a client the card is built with no services and is given _message, which
            // holds the reason after a failed or missing sign-in.
            std::optional<StockCardContext> services;
            if (_client) {
                const auto openOutside = [self](const QString &address) {
                    if (self)
                        detachOpening(openExternalConfirmed(self, self->_preferences, address));
                };
                services.emplace(StockCardContext {
                    .api = *_client, .openWebsite = openOutside, .openNews = openOutside});
            }
            _view = new DetailWindowContent(*_spec, services, _message, std::move(actions));
            // The number rises with each client made, so the name tells content built for a new
            // client from content built for an earlier one.
            _view->setObjectName(
                QStringLiteral("detail-window-") + QString::number(_clientGeneration));
            content = _view;
        }
        // Deleting a widget also takes it out of its layout, so _page holds one content at a time.
        delete _content;
        _content = content;
        _page->addWidget(content);
    }
    emit changed();
}

} // namespace orvex

#include "moc_detail_window_app.cpp"
