#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/contract/commodity_detail_controller.h"
#include "app/shared/page_context.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class CommodityDetailCards;
class CommodityDetailHeader;
class QuoteStrip;

// One action of the row under the header.
struct CommodityAction {
    QString label;
    char32_t icon = 0;
    std::function<void()> onPressed;
    QString key;
    bool hasMenu = false;
};

struct CommodityDetailInputs {
    Stock stock;
    bool initialFavorite = false;
    std::function<void()> onFavoritesChanged;
    std::function<void(const Stock &)> onOpenStock;
    // Absent where the Ask assistant or the panels are not available.
    std::function<void()> onAsk;
    std::function<void()> onAddToPanel;
    // The price chart for the symbol with these overlays and a trailing toolbar widget.
    std::function<QWidget *(const QString &symbol, const QString &currency,
        const ChartOverlayPrefs &overlays, QWidget *trailing)>
        makeChart;
    std::function<QWidget *(const QList<CommodityAction> &actions)> makeActionRow;
};

// The page of one futures contract: a pinned header (price against the settle, session,
// refresh, favourite, actions, quote strip) over the cards: chart, 52-week range, the complex,
// positioning, seasonality, related contracts and facts.
class ORVEX_APP_EXPORT CommodityDetailScreen : public QWidget {
    Q_OBJECT
public:
    CommodityDetailScreen(const PageContext &context, CommodityDetailInputs inputs,
        bool timersAllowed, QWidget *parent = nullptr);

    CommodityDetailController &controller() const { return *_controller; }
    // Opens the compare menu under the Compare action; returns it for tests.
    class QMenu *openCompareMenu();

private:
    void refresh();
    QList<CommodityAction> actions() const;

    PageContext _context;
    CommodityDetailInputs _inputs;
    CommodityDetailController *_controller;
    CommodityDetailHeader *_header;
    QVBoxLayout *_actionSlot;
    QPointer<QWidget> _actionRow;
    QStringList _shownActions;
    QuoteStrip *_strip;
    QStackedLayout *_body;
    QWidget *_loading;
    QWidget *_notice;
    CommodityDetailCards *_cards;
    QPointer<class QMenu> _menu;
};

} // namespace orvex
