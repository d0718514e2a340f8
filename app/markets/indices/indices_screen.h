#pragma once

#include "app/app_export.h"
#include "app/markets/indices/indices_controller.h"
#include "app/markets/indices/indices_view.h"
#include "app/shared/detail_window_spec.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace orvex {

// The seven cards in the page's grid (12 columns from 996 pixels, else one column).
class ORVEX_APP_EXPORT IndicesGrid : public QWidget {
    Q_OBJECT
public:
    explicit IndicesGrid(QWidget *parent = nullptr);

    // Replaces the card of a slot; the old one goes once control returns to the event loop.
    void setCard(IndicesCardSlot slot, QWidget *card);
    // Shows a newer book in the cards in place, keeping their widgets, scroll place and focus; a
    // slot without a card, or whose card no longer fits the book, gets a new one from `make`.
    void applyBook(const std::shared_ptr<const IndexBook> &book,
        const std::function<QWidget *(IndicesCardSlot)> &make);
    QWidget *card(IndicesCardSlot slot) const { return _cards.value(int(slot)); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The top of each row and the height of the whole grid.
    QList<int> rowTops(int width) const;

    QHash<int, QWidget *> _cards;
};

struct IndicesScreenOptions {
    IndicesPolling polling;
    // Opens a market card in a detail window.
    std::function<void(DetailCardKind)> openWindow;
};

// The indices page: a header, then the cards of the snapshot, or its loading, failure or empty
// view.
class ORVEX_APP_EXPORT IndicesScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    IndicesScreen(
        const PageContext &context, IndicesScreenOptions options, QWidget *parent = nullptr);
    ~IndicesScreen() override;

    IndicesController &controller() const { return *_controller; }
    IndicesGrid *grid() const { return _grid; }
    PulseRange pulseRange() const { return _range; }
    IndicesFilter filter() const { return _filter; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

private:
    void refresh();
    QWidget *makeCard(IndicesCardSlot slot);
    void rebuildCards();
    void explain(const MarketIndexQuote &quote);

    IndicesScreenOptions _options;
    IndicesController *_controller;
    QStackedLayout *_body;
    QWidget *_loading;
    QPointer<QWidget> _notice;
    IndicesGrid *_grid;
    QWidget *_content;
    PulseRange _range = defaultPulseRange;
    IndicesFilter _filter = IndicesFilter::all;
};

// The page table's factory.
ORVEX_APP_EXPORT PageHost *makeIndicesPage(const PageContext &context);

// The empty view of the page and of a torn-out card.
ORVEX_APP_EXPORT QWidget *indicesEmptyState(std::function<void()> refresh);

} // namespace orvex
