/*
 * Connects the alerts inbox, the desktop banners and the panel-alert monitor to the shell. The
 * controller exists from construction, while attachHost() adds the notifications, the desktop
 * object built over them and the monitor that uses that object. Links chosen in a banner or the
 * bell go back to the shell's own navigation, through guarded pointers because the shell may end
 * first.
 */
#include "app/shell/shell_alerts.h"

#include "app/alerts/alerts_bell.h"
#include "app/alerts/alerts_controller.h"
#include "app/alerts/alerts_monitor.h"
#include "app/alerts/native_notifications.h"
#include "app/alerts/notifications_host.h"
#include "app/core/orvex_api.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/page_table.h"
#include "base/task_runner.h"

#include <QUrl>

namespace orvex {

namespace {

// Both arguments are taken by value, so they live in the coroutine's own frame and not in the
// callback that starts it.
QCoro::Task<> openLinkOf(QPointer<DesktopShell> shell, QString link)
{
    if (shell)
        co_await shell->openLink(std::move(link));
}

} // namespace

ShellAlerts::ShellAlerts(DesktopShell &shell, UiPreferences &preferences)
    : QObject(&shell),
      _shell(shell),
      _preferences(preferences),
      _controller(new AlertsController(shell.api(), this))
{
}

ShellAlerts::~ShellAlerts()
{
    // The monitor and the banners let go of each other before either ends.
    delete _monitor;
    // Reverse order of creation, since the monitor refers to _desktop and that to the
    // notifications. Left to the parent's clean-up, the two raw pointers would be deleted only
    // after the _desktop member had gone.
    _desktop.reset();
    delete _notifications;
}

void ShellAlerts::attachHost(engine::BinaryMessenger &messenger)
{
    // A second call keeps the first host's objects and ignores the new messenger.
    if (_notifications)
        return;
    QPointer<DesktopShell> shell(&_shell);
    _notifications = new NativeNotifications(
        *_controller, _shell.api(), _preferences,
        std::make_unique<ChannelNotificationsHost>(&messenger),
        [shell](QString link, std::optional<QString> webUrl) -> QCoro::Task<bool> {
            if (!shell)
                co_return false;
            co_return co_await shell->openLink(std::move(link), std::move(webUrl));
        },
        this);
    _desktop = std::make_unique<SharedDesktopNotifications>(*_notifications);
    AlertsMonitor::Actions actions {
        .openPanels
        = [shell] { spawn(openLinkOf(shell, QStringLiteral("/panels")), ignoreFailure); },
        .openAlertSymbol = [this](QString symbol) { return openAlertSymbol(std::move(symbol)); },
        .refreshCount = [controller = QPointer<AlertsController>(_controller)]() -> QCoro::Task<> {
            if (controller)
                co_await controller->refreshCount();
        },
    };
    _monitor = new AlertsMonitor(_shell.api(), *_desktop, _preferences, std::move(actions), this);
}

AlertsBell *ShellAlerts::makeBell()
{
    QPointer<DesktopShell> shell(&_shell);
    return new AlertsBell(
        *_controller,
        [shell](QString link, std::optional<QString> webUrl) -> QCoro::Task<bool> {
            if (!shell)
                co_return false;
            co_return co_await shell->openLink(std::move(link), std::move(webUrl));
        },
        [shell] {
            // With no page for the link, or with the shell gone, the click does nothing.
            if (const AppPageInfo *alerts = pageForLink(QStringLiteral("alerts")); alerts && shell)
                shell->navigate(alerts->page);
        });
}

void ShellAlerts::resumed()
{
    _controller->onAppResumed();
    // Before a host is attached there is no monitor, and only the controller is told.
    if (_monitor)
        spawn(_monitor, _monitor->refresh(), ignoreFailure);
}

QCoro::Task<> ShellAlerts::openAlertSymbol(QString symbol)
{
    QPointer<DesktopShell> shell(&_shell);
    OrvexApi &api = _shell.api();
    if (api.authenticated() && api.canUsePanels()) {
        // Guarded because load() suspends, and the workspace may be gone when it resumes.
        QPointer<PanelsWorkspaceController> workspace(&_shell.panelsWorkspace());
        co_await workspace->load();
        // Everything is checked again after the wait: the shell may have ended or moved to another
        // workspace, and the account may have signed out or lost Panels. If the shell still
        // exists, it then opens the stock page instead.
        if (shell && workspace && workspace == &shell->panelsWorkspace()
            && shell->api().authenticated() && shell->api().canUsePanels()) {
            const PanelStateRef state = workspace->state();
            // A null state counts as having no tabs.
            if (const std::optional<QString> tab
                = thesisTabForSymbol(state ? state->tabs() : QList<PanelTabRef>(), symbol)) {
                workspace->selectTab(*tab);
                if (const AppPageInfo *panels = pageForLink(QStringLiteral("panels")))
                    shell->navigate(panels->page);
                co_return;
            }
        }
    }
    // Encoding keeps the symbol within one path segment: "A/B" becomes "/stock/A%2FB".
    if (shell)
        co_await shell->openLink("/stock/" + QString::fromUtf8(QUrl::toPercentEncoding(symbol)));
}

} // namespace orvex

#include "moc_shell_alerts.cpp"
