/*
 * Builds the card a detail window shows, from the window's spec, the stock card services and the
 * window's hooks. A market-wide spec gets the indices card; for the rest the card is looked up by
 * kind, and a kind that nothing can make gets a notice instead. Valuation and dividend data loaded
 * by a stock card come back through the hooks as a summary.
 */
#include "app/windows/detail_window_cards.h"

#include "app/core/market_polling.h"
#include "app/markets/indices/indices_window_card.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_card_registry.h"
#include "app/ui/notice.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

QWidget *notInThisVersion(const DetailWindowSpec &spec)
{
    return new EmptyState(0xE8A7, detailCardKindTitle(spec.card()),
        QStringLiteral("This card is not in this version yet."));
}

// The window's services with its hooks: the loaded verdicts become the window's summary.
StockCardContext windowCards(StockCardContext cards, const DetailCardHooks &hooks)
{
    // The context came in by value, so the callbacks are set on a copy and the caller's services
    // stay as they were.
    cards.openStock = hooks.onSelectStock;
    // The lambda holds its own copy of the hook, since the card can outlive the `hooks` reference.
    // Calling an empty std::function throws, hence the test.
    cards.onValuation = [onSummary = hooks.onSummary](const OrvexValData &data) {
        if (onSummary)
            onSummary(DetailCardSummary::fromOrvexVal(data));
    };
    cards.onDividend = [onSummary = hooks.onSummary](const DividendData &data) {
        if (onSummary)
            onSummary(DetailCardSummary::fromDividend(data));
    };
    return cards;
}

} // namespace

QString detailCardKey(const DetailWindowSpec &spec)
{
    return QStringLiteral("detail-card-")
        + (spec.marketWide() ? detailCardKindId(spec.card()) : spec.ticker());
}

QWidget *buildDetailCard(
    const DetailWindowSpec &spec, const StockCardContext &services, const DetailCardHooks &hooks)
{
    auto *holder = new QWidget;
    holder->setObjectName(detailCardKey(spec));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spec.marketWide()) {
        layout->addWidget(new IndicesWindowCard(services.api, spec.card(), std::chrono::seconds(1),
            std::chrono::seconds(60), pollingTimersAllowed()));
        return holder;
    }
    const StockCardInfo *card = stockCardOfWindow(spec.card());
    layout->addWidget(card && card->make
            ? card->make(windowCards(services, hooks), spec.ticker(), holder)
            : notInThisVersion(spec));
    return holder;
}

} // namespace orvex
