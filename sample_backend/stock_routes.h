#pragma once

namespace orvex::sample {

class SampleBackend;

// The stock page's routes over the sample universe: quote, sections (overview, statements,
// financials, ratios, quality, dividends and moat with their on-demand builds, peers,
// executives), valuation with driver overrides and its AI check jobs, consensus, price-target
// news, charts and indicators. Every route needs a session.
void installStockRoutes(SampleBackend &backend);

} // namespace orvex::sample
