/*
 * Builds the main window's content and keeps it in step with the account and the navigation state.
 * Signals from the sidebar, toolbar, session and API change that state or a flag, and `refresh`
 * then brings the view in line with it. Pages live in a stack made on sign-in and destroyed on
 * sign-out, before the panel workspace they point to is replaced. Their services reach them
 * through a context the shell builds on demand. Construction ends by starting the session restore,
 * once the connections and any page stack are in place.
 */
#include "app/shell/desktop_shell.h"

#include "app/alerts/alerts_bell.h"
#include "app/alerts/alerts_controller.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_source.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/shared/favorites_store.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "app/shell/page_stack.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_alerts.h"
#include "app/shell/shell_updates.h"
#include "app/shell/system_activity.h"
#include "app/update/update_ready_banner.h"

#include "app/core/client_flags.h"
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_dialog.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/shell_compass.h"
#include "app/shell/shell_market_status.h"
#include "app/shell/shell_panels.h"
#include "app/shell/shell_shortcuts.h"
#include "app/shell/shell_sidebar.h"
#include "app/shell/shell_voice.h"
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
#include "app/voice/vaun_controller.h"
#include "app/voice/vaun_hud.h"
#include "app/voice/vaun_session.h"
#include "base/task_runner.h"
#include "engine/binary_messenger.h"

#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvex {

namespace {

// "Back (Ctrl+[)": the action's name with the key the window binds for it.
QString toolTipWithKey(ActionId id)
{
    const NamedAction &action = namedAction(id);
    return QStringLiteral("%1 (%2)").arg(
        QString::fromUtf8(action.text), shortcutText(action.key->key, action.key->modifiers));
}

} // namespace

DesktopShell::DesktopShell(OrvexApi &api, UiPreferences &preferences, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _preferences(preferences),
      _signIn(new SignInSession(api, this)),
      _commands(new ShellCommands(this)),
      _panels(new ShellPanels(api, this)),
      _compass(new ShellCompass(*this)),
      _alerts(new ShellAlerts(*this, preferences))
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
    connect(_commands, &ShellCommands::newsArticleClosed, this, &DesktopShell::newsArticleClosed);
    auto *toolbar = new FilledBox(surface, line);
    toolbar->setObjectName(QStringLiteral("page-toolbar"));
    toolbar->setFixedHeight(36);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 0, 10, 1);
    bar->setSpacing(0);
    _back = new KitIconButton(0xE5CB, &ink);
    _back->setObjectName(QStringLiteral("nav-back"));
    _back->setToolTip(toolTipWithKey(ActionId::back));
    _forward = new KitIconButton(0xE5CC, &ink);
    _forward->setObjectName(QStringLiteral("nav-forward"));
    _forward->setToolTip(toolTipWithKey(ActionId::forward));
    auto *title = new QWidget;
    title->setObjectName(QStringLiteral("page-title"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // `refresh` shows the chevron and symbol only while a stock is open, as in "Favorites > AAPL";
    // otherwise the label stands alone.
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
    _voiceSlot = new QHBoxLayout;
    _voiceSlot->setContentsMargins(0, 0, 0, 0);
    bar->addLayout(_voiceSlot);
    bar->addSpacing(8);
    bar->addWidget(new MarketStatusIndicator(api), 1, Qt::AlignRight | Qt::AlignVCenter);
    bar->addSpacing(6);
    bar->addWidget(_alerts->makeBell(), 0, Qt::AlignVCenter);
    content->addWidget(toolbar);

    // The signed-out views are made when first shown: a restored session never needs them.
    _area = new QStackedWidget;
    _restoringView = new RestoringScreen;
    _area->addWidget(_restoringView);
    // The layout holds the wrapper, not `_area` itself; `attachUpdates` later looks for this
    // widget to find the column.
    _pageArea = _compass->wrap(_area);
    content->addWidget(_pageArea, 1);
    row->addLayout(content, 1);

    connect(_back, &QAbstractButton::clicked, this, &DesktopShell::navBack);
    connect(_forward, &QAbstractButton::clicked, this, &DesktopShell::navForward);
    connect(_sidebar, &ShellSidebar::pageChosen, this, &DesktopShell::navigate);
    connect(_sidebar, &ShellSidebar::signOutRequested, this, &DesktopShell::confirmLogout);
    connect(_sidebar, &ShellSidebar::preferencesRequested, this, [this] {
        if (_api.user())
            openAccountPreferences(this, _api);
    });
    // An account change may have to drop or make pages, so it goes through `authChanged`; a
    // session change only needs the view refreshed.
    connect(&api, &OrvexApi::changed, this, &DesktopShell::authChanged);
    connect(_signIn, &SignInSession::changed, this, &DesktopShell::refresh);
    connect(_signIn, &SignInSession::settled, this, &DesktopShell::settled);
    connect(_signIn, &SignInSession::logoutFailed, this, &DesktopShell::showMessage);
    connect(_commands, &ShellCommands::openPalette, this, &DesktopShell::openGlobalPalette);
    // The flag closes the admin gate at once through `gates`, and holds until sign-out clears it.
    connect(_commands, &ShellCommands::adminRefused, this, [this] {
        _adminHidden = true;
        refresh();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
        &DesktopShell::applicationStateChanged);
    // The voice part gets two callbacks: one brings the workspace page to the screen if it is not
    // there yet, the other tells whether it is.
    _voice = new ShellVoice(api, *_panels, preferences, *_commands,
        {[this] {
             // The page whose rail is the workspace's: the one the assistant works on.
             if (panelsOnScreen())
                 return;
             for (const AppPageInfo &info : appPages())
                 if (info.railWorkspace)
                     navigate(info.page);
         },
            [this] { return panelsOnScreen(); }},
        this);
    connect(_voice, &ShellVoice::controllerReplaced, this, &DesktopShell::placeVoice);
    // Placed by hand once; the connection above serves later controllers.
    placeVoice();
    // The flags stay fresh while the shell lives, and on return to the foreground.
    auto *flagRefresher = new ClientFlagRefresher(api, api.clock(), this);
    flagRefresher->start();
    connect(_commands, &ShellCommands::appResumed, flagRefresher, &ClientFlagRefresher::onResumed);
    connect(_commands, &ShellCommands::appResumed, _alerts, &ShellAlerts::resumed);
    // The filter sees the whole application's events, so the destructor has to take it off again.
    qApp->installEventFilter(this);

    // The pages exist before the restore reports, which may happen at once; the restore's first
    // report shows the restoring view, so no signed-out view is made on the way.
    _signedIn = api.authenticated();
    // `_signedIn` already matches the API, so this skips the sign-out branch and only makes the
    // page stack when an account is present.
    syncPagesWithAccount();
    // Last, because it may report at once, and `refresh` then needs the widgets and, for a
    // signed-in account, the page stack.
    _signIn->restore();
}

DesktopShell::~DesktopShell()
{
    // First, so that no application event reaches the shell through the filter while its parts are
    // being taken down.
    qApp->removeEventFilter(this);
    // The voice controller works on the workspace: it goes first.
    delete _voice;
}

// Replaces the toolbar button and the overlay with ones tied to the current controller. `takeAt`
// hands over only the layout item, not its widget, so both are deleted.
void DesktopShell::placeVoice()
{
    while (QLayoutItem *item = _voiceSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _voiceSlot->addWidget(new VaunStartButton(_voice->controller()));
    delete _voiceOverlay;
    _voiceOverlay = new VaunHudOverlay(_voice->controller(), _area);
}

PageGates DesktopShell::gates() const
{
    return PageGates::of(_api, _adminHidden);
}

PanelsWorkspaceController &DesktopShell::panelsWorkspace() const
{
    return _panels->workspace();
}

PanelConversationController &DesktopShell::panelConversation() const
{
    return _panels->conversation();
}

bool DesktopShell::signedIn() const
{
    return _api.authenticated();
}

bool DesktopShell::panelsOnScreen() const
{
    const AppPage page = _navigation.page();
    // An open stock takes the place of the page, so the workspace does not count as on screen
    // then, even if `page()` still names it.
    return signedIn() && !_navigation.stock() && pageInfo(page).railWorkspace
        && allows(gates(), page);
}

bool DesktopShell::inspectorAvailable() const
{
    // The flag is necessary but not enough: the account must also have the compass, or the panels
    // must be on screen.
    return !_signIn->restoring() && signedIn() && _api.flag(QStringLiteral("feature_right_rail"))
        && (_api.canUseCompass() || panelsOnScreen());
}

void DesktopShell::applicationStateChanged(Qt::ApplicationState state)
{
    // Everything but active counts as inactive, so a hidden or suspended application also reports
    // `appInactive`.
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
    // `updates` must outlive the banner, whose callback holds a reference to it.
    _updates = &updates;
    // The ready banner sits between the toolbar and the pages.
    auto *banner
        = new UpdateReadyBanner(updates.controller(), [&updates] { updates.restartForUpdate(); });
    // The column is a nested layout without a member of its own, so it is found as the one holding
    // the page area. Inserting at that index pushes the pages down by one.
    for (QObject *child : layout()->children()) {
        auto *column = qobject_cast<QVBoxLayout *>(child);
        if (column && column->indexOf(_pageArea) >= 0) {
            column->insertWidget(column->indexOf(_pageArea), banner);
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
    // A refused move leaves the screen and the focus alone.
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
            // Asked for when the queued call runs, so after two quick moves the focus goes to the
            // page then shown. Without a page, or when the page declines, the shell takes the
            // focus.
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

void DesktopShell::authChanged()
{
    // The order matters: for a signed-in account `refresh` uses `_pages`, which the sync creates.
    syncPagesWithAccount();
    refresh();
}

void DesktopShell::syncPagesWithAccount()
{
    const bool signedIn = _api.authenticated();
    // Runs only on the step from signed in to signed out; later change signals while signed out
    // find `_signedIn` false and pass by.
    if (!signedIn && _signedIn) {
        _navigation.resetForSignOut();
        _adminHidden = false;
        // Contexts built after this carry a new number, which sets them apart from those of the
        // last account.
        ++_pageGeneration;
        // The pages were given pointers to the workspace and conversation in their context, so
        // they go before those are replaced.
        delete _pages;
        _pages = nullptr;
        // No panel state crosses accounts.
        _panels->replaceWorkspace();
        // Comes after the new workspace is in place, so the new controller does not start on the
        // old one.
        _voice->replaceController();
    }
    _signedIn = signedIn;
    // Made once per sign-in; other account changes keep the pages and their state.
    if (signedIn && !_pages) {
        _pages = new PageStack;
        _area->addWidget(_pages);
    }
}

namespace {

QCoro::Task<bool> fullScreenThrough(QPointer<engine::BinaryMessenger> messenger, bool on)
{
    // The messenger is held weakly, since a page may keep this function longer than the messenger
    // lives.
    if (!messenger)
        co_return false;
    auto asked = NativeWindow::setFullScreen(*messenger, on);
    co_return co_await asked;
}

} // namespace

void DesktopShell::attachHostWindow(engine::BinaryMessenger &messenger)
{
    _hostWindow = &messenger;
    _voice->attachHost(messenger);
}

void DesktopShell::attachNotifications(engine::BinaryMessenger &messenger)
{
    _alerts->attachHost(messenger);
}

PageContext DesktopShell::pageContext()
{
    // The panel entries are bare addresses of the current objects, good only until sign-out
    // replaces the workspace.
    return PageContext {
        .api = _api,
        .clock = _api.clock(),
        .preferences = _preferences,
        .navigator = *this,
        .commands = *_commands,
        .quotes = QuoteSource::of(_api),
        .marketStatus = MarketStatusSource::of(_api),
        .alerts = _alerts->controller(),
        .favorites = FavoritesStore::of(_api),
        .panels = &_panels->workspace(),
        .panelConversation = &_panels->conversation(),
        .compass = &_compass->sessions(),
        .inspector = &_compass->inspector(),
        .unsavedWork
        = [](const void *owner,
              std::optional<QString> label) { UnsavedWork::set(owner, std::move(label)); },
        .display = _display,
        .updates = _updates ? &_updates->controller() : nullptr,
        .restartForUpdate =
            [updates = QPointer<ShellUpdates>(_updates)] {
                if (updates)
                    updates->restartForUpdate();
            },
        .setFullScreen = _hostWindow
            ? std::function<QCoro::Task<bool>(bool)>(
                [messenger = _hostWindow](bool on) { return fullScreenThrough(messenger, on); })
            : nullptr,
        .host = _hostWindow,
        .keepAwake = [] { return SystemActivity::acquire(); },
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
    // A running restore wins over both other cases, so a returning user does not see a sign-in
    // form flash by.
    if (_signIn->restoring())
        _area->setCurrentWidget(_restoringView);
    else if (!signedIn)
        _area->setCurrentWidget(signedOutView(page));
    else {
        const AppPage shown = _navigation.shownPage();
        // The stack gets the gate's answer and a function that builds a context, so it can ask for
        // one only when it needs it. Without a host there is nothing to visit.
        if (PageHost *host
            = _pages->show(shown, allows(gates(), shown), [this] { return pageContext(); }))
            host->visit({_navigation.stock(), _navigation.stockOpenCount(),
                _navigation.stockFromFavorites(), _navigation.focusRequest()});
        _area->setCurrentWidget(_pages);
    }
    syncDetailWindows();
    _compass->pageChanged();
    // Comes after the switch of views. During a restore or when signed out it passes no value, so
    // that no page counts as active.
    if (_pages)
        _pages->setActive(!_signIn->restoring() && signedIn ? std::optional(_navigation.shownPage())
                                                            : std::nullopt);
}

QWidget *DesktopShell::signedOutView(AppPage page)
{
    const AppPageInfo &info = pageInfo(page);
    const bool shownSignedOut = info.signedOut && info.make;
    // A reference to the member pointer, so the assignments below fill the cache and later calls
    // reuse the view.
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

QStringList DesktopShell::inFlightWork() const
{
    // Each entry is a phrase that fits a bulleted list, as the sign-out dialog shows them. An
    // empty list means that none of the sources asked has work to report.
    QStringList work;
    const VaunSession *voiceSession = _voice->controller().session();
    if (voiceSession && voiceSession->isLive())
        work << QStringLiteral("Your Vaun voice session");
    if (_panels->workspace().saving() || _panels->conversation().inFlight() > 0)
        work << QStringLiteral("A Panels command that is still running");
    for (const QString &symbol : NativeNotes::forApi(api()).unsavedSymbols())
        work << QStringLiteral("Unsaved changes to your ") + symbol + QStringLiteral(" note");
    work += UnsavedWork::labels();
    if (_pages)
        work += _pages->workInFlight();
    return work;
}

QCoro::Task<> DesktopShell::prepareToExit()
{
    co_await _voice->controller().onExitRequested();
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
    // Gathered before the dialog opens; work begun while it is up is not listed.
    const QStringList work = inFlightWork();
    if (!work.isEmpty())
        message += QStringLiteral("\n\nSigning out now loses:\n• ") + work.join("\n• ");
    // The shell can be destroyed while the dialog waits, so `self` is tested before any member is
    // used again.
    QPointer<DesktopShell> self(this);
    const bool confirmed = co_await showConfirmationDialog(this, QStringLiteral("Sign out?"),
        message, QStringLiteral("Sign Out"), {.icon = 0xE879, .isDestructive = true});
    // A failure comes back through `logoutFailed`, which the constructor connects to
    // `showMessage`.
    if (self && confirmed)
        _signIn->logout();
}

} // namespace orvex

#include "moc_desktop_shell.cpp"
