#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "base/clock.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvex {

class FavoritesScreenController;

struct FavoritesScreenOptions {
    // The quotes' polling interval while the market is open and the stream is not live.
    Millis quoteRefreshInterval {5000};
    // Without it there is no "Mini view" button.
    bool offersMiniView = true;
};

// The "Favorites" page: the followed securities with quotes, sparklines and stars, as a list or
// as cards, with a summary strip and a quote-status footer.
class ORVEX_APP_EXPORT FavoritesScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    explicit FavoritesScreen(
        const PageContext &context, FavoritesScreenOptions options = {}, QWidget *parent = nullptr);
    ~FavoritesScreen() override;

    FavoritesScreenController &controller() const { return *_controller; }
    QWidget *widget() override { return this; }
    // True while this is the shell's current page: the live quotes run only then.
    void setActive(bool active) override;
    bool listView() const { return _listView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void setListView(bool listView);
    QWidget *header();
    QWidget *summary();
    QWidget *toolbar();
    QWidget *body();
    QWidget *footer();

    PageContext _context;
    FavoritesScreenOptions _options;
    FavoritesScreenController *_controller;
    bool _listView;
    QScrollArea *_scroll;
    int _builtWidth = 0;
    // Symbols whose sparkline has been shown: rebuilt tiles show it without drawing it in again.
    QSet<QString> _sparksDrawn;
};

ORVEX_APP_EXPORT PageHost *makeFavoritesPage(const PageContext &context);

} // namespace orvex
