#pragma once

namespace orvex::sample {

class SampleBackend;

// The market wall: one document of market state, quotes, movers, headlines, earnings and events
// of the content day, and further pages of one day's earnings.
void installWallRoutes(SampleBackend &backend);

} // namespace orvex::sample
