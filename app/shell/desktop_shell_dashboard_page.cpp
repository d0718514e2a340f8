/*
 * Builds the dashboard page and tells it whether it is on screen. The page's requests for search,
 * links and articles come back through callbacks that hold a guarded shell pointer, so they do
 * nothing once the shell has gone.
 */
#include "app/shell/desktop_shell.h"

#include "app/alerts/alerts_controller.h"
#include "app/core/orvex_api.h"
#include "app/dashboard/dashboard_screen.h"
#include "app/shell/sign_in_session.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// Arguments are taken by value so that the coroutine frame owns them while openLink is suspended.
QCoro::Task<bool> openFromDashboard(
    QPointer<DesktopShell> shell, QString link, std::optional<QString> webUrl)
{
    if (!shell)
        co_return false;
    co_return co_await shell->openLink(std::move(link), std::move(webUrl));
}

QCoro::Task<> openArticleOutside(QPointer<DesktopShell> shell, QString address)
{
    // The address serves as both link and web URL, because openLink uses the second only for an
    // external target.
    co_await openFromDashboard(std::move(shell), address, address);
}

} // namespace

QWidget *DesktopShell::makeDashboardPage()
{
    // One inbox for the shell's life; it follows the account by itself.
    if (!_alerts)
        _alerts = new AlertsController(_api, this);
    QPointer<DesktopShell> self(this);
    auto *page = new DashboardScreen(_api,
        {.active = dashboardOnScreen(),
            .onSearch =
                [self] {
                    if (self)
                        self->navigate(AppPage::search);
                },
            .alerts = _alerts,
            // No in-app reader yet: the article opens outside, after the usual confirmation.
            .onOpenArticle =
                [self](const QString &address, std::optional<QString>, std::optional<QString>) {
                    spawn(openArticleOutside(self, address), [](std::exception_ptr) {});
                },
            .open =
                [self](QString link, std::optional<QString> webUrl) {
                    return openFromDashboard(self, std::move(link), std::move(webUrl));
                }});
    // The generation tells successive pages apart: at generation 2 the name is "dashboard-2".
    page->setObjectName(QStringLiteral("dashboard-%1").arg(_pageGeneration));
    _dashboard = page;
    return page;
}

bool DesktopShell::dashboardOnScreen() const
{
    // During the start-up restore the dashboard counts as off screen even when navigation already
    // points to it.
    return !_signIn->restoring() && signedIn() && _navigation.shownPage() == AppPage::dashboard;
}

void DesktopShell::syncDashboardActive()
{
    // A page made later needs no call here, as it takes the same test through `.active`.
    if (_dashboard)
        _dashboard->setActive(dashboardOnScreen());
}

} // namespace orvex
