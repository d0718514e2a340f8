#pragma once

namespace orvex::sample {

class SampleBackend;

// Earnings-call transcripts of the sample companies, under both "/api/v1/stocks/{symbol}/..."
// and "/api/v1/stock/{symbol}/...": the list (the last eight fiscal quarters), one transcript's
// text, and the coverage of an earnings event. Session required; unknown symbols and quarters
// outside the list answer 404, a year or quarter that is not one 400.
void installTranscriptRoutes(SampleBackend &backend);

} // namespace orvex::sample
