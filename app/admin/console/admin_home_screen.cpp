/*
 * Hosts the admin console: a rail of section tabs beside one live page, with a refusal view that
 * can replace both. A tab click goes to select(), which builds the new section's page and destroys
 * the old one. Failures arrive through the scope at report(), which reacts to the admin gate's
 * denial alone. Once _denied is set it is not cleared, and both select() and report() return
 * early.
 */
#include "app/admin/console/admin_home_screen.h"

#include "app/admin/admin_scope.h"
#include "app/admin/blog/blog_admin_jobs.h"
#include "app/admin/blog/blog_admin_screen.h"
#include "app/admin/console/admin_ops_sections.h"
#include "app/admin/console/admin_rail_tab.h"
#include "app/admin/console/admin_sections.h"
#include "app/admin/flags/admin_client_flags_screen.h"
#include "app/admin/prompt_gaps/prompt_gaps_screen.h"
#include "app/admin/users/admin_users_screen.h"
#include "app/core/api_failure.h"
#include "app/core/market_polling.h"
#include "app/shared/page_context.h"
#include "app/shared/shell_commands.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The rail's paper band with its hairline on the right.
class AdminRail : public QWidget {
protected:
    // The hairline fills the last pixel column, x = 209 at the rail's width of 210. The layout in
    // buildRail() leaves a right margin of 1 so the tabs don't cover it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), paper());
        painter.fillRect(QRect(width() - 1, 0, 1, height()), line());
    }
};

} // namespace

PageHost *makeAdminPage(const PageContext &context)
{
    // The callback keeps the address of the commands and not the context reference, which may end
    // with this call. The commands, the API and the clock must all outlive the screen.
    ShellCommands *commands = &context.commands;
    return new AdminHomeScreen(
        context.api, context.clock, [commands] { Q_EMIT commands->adminRefused(); });
}

AdminHomeScreen::AdminHomeScreen(OrvexApi &api, Clock &clock, std::function<void()> onDenied,
    QWidget *parent, SaveDownload saveDownload)
    : QWidget(parent),
      _api(api),
      _clock(clock),
      _onDenied(std::move(onDenied)),
      _saveDownload(saveDownload ? std::move(saveDownload) : SaveDownload(&saveAdminDownload)),
      _scope(new AdminScope([this](std::exception_ptr failure) { report(failure); }, this)),
      _blogJobs(new BlogAdminJobList(this)),
      _section(QString::fromLatin1(adminSections().front().id))
{
    // The stack must exist before anything can be reported, since report() adds the refusal to it.
    // The console is the first widget added, which makes it the current one.
    _stack = new QStackedLayout(this);
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("admin-home"));
    _home = new QHBoxLayout(home);
    _home->setContentsMargins(0, 0, 0, 0);
    _home->setSpacing(0);
    _home->addWidget(buildRail());
    _page = buildPage(_section);
    _home->addWidget(_page, 1);
    _stack->addWidget(home);
}

// Reads _section to mark the starting tab, so that member must be set before the rail is built.
// The tabs are kept in _tabs for select() to update.
QWidget *AdminHomeScreen::buildRail()
{
    auto *rail = new AdminRail;
    rail->setFixedWidth(kRailWidth);
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 14, 1, 14);
    column->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(12, 0, 16, 8);
    heading->addWidget(new StyledText(QStringLiteral("Admin"), {12, 600}, &muted));
    column->addLayout(heading);
    for (const AdminSection &section : adminSections()) {
        auto *tab = new AdminRailTab(section);
        tab->setSelected(_section == QLatin1String(section.id));
        const QString id = QString::fromLatin1(section.id);
        connect(tab, &QAbstractButton::clicked, this, [this, id] { select(id); });
        _tabs.append(tab);
        column->addWidget(tab);
    }
    column->addStretch(1);
    return rail;
}

// Returns a page without a parent, for the caller to place. Ids not matched here go to
// buildAdminOpsSection(), which gives null for one it doesn't know, and the result is dereferenced
// below. A new entry in the section table therefore needs a branch in one of the two.
QWidget *AdminHomeScreen::buildPage(const QString &id)
{
    QWidget *page = nullptr;
    if (id == QLatin1String("orvexblog"))
        page = new OrvexBlogAdminScreen(_api, _clock, *_blogJobs);
    else if (id == QLatin1String("users"))
        page = new AdminUsersScreen(_api, _clock);
    else if (id == QLatin1String("client-flags"))
        page = new AdminClientFlagsScreen(_api, _clock);
    else if (id == QLatin1String("prompt-gaps"))
        page = new AdminPromptGapsScreen(_api, _saveDownload);
    else
        page = buildAdminOpsSection(id, _api, _clock, pollingTimersAllowed());
    page->setObjectName(QStringLiteral("admin-section-") + id);
    return page;
}

void AdminHomeScreen::select(const QString &id)
{
    if (id == _section || _denied)
        return;
    // The lookup turns an unknown id into the first section, so buildPage() gets an id from the
    // table: select("nope") while on "users" opens "orvexblog".
    _section = QString::fromLatin1(adminSection(id).id);
    for (AdminRailTab *tab : std::as_const(_tabs))
        tab->setSelected(_section == QLatin1String(tab->section().id));
    // Each section starts afresh; only the blog jobs outlive a switch.
    QWidget *next = buildPage(_section);
    // replaceWidget() hands back the old layout item, which the caller must delete. It leaves the
    // old widget alone, so the page needs its own delete.
    delete _home->replaceWidget(_page, next);
    delete _page;
    _page = next;
}

void AdminHomeScreen::report(std::exception_ptr failure)
{
    // Only the admin gate's own denial means the account is refused; a user or flag that is
    // gone is that page's failure.
    if (_denied || !isAdminGateDenial(failure))
        return;
    // Set before the callback runs, so further denials from requests still under way stop at the
    // check above and the callback runs once.
    _denied = true;
    auto *refused = new EmptyState(0xE14B, QStringLiteral("Admin tools are not available"),
        QStringLiteral("This account does not have access to the admin area."));
    refused->setObjectName(QStringLiteral("admin-denied"));
    _stack->addWidget(refused);
    _stack->setCurrentWidget(refused);
    if (_onDenied)
        _onDenied();
}

} // namespace orvex

#include "moc_admin_home_screen.cpp"
