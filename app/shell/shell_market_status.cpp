/*
 * Feeds the market chip from the client's shared status source and its saved-answers state,
 * redrawing from both whenever either one signals a change.
 */
#include "app/shell/shell_market_status.h"

#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"

namespace orvex {

MarketStatusIndicator::MarketStatusIndicator(OrvexApi &api, QWidget *parent)
    : MarketStatusChip(parent), _api(&api), _source(&MarketStatusSource::of(api))
{
    connect(_source, &MarketStatusSource::changed, this, &MarketStatusIndicator::follow);
    connect(&api, &OrvexApi::changed, this, &MarketStatusIndicator::follow);
    if (pollingTimersAllowed()) {
        _source->retain();
        _retained = true;
    } else {
        _source->refresh();
    }
    // Shows what is already known without waiting for a signal.
    follow();
}

MarketStatusIndicator::~MarketStatusIndicator()
{
    // Pairs with the constructor's retain(): a source that was only refreshed must not be
    // released.
    if (_retained && _source)
        _source->release();
}

void MarketStatusIndicator::follow()
{
    // If the source has gone, the chip keeps its last status.
    if (_source)
        setStatus(_source->status(), _source->clock().now());
    setServingSavedSince(_api ? _api->servingSavedSince() : std::nullopt);
}

} // namespace orvex

#include "moc_shell_market_status.cpp"
