#pragma once

namespace orvex::sample {

class SampleBackend;

// The market pages' routes over the sample universe: movers, the index board (revalidated by
// ETag) and index history, the commodities (commodity_routes.h), funds with their holdings,
// and the sample investors (guru_routes.h). Every route needs a session.
void installMarketPagesRoutes(SampleBackend &backend);

} // namespace orvex::sample
