/*
 * Builds the favorites page and marks it active or inactive as the shown page changes. No field
 * keeps the page; syncFavoritesActive looks it up in its slot of the page stack.
 */
#include "app/shell/desktop_shell.h"

#include "app/favorites/favorites_screen.h"
#include "app/shared/app_page.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"

#include <QPointer>

namespace orvex {

namespace {

constexpr Millis kFavoritesQuoteInterval {5000};

} // namespace

QWidget *DesktopShell::makeFavoritesPage()
{
    QPointer<DesktopShell> self(this);
    // The list-view callback holds the preferences directly and not through the shell, so they
    // must outlive the page.
    UiPreferences *preferences = &_preferences;
    auto *page = new FavoritesScreen({
        .api = _api,
        .quoteRefreshInterval = kFavoritesQuoteInterval,
        .onOpenStock =
            [self](const Stock &stock) {
                // `true` marks the stock as opened from favorites.
                if (self)
                    self->openStock(stock, true);
            },
        .onSearch =
            [self] {
                if (self)
                    self->navigate(AppPage::search);
            },
        .onOpenMiniView =
            [commands = QPointer<ShellCommands>(_commands)] {
                if (commands)
                    Q_EMIT commands->openMiniFavorites();
            },
        .listView = preferences->getFavoritesListView(),
        .storeListView
        = [preferences](bool listView) { preferences->setFavoritesListView(listView); },
    });
    page->setObjectName(QStringLiteral("favorites-%1").arg(_pageGeneration));
    return page;
}

void DesktopShell::syncFavoritesActive(AppPage shown)
{
    // The stack, the slot's widget or the page inside it may not exist yet; in each case there is
    // nothing to switch.
    QWidget *slot = _pages ? _pages->widget(pageSlot(AppPage::favorites)) : nullptr;
    if (auto *page = slot ? slot->findChild<FavoritesScreen *>() : nullptr)
        page->setActive(shown == AppPage::favorites);
}

} // namespace orvex
