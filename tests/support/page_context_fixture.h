/*
 * Lets pages run in tests without the application's shell. The navigator opens nothing: it records
 * each request in a list and, where an answer is due, reports success. The fixture owns the
 * navigator, the commands and the alerts, and ties them to the caller's API and preferences in one
 * context, so both of those must outlive it.
 */
#pragma once

#include "app/alerts/alerts_controller.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_source.h"
#include "app/shared/favorites_store.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"

#include <QStringList>

namespace orvex::test {

// Where pages made without a shell send the user: every call is kept for the test to read.
class RecordingNavigator : public PageNavigator {
public:
    bool navigate(AppPage page) override
    {
        pages.append(page);
        return true;
    }
    void openStock(Stock stock, bool fromFavorites) override
    {
        // Both lists grow together, so the same index in each describes one call.
        stocks.append(stock.symbol());
        fromFavoritesFlags.append(fromFavorites);
    }
    void stockIsCommodity(const QString &symbol) override { commodities.append(symbol); }
    QCoro::Task<bool> openLink(QString link, std::optional<QString> webUrl) override
    {
        links.append(link);
        // Appended even when there is no web address, which keeps this list in step with the
        // links.
        webUrls.append(webUrl);
        co_return true;
    }
    QCoro::Task<bool> openExternal(QString address) override
    {
        externals.append(address);
        co_return true;
    }
    void openNewsArticle(const QString &link, const QString &, const QString &) override
    {
        // Only the link is kept; the other two texts are ignored.
        newsArticles.append(link);
    }
    void openDetailWindow(DetailCardKind kind) override { windows.append(kind); }
    void showMessage(const QString &text) override { messages.append(text); }

    QList<AppPage> pages;
    QStringList stocks;
    QList<bool> fromFavoritesFlags;
    QStringList commodities;
    QStringList links;
    QList<std::optional<QString>> webUrls;
    QStringList externals;
    QStringList newsArticles;
    QList<DetailCardKind> windows;
    QStringList messages;
};

// A page's services over `api` and `preferences` without a shell.
struct PageContextFixture {
    PageContextFixture(OrvexApi &api, UiPreferences &preferences)
        : alerts(api),
          context {api, api.clock(), preferences, navigator, commands, QuoteSource::of(api),
              MarketStatusSource::of(api), alerts, FavoritesStore::of(api)}
    {
    }

    RecordingNavigator navigator;
    ShellCommands commands;
    AlertsController alerts;
    // Must stay below the members it is built from, because members are initialised in declaration
    // order.
    PageContext context;
};

} // namespace orvex::test
