/*
 * Opens deep links, web addresses and news articles for the shell. A parsed link is sorted by
 * target kind: it changes the navigation, goes to the confirmed web opening, or opens a page and
 * then delivers the item through the shared commands. News articles also remember the page they
 * were opened from, and closing the article returns there.
 */
#include "app/shell/desktop_shell.h"

#include "app/core/orvex_api.h"
#include "app/markets/news_article.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/shell_commands.h"
#include "app/shell/app_router.h"
#include "app/shell/page_table.h"

namespace orvex {

QCoro::Task<bool> DesktopShell::openLink(QString link, std::optional<QString> webUrl)
{
    if (!_api.authenticated())
        co_return false;
    const DeepLinkTarget target = parseDeepLink(link);
    if (std::holds_alternative<ExternalTarget>(target)) {
        // An external target is opened by the caller's web address, not by the link itself, so
        // without one the answer is false.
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

void DesktopShell::openNewsArticle(const QString &link, const QString &title, const QString &source)
{
    if (!NewsArticle::fromLink(link).uri())
        return;
    // The page that reads articles is the one the in-app news link opens.
    const AppPageInfo *reader = pageForLink(QStringLiteral("news"));
    // Read before navigate changes it.
    const AppPage current = _navigation.page();
    if (!reader || !navigate(reader->page))
        return;
    // With the reader already showing, the page remembered earlier stays, so a second article
    // opened from the first still returns to where the first began.
    if (current != reader->page)
        _pageBeforeNewsArticle = current;
    _commands->openNewsArticle(link, title, source, ++_newsArticleRequests);
}

void DesktopShell::newsArticleClosed()
{
    // The exchange clears the memory before navigating, so a second close goes nowhere.
    if (const std::optional<AppPage> previous = std::exchange(_pageBeforeNewsArticle, std::nullopt))
        navigate(*previous);
}

QCoro::Task<bool> DesktopShell::openExternal(QString address)
{
    return openExternalConfirmed(this, _preferences, std::move(address));
}

} // namespace orvex
