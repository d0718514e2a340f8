/*
 * Puts the stock page's routes on a backend by running each area's installer once; a new area
 * joins the page by a call here.
 */
#include "sample_backend/stock_routes.h"

#include "sample_backend/stock_route_parts.h"

namespace orvex::sample {

void installStockRoutes(SampleBackend &backend)
{
    installStockQuoteRoutes(backend);
    installStockProfileRoutes(backend);
    installStockStatementRoutes(backend);
    installStockConsensusRoutes(backend);
    installStockFinancialRoutes(backend);
    installStockHistoryRoutes(backend);
    installStockMoatRoutes(backend);
    installStockValuationRoutes(backend);
}

} // namespace orvex::sample
