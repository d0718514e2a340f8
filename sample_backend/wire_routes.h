#pragma once

namespace orvex::sample {

class SampleBackend;

// The wire of briefings: morning, closing and rating-change briefings of the last trading days,
// each user's read and archive state with the tab counts that follow from it, archiving and
// on-demand writing of a briefing.
void installWireRoutes(SampleBackend &backend);

} // namespace orvex::sample
