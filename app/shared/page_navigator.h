#pragma once

#include "app/models/stock.h"
#include "app/shared/app_page.h"
#include "app/shared/detail_window_spec.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

// Starts an opening nobody waits for: link and address openings report their own failures.
ORVEX_APP_EXPORT void detachOpening(QCoro::Task<bool> opening);

// Where a page sends the user: the shell's navigation, links, outside addresses and windows.
// Calls made from inside a page that the call replaces run after the page's own call returns.
class PageNavigator {
public:
    virtual ~PageNavigator() = default;

    // False when the page's gate is closed.
    virtual bool navigate(AppPage page) = 0;
    virtual void openStock(Stock stock, bool fromFavorites) = 0;
    // The stock page found that the symbol it shows is a commodity.
    virtual void stockIsCommodity(const QString &symbol) = 0;
    // An in-app link; `webUrl` serves only when the link is external.
    virtual QCoro::Task<bool> openLink(QString link, std::optional<QString> webUrl = std::nullopt)
        = 0;
    // An http(s) address outside, after the usual confirmation.
    virtual QCoro::Task<bool> openExternal(QString address) = 0;
    // A story's link in the news page's reader; where there is none, outside after confirmation.
    virtual void openNewsArticle(
        const QString &link, const QString &title = {}, const QString &source = {})
    {
        (void)title;
        (void)source;
        detachOpening(openExternal(link));
    }
    // A card of the stock shown, in a window of its own.
    virtual void openDetailWindow(DetailCardKind kind) = 0;
    // A short message along the bottom of the window.
    virtual void showMessage(const QString &text) = 0;
};

} // namespace orvex
