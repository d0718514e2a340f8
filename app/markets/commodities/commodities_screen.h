#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodities_controller.h"
#include "app/markets/commodities/commodities_view.h"
#include "app/markets/commodities/commodity_widgets.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class BenchmarksCard;
class CommoditiesCardsView;
class CommoditiesHeader;

// The commodities overview: the session header over the benchmarks, key spreads, range lanes,
// movers and futures board, on a 12-column grid from 980 px wide and stacked below. Any contract
// opens its own page.
class ORVEX_APP_EXPORT CommoditiesScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    CommoditiesScreen(const PageContext &context, bool timersAllowed, QWidget *parent = nullptr);

    CommoditiesController &controller() const { return *_controller; }
    CommoditiesCardsView &cards() const { return *_cards; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

private:
    void refresh();
    void openQuote(const CommodityQuote &quote);

    PageContext _context;
    CommoditiesController *_controller;
    QStackedLayout *_stack;
    QWidget *_loading;
    QWidget *_notice;
    QWidget *_page;
    CommoditiesHeader *_header;
    CommoditiesCardsView *_cards;
};

// The five cards laid out by width: wide rows of equal height, or one column.
class ORVEX_APP_EXPORT CommoditiesCardsView : public CommodityCardStack {
    Q_OBJECT
public:
    CommoditiesCardsView(std::function<void(const CommodityQuote &)> open,
        std::function<void(BenchmarkPeriod)> onPeriodChanged,
        std::function<void(const QString &group)> onGroupChanged, QWidget *parent = nullptr);

    void apply(const CommoditiesCardsData &data, BenchmarkPeriod period, const QString &group);
    bool wide() const { return commoditiesGrid(width()).wide; }

protected:
    int arrange(int width, bool place) const override;

private:
    class BenchmarksCard *_benchmarks;
    class SpreadsCard *_spreads;
    class RangeLanesCard *_lanes;
    class MoversCard *_movers;
    class FuturesBoardCard *_board;
};

// The page table's factory.
ORVEX_APP_EXPORT PageHost *makeCommoditiesPage(const PageContext &context);

} // namespace orvex
