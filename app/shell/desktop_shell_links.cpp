#include "app/shell/desktop_shell.h"

#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/app_router.h"

#include <QPointer>
#include <QUrl>

namespace orvex {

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

} // namespace orvex
