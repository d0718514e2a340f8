#pragma once

namespace orvex::sample {

class SampleBackend;

// The home news feeds (market and stock stories, paged by offset and cursor) and the quotes of
// the tickers they mention.
void installNewsRoutes(SampleBackend &backend);

} // namespace orvex::sample
