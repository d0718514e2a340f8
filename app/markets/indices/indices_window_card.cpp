/*
 * Shows one card, the market pulse or the equity heat map, and replaces it whenever its controller
 * reports a change. The controller is a child of the card and holds the data; the card itself
 * keeps the chosen pulse range, which therefore survives each rebuild. Every path ends in refresh,
 * which picks a widget from the controller's state and puts it in the layout.
 */
#include "app/markets/indices/indices_window_card.h"

#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"
#include "app/markets/indices/index_pulse_cards.h"
#include "app/markets/indices/indices_controller.h"
#include "app/markets/indices/indices_screen.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kStateHeight = 240;

// Gives the loading, failure and empty states the same height, so the card doesn't jump when one
// follows another.
QWidget *fixedHeight(QWidget *widget)
{
    widget->setFixedHeight(kStateHeight);
    return widget;
}

} // namespace

IndicesWindowCard::IndicesWindowCard(OrvexApi &api, DetailCardKind kind, Millis openInterval,
    Millis closedInterval, bool live, QWidget *parent)
    : QWidget(parent),
      _kind(kind),
      _controller(new IndicesController(api, MarketStatusSource::of(api),
          {.open = openInterval, .closed = closedInterval, .timersAllowed = live}, this)),
      _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("indices-window-card"));
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(_controller, &IndicesController::changed, this, &IndicesWindowCard::refresh);
    // Of the two cards, just the heat map shows session chips, so a status change rebuilds nothing
    // else. Without categories there is no heat map on screen to update.
    connect(_controller, &IndicesController::marketStatusChanged, this, [this] {
        if (_kind == DetailCardKind::equityHeatmap && _controller->hasCategories())
            refresh();
    });
    // Activated after the signals are connected, so that changes from here on reach refresh; the
    // call below builds the first view in any case.
    _controller->setActive(true);
    refresh();
}

IndicesWindowCard::~IndicesWindowCard() = default;

void IndicesWindowCard::refresh()
{
    // The rebuild may come from a callback of the shown widget, such as a range choice or a
    // reload, so its deletion waits for the event loop. Hiding it keeps it from being seen beside
    // its successor.
    if (_shown) {
        _shown->hide();
        _shown->deleteLater();
    }
    const auto reload = [this] { _controller->load(); };
    // The order matters: loading hides an error, and an error hides categories that may still be
    // held.
    if (_controller->loading()) {
        auto *box = new QWidget;
        (new QVBoxLayout(box))->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
        _shown = fixedHeight(box);
    } else if (_controller->error()) {
        _shown = fixedHeight(new FailurePanel(*_controller->error(), reload));
    } else if (!_controller->hasCategories()) {
        _shown = fixedHeight(indicesEmptyState(reload));
    } else if (_kind == DetailCardKind::equityHeatmap) {
        const std::optional<MarketStatus> &status = _controller->marketStatus();
        _shown = makeEquityHeatmapCard(
            _controller->book(), usSessionChip(status), internationalSessionChip(status), {});
    } else {
        _shown = makeMarketPulseCard(_controller->book(), _range,
            [this](PulseRange range) {
                _range = range;
                refresh();
            },
            {});
    }
    _layout->addWidget(_shown);
}

} // namespace orvex

#include "moc_indices_window_card.cpp"
