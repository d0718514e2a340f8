#include "app/shell/desktop_shell.h"

#include "app/alerts/alerts_controller.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_source.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "app/shell/app_router.h"
#include "app/shell/page_stack.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_updates.h"
#include "app/update/update_ready_banner.h"

#include "app/core/client_flags.h"
#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_dialog.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/shell_market_status.h"
#include "app/shell/shell_sidebar.h"
#include "app/shell/sign_in_screen.h"
#include "app/shell/sign_in_session.h"
#include "app/shell/unsaved_work.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/filled_box.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "app/ui/window_layer.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

DesktopShell::DesktopShell(OrvexApi &api, UiPreferences &preferences, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _preferences(preferences),
      _signIn(new SignInSession(api, this)),
      _commands(new ShellCommands(this))
{
    setObjectName(QStringLiteral("desktop-shell"));
    setMinimumSize(940, 680);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sidebar = new ShellSidebar(api);
    row->addWidget(_sidebar);

    auto *content = new QVBoxLayout;
    content->setSpacing(0);
    auto *toolbar = new FilledBox(surface, line);
    toolbar->setObjectName(QStringLiteral("page-toolbar"));
    toolbar->setFixedHeight(36);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 0, 10, 1);
    bar->setSpacing(0);
    _back = new KitIconButton(0xE5CB, &ink);
    _back->setObjectName(QStringLiteral("nav-back"));
    _back->setToolTip(QStringLiteral("Back (⌘[)"));
    _forward = new KitIconButton(0xE5CC, &ink);
    _forward->setObjectName(QStringLiteral("nav-forward"));
    _forward->setToolTip(QStringLiteral("Forward (⌘])"));
    auto *title = new QWidget;
    title->setObjectName(QStringLiteral("page-title"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    _title = new StyledText({}, {11, 500}, &ink);
    _titleChevron = new IconGlyph(0xE5CC, 14, &muted);
    _titleSymbol = new StyledText({}, {11, 600}, &ink);
    _titleSymbol->setObjectName(QStringLiteral("page-title-symbol"));
    titleRow->addWidget(_title);
    titleRow->addSpacing(4);
    titleRow->addWidget(_titleChevron);
    titleRow->addSpacing(4);
    titleRow->addWidget(_titleSymbol);
    titleRow->addStretch(1);
    bar->addWidget(_back);
    bar->addWidget(_forward);
    bar->addSpacing(6);
    bar->addWidget(title, 1);
    bar->addSpacing(8);
    bar->addWidget(new MarketStatusIndicator(api), 1, Qt::AlignRight | Qt::AlignVCenter);
    content->addWidget(toolbar);

    // The signed-out views are made when first shown: a restored session never needs them.
    _area = new QStackedWidget;
    _restoringView = new RestoringScreen;
    _area->addWidget(_restoringView);
    content->addWidget(_area, 1);
    row->addLayout(content, 1);

    connect(_back, &QAbstractButton::clicked, this, &DesktopShell::navBack);
    connect(_forward, &QAbstractButton::clicked, this, &DesktopShell::navForward);
    connect(_sidebar, &ShellSidebar::pageChosen, this, &DesktopShell::navigate);
    connect(_sidebar, &ShellSidebar::signOutRequested, this, &DesktopShell::confirmLogout);
    connect(_sidebar, &ShellSidebar::preferencesRequested, this, [this] {
        if (_api.user())
            openAccountPreferences(this, _api);
    });
    connect(&api, &OrvexApi::changed, this, &DesktopShell::authChanged);
    connect(_signIn, &SignInSession::changed, this, &DesktopShell::refresh);
    connect(_signIn, &SignInSession::settled, this, &DesktopShell::settled);
    connect(_signIn, &SignInSession::logoutFailed, this, &DesktopShell::showMessage);
    connect(_commands, &ShellCommands::openPalette, this, &DesktopShell::openGlobalPalette);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
        &DesktopShell::applicationStateChanged);
    // The flags stay fresh while the shell lives, and on return to the foreground.
    auto *flagRefresher = new ClientFlagRefresher(api, api.clock(), this);
    flagRefresher->start();
    connect(_commands, &ShellCommands::appResumed, flagRefresher, &ClientFlagRefresher::onResumed);
    qApp->installEventFilter(this);

    // The pages exist before the restore reports, which may happen at once; the restore's first
    // report shows the restoring view, so no signed-out view is made on the way.
    _signedIn = api.authenticated();
    syncPagesWithAccount();
    _signIn->restore();
}

DesktopShell::~DesktopShell()
{
    qApp->removeEventFilter(this);
}

PageGates DesktopShell::gates() const
{
    return PageGates::of(_api, _adminHidden);
}

bool DesktopShell::signedIn() const
{
    return _api.authenticated();
}

bool DesktopShell::panelsOnScreen() const
{
    const AppPage page = _navigation.page();
    return signedIn() && !_navigation.stock() && pageInfo(page).railWorkspace
        && allows(gates(), page);
}

bool DesktopShell::inspectorAvailable() const
{
    return !_signIn->restoring() && signedIn() && _api.flag(QStringLiteral("feature_right_rail"))
        && (_api.canUseCompass() || panelsOnScreen());
}

void DesktopShell::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        Q_EMIT _commands->appResumed();
    else
        Q_EMIT _commands->appInactive();
}

void DesktopShell::showDisplayRow(DisplayController &display)
{
    _display = &display;
    _sidebar->showDisplayRow(display);
}

void DesktopShell::attachUpdates(ShellUpdates &updates)
{
    _updates = &updates;
    // The ready banner sits between the toolbar and the pages.
    auto *banner
        = new UpdateReadyBanner(updates.controller(), [&updates] { updates.restartForUpdate(); });
    for (QObject *child : layout()->children()) {
        auto *column = qobject_cast<QVBoxLayout *>(child);
        if (column && column->indexOf(_area) >= 0) {
            column->insertWidget(column->indexOf(_area), banner);
            break;
        }
    }
}

void DesktopShell::showMessage(const QString &text)
{
    SnackBar::show(this, text, _api.clock());
}

bool DesktopShell::navigate(AppPage page)
{
    if (!_navigation.navigate(page, gates()))
        return false;
    refresh();
    // After the frame, if the shell is still there: the page takes the focus where it wants it,
    // or the shell keeps it.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<DesktopShell>(this)] {
            if (!self)
                return;
            PageHost *shown = self->signedIn() ? self->shownPage() : nullptr;
            if (!shown || !shown->takeFocus())
                self->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    return true;
}

void DesktopShell::openStock(Stock stock, bool fromFavorites)
{
    _navigation.openStock(std::move(stock), fromFavorites);
    refresh();
}

void DesktopShell::stockIsCommodity(const QString &symbol)
{
    _navigation.commodityDetected(symbol);
    refresh();
}

void DesktopShell::navBack()
{
    if (_navigation.back())
        refresh();
}

void DesktopShell::navForward()
{
    if (_navigation.forward())
        refresh();
}

void DesktopShell::run(ShortcutAction action)
{
    if (const auto *page = std::get_if<AppPage>(&action)) {
        navigate(*page);
        return;
    }
    const ActionId id = std::get<ActionId>(action);
    if (!enabled(namedAction(id).enabledWhen))
        return;
    switch (id) {
    case ActionId::closeStock:
        if (_navigation.closeStock())
            refresh();
        break;
    case ActionId::back:
        navBack();
        break;
    case ActionId::forward:
        navForward();
        break;
    case ActionId::toggleInspector:
        Q_EMIT _commands->toggleInspector();
        break;
    case ActionId::expandInspector:
        Q_EMIT _commands->toggleInspectorExpanded();
        break;
    case ActionId::stopAnswer:
        Q_EMIT _commands->stopAnswer();
        break;
    case ActionId::focusPrompt:
        // After the frame, once the rail has collapsed, if the page is still there.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<DesktopShell>(this)] {
                if (self && self->panelsOnScreen())
                    Q_EMIT self->_commands->focusPrompt();
            },
            Qt::QueuedConnection);
        break;
    default:
        // Menu and palette actions arrive through the host and the palette.
        break;
    }
}

bool DesktopShell::enabled(ActionGate gate) const
{
    switch (gate) {
    case ActionGate::always:
        return true;
    case ActionGate::signedIn:
        return signedIn();
    case ActionGate::rail:
        return inspectorAvailable();
    case ActionGate::panelsOnScreen:
        return panelsOnScreen();
    case ActionGate::panels:
        return signedIn() && _api.canUsePanels();
    case ActionGate::thesis:
    case ActionGate::research:
        // Only palette rows have these; the palette words why they are closed.
        return signedIn();
    }
    return false;
}

bool DesktopShell::handleGlobalKey(GlobalKey key, bool press, bool repeat)
{
    switch (key) {
    case GlobalKey::startVoice:
        // Without the voice permission the key is not the shell's.
        if (!_api.canUseVaun())
            return false;
        if (press && !repeat)
            Q_EMIT _commands->startVoice();
        return true;
    case GlobalKey::palette:
        if (_commands->paletteOpen())
            return false;
        if (press && !repeat && signedIn())
            Q_EMIT _commands->openPalette();
        return true;
    }
    return false;
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Keys of an open dialog or drop-down stay with it; they cover the whole window.
    if (target->window() != window() || WindowLayer::openOver(window()))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (const auto global = globalKey(key->key(), key->modifiers()))
        return handleGlobalKey(*global, press, key->isAutoRepeat());
    if (!press)
        return false;
    const auto action = routeShortcut(key->key(), key->modifiers());
    if (!action)
        return false;
    if (!_api.authenticated() && !std::holds_alternative<AppPage>(*action))
        return false;
    run(*action);
    return true;
}

void DesktopShell::authChanged()
{
    syncPagesWithAccount();
    refresh();
}

void DesktopShell::syncPagesWithAccount()
{
    const bool signedIn = _api.authenticated();
    if (!signedIn && _signedIn) {
        _navigation.resetForSignOut();
        _adminHidden = false;
        ++_pageGeneration;
        delete _pages;
        _pages = nullptr;
    }
    _signedIn = signedIn;
    if (signedIn && !_pages) {
        _pages = new PageStack;
        _area->addWidget(_pages);
    }
}

PageContext DesktopShell::pageContext()
{
    if (!_alerts)
        _alerts = new AlertsController(_api, this);
    return PageContext {
        .api = _api,
        .clock = _api.clock(),
        .preferences = _preferences,
        .navigator = *this,
        .commands = *_commands,
        .quotes = QuoteSource::of(_api),
        .marketStatus = MarketStatusSource::of(_api),
        .alerts = *_alerts,
        .display = _display,
        .updates = _updates ? &_updates->controller() : nullptr,
        .restartForUpdate =
            [updates = QPointer<ShellUpdates>(_updates)] {
                if (updates)
                    updates->restartForUpdate();
            },
        .generation = _pageGeneration,
    };
}

PageHost *DesktopShell::shownPage() const
{
    return _pages ? _pages->host(_navigation.shownPage()) : nullptr;
}

void DesktopShell::refresh()
{
    const bool signedIn = _api.authenticated();
    const AppPage page = _navigation.page();
    _sidebar->refresh(gates(), page, _signIn->signingOut());
    _back->setEnabled(signedIn && _navigation.history().canBack());
    _forward->setEnabled(signedIn && _navigation.history().canForward());
    const auto &stock = _navigation.stock();
    _title->setText(QString::fromUtf8(pageInfo(page).label));
    _title->setColor(stock ? &muted : &ink);
    _titleChevron->setVisible(stock != nullptr);
    _titleSymbol->setVisible(stock != nullptr);
    _titleSymbol->setText(stock ? stock->symbol() : QString());
    if (_signIn->restoring())
        _area->setCurrentWidget(_restoringView);
    else if (!signedIn)
        _area->setCurrentWidget(signedOutView(page));
    else {
        const AppPage shown = _navigation.shownPage();
        if (PageHost *host
            = _pages->show(shown, allows(gates(), shown), [this] { return pageContext(); }))
            host->visit({_navigation.stock(), _navigation.stockOpenCount(),
                _navigation.stockFromFavorites(), _navigation.focusRequest()});
        _area->setCurrentWidget(_pages);
    }
    syncDetailWindows();
    if (_pages)
        _pages->setActive(!_signIn->restoring() && signedIn ? std::optional(_navigation.shownPage())
                                                            : std::nullopt);
}

QWidget *DesktopShell::signedOutView(AppPage page)
{
    const AppPageInfo &info = pageInfo(page);
    const bool shownSignedOut = info.signedOut && info.make;
    QWidget *&view = shownSignedOut ? _signedOutPage : _signInView;
    if (!view) {
        if (shownSignedOut)
            view = info.make(pageContext())->widget();
        else
            view = new SignInScreen(_api, *_signIn);
        _area->addWidget(view);
    }
    return view;
}

QCoro::Task<bool> DesktopShell::openLink(QString link, std::optional<QString> webUrl)
{
    if (!_api.authenticated())
        co_return false;
    const DeepLinkTarget target = parseDeepLink(link);
    if (std::holds_alternative<ExternalTarget>(target)) {
        if (!webUrl)
            co_return false;
        co_return co_await openExternal(*webUrl);
    }
    if (const auto *page = std::get_if<PageTarget>(&target)) {
        navigate(page->page);
        co_return true;
    }
    if (const auto *stock = std::get_if<StockTarget>(&target)) {
        _navigation.openStockTarget(*stock);
        refresh();
        co_return true;
    }
    if (const auto *commodity = std::get_if<CommodityTarget>(&target)) {
        // The commodity already open only takes the focus.
        if (_navigation.openCommodity(commodity->symbol))
            refresh();
        else
            setFocus(Qt::OtherFocusReason);
        co_return true;
    }
    // A link to an item of a page: the page first, then the item for whoever shows it.
    if (!navigate(pageOpenedBy(target)))
        co_return false;
    _commands->deliver(target);
    co_return true;
}

QCoro::Task<bool> DesktopShell::openExternal(QString address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        co_return false;
    // "Don't ask again" counts for web addresses only.
    if (!_preferences.getDontAskAgainExternalUrl()) {
        QPointer<DesktopShell> self(this);
        const auto answer = co_await showExternalUrlConfirmationDialog(this, address);
        if (!self || !answer || !answer->confirmed)
            co_return false;
        if (answer->dontAskAgain)
            _preferences.setDontAskAgainExternalUrl();
    }
    ExternalOpener::open(url.toString());
    co_return true;
}

QStringList DesktopShell::inFlightWork() const
{
    QStringList work = UnsavedWork::labels();
    if (_pages)
        work += _pages->workInFlight();
    return work;
}

void DesktopShell::confirmLogout()
{
    spawn(this, runConfirmLogout(), [](std::exception_ptr failure) {
        qWarning("Sign-out: %s", qPrintable(failureText(failure)));
    });
}

QCoro::Task<> DesktopShell::runConfirmLogout()
{
    QString message
        = QStringLiteral("Are you sure you want to sign out of your OrvexTolvin account?");
    const QStringList work = inFlightWork();
    if (!work.isEmpty())
        message += QStringLiteral("\n\nSigning out now loses:\n• ") + work.join("\n• ");
    QPointer<DesktopShell> self(this);
    const bool confirmed = co_await showConfirmationDialog(this, QStringLiteral("Sign out?"),
        message, QStringLiteral("Sign Out"), {.icon = 0xE879, .isDestructive = true});
    if (self && confirmed)
        _signIn->logout();
}

} // namespace orvex

#include "moc_desktop_shell.cpp"
