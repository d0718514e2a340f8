#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvex {

class FavoritesScreenController;
class OrvexApi;

struct FavoritesScreenInputs {
    OrvexApi &api;
    // The quotes' polling interval while the market is open and the stream is not live.
    Millis quoteRefreshInterval {5000};
    std::function<void(const Stock &)> onOpenStock;
    std::function<void()> onSearch;
    // Opens the Mini Favorites panel; without it there is no "Mini view" button.
    std::function<void()> onOpenMiniView;
    // The stored view choice, and where a new choice is stored.
    bool listView = false;
    std::function<void(bool listView)> storeListView;
};

// The "Favorites" page: the followed securities with quotes, sparklines and stars, as a list or
// as cards, with a summary strip and a quote-status footer.
class ORVEX_APP_EXPORT FavoritesScreen : public QWidget {
    Q_OBJECT
public:
    explicit FavoritesScreen(FavoritesScreenInputs inputs, QWidget *parent = nullptr);
    ~FavoritesScreen() override;

    FavoritesScreenController &controller() const { return *_controller; }
    // True while this is the shell's current page: the live quotes run only then.
    void setActive(bool active);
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

    FavoritesScreenInputs _inputs;
    FavoritesScreenController *_controller;
    bool _listView;
    QScrollArea *_scroll;
    int _builtWidth = 0;
    // Symbols whose sparkline has been shown: rebuilt tiles show it without drawing it in again.
    QSet<QString> _sparksDrawn;
};

} // namespace orvex
