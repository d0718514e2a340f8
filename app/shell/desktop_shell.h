#pragma once

#include "app/app_export.h"
#include "app/shared/page_navigator.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_shortcuts.h"

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;

namespace orvex {

namespace engine {
class BinaryMessenger;
} // namespace engine

class DetailWindowController;
class ShellAlerts;
class DisplayController;
class IconGlyph;
class KitIconButton;
class OrvexApi;
class PageHost;
class PanelConversationController;
class PanelsWorkspaceController;
class PageStack;
struct PageContext;
class ShellCompass;
class ShellPanels;
class ShellVoice;
class ShellSidebar;
class ShellCommands;
class ShellUpdates;
class SignInSession;
class StyledText;
class UiPreferences;

// The main window's content: sidebar, toolbar and the page area with the page table's
// kept-alive pages, the signed-out views, navigation with history, the shell's keys, links and
// sign-out. It is the pages' navigator.
class ORVEX_APP_EXPORT DesktopShell : public QWidget, public PageNavigator {
    Q_OBJECT
public:
    DesktopShell(OrvexApi &api, UiPreferences &preferences, QWidget *parent = nullptr);
    ~DesktopShell() override;

    OrvexApi &api() const { return _api; }
    UiPreferences &preferences() const { return _preferences; }
    const ShellNavigation &navigation() const { return _navigation; }
    SignInSession &signIn() const { return *_signIn; }
    PageGates gates() const;
    int pageGeneration() const { return _pageGeneration; }
    ShellCommands &commands() const { return *_commands; }
    // Compass conversations and the right rail's state, for the shell's life.
    ShellCompass &compass() const { return *_compass; }
    // The signed-in account's panels; replaced when the account signs out.
    PanelsWorkspaceController &panelsWorkspace() const;
    PanelConversationController &panelConversation() const;
    bool signedIn() const;
    // The Panels page is the one on screen for a signed-in account that may use it.
    bool panelsOnScreen() const;
    // The right rail can be used: signed in, not restoring, the rail's flag on, and Compass or
    // the Panels page there to fill it.
    bool inspectorAvailable() const;

    bool navigate(AppPage page) override;
    void openStock(Stock stock, bool fromFavorites) override;
    void stockIsCommodity(const QString &symbol) override;
    void navBack();
    void navForward();
    // Carries out an in-app link; `webUrl` serves only for an external target.
    QCoro::Task<bool> openLink(QString link, std::optional<QString> webUrl = std::nullopt) override;
    QCoro::Task<bool> openExternal(QString address) override;
    // Shows a story's link in the news page's reader; closing it returns to this page.
    void openNewsArticle(
        const QString &link, const QString &title = {}, const QString &source = {}) override;
    // A stock card's open-in-window button: the card of the stock shown.
    void openDetailWindow(DetailCardKind kind) override;
    // The page on screen, when it has been made.
    PageHost *shownPage() const;
    // What a sign-out or restart would lose, as lines for the confirmation.
    QStringList inFlightWork() const;
    // Before the application quits: ends the voice session and gives its reports a moment.
    QCoro::Task<> prepareToExit();
    // Asks first (naming unsaved work), then signs out.
    void confirmLogout();
    // Resumed (active) refreshes; anything else releases push-to-talk.
    void applicationStateChanged(Qt::ApplicationState state);
    // The sidebar's display-mode switch over the engine's controller.
    void showDisplayRow(DisplayController &display);
    // Software updates: the ready banner, and the Settings page's update section.
    void attachUpdates(ShellUpdates &updates);
    // A short message along the bottom of the shell.
    void showMessage(const QString &text) override;
    // The command palette over the shell, then the command chosen in it.
    void openGlobalPalette();
    // The detail windows over the host's channel on `messenger`, restored while signed in.
    void attachDetailWindows(engine::BinaryMessenger &messenger);
    DetailWindowController *detailWindows() const { return _detailWindows; }
    // Pages ask for full screen over the host's window channel on `messenger`.
    void attachHostWindow(engine::BinaryMessenger &messenger);
    // Desktop banners and the launcher badge over the host's channel on `messenger`.
    void attachNotifications(engine::BinaryMessenger &messenger);
    ShellAlerts &alerts() const { return *_alerts; }
    ShellVoice &voice() const { return *_voice; }

Q_SIGNALS:
    // The start-up restore has ended (or there was nothing to restore).
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(ShortcutAction action);
    // Whether a named action's condition holds now.
    bool enabled(ActionGate gate) const;
    bool handleGlobalKey(GlobalKey key, bool press, bool repeat);
    void authChanged();
    // Drops the pages of an account that has signed out and makes the slots for a signed-in one.
    void syncPagesWithAccount();
    void refresh();
    // The services a page is made with.
    PageContext pageContext();
    // The page a signed-out account may see, or the sign-in view, made on first use.
    QWidget *signedOutView(AppPage page);
    QCoro::Task<> runConfirmLogout();
    QCoro::Task<> runGlobalPalette();
    // Restores or closes the detail windows as the account changes; following windows move to
    // the stock shown.
    void syncDetailWindows();
    void newsArticleClosed();
    // The toolbar's start button and the HUD over the pages, for the current voice controller.
    void placeVoice();

    OrvexApi &_api;
    UiPreferences &_preferences;
    ShellNavigation _navigation;
    SignInSession *_signIn;
    ShellCommands *_commands;
    ShellPanels *_panels;
    ShellVoice *_voice = nullptr;
    QHBoxLayout *_voiceSlot = nullptr;
    QPointer<QObject> _voiceOverlay;
    ShellCompass *_compass;
    ShellSidebar *_sidebar;
    KitIconButton *_back;
    KitIconButton *_forward;
    StyledText *_title;
    IconGlyph *_titleChevron;
    StyledText *_titleSymbol;
    QStackedWidget *_area;
    // The pages with the right rail beside them.
    QWidget *_pageArea;
    QWidget *_restoringView;
    QWidget *_signInView = nullptr;
    QWidget *_signedOutPage = nullptr;
    DisplayController *_display = nullptr;
    ShellUpdates *_updates = nullptr;
    QPointer<engine::BinaryMessenger> _hostWindow;
    PageStack *_pages = nullptr;
    int _pageGeneration = 0;
    // The page a direct news article was opened from, and the requests made so far.
    std::optional<AppPage> _pageBeforeNewsArticle;
    int _newsArticleRequests = 0;
    bool _signedIn = false;
    bool _adminHidden = false;
    DetailWindowController *_detailWindows = nullptr;
    bool _detailWindowsSignedIn = false;
    QString _detailWindowsSymbol;
    // One inbox, its banners and the panel-alert monitor for the shell's life.
    ShellAlerts *_alerts;
};

} // namespace orvex
