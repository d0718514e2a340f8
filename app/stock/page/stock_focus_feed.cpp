/*
 * Stores each focus request before signalling it, so slots reading request() see it.
 */
#include "app/stock/page/stock_focus_feed.h"

namespace orvex {

void StockFocusFeed::setRequest(const StockFocusRequest &request)
{
    _request = request;
    emit requested(request);
}

} // namespace orvex

#include "moc_stock_focus_feed.cpp"
