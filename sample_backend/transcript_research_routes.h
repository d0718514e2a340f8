#pragma once

namespace orvex::sample {

class SampleBackend;

// Transcript research runs: GET and POST "/api/v1/transcript-research/{symbol}/{year}/{quarter}"
// (the call's run, or a new one for a "request_id"), POST ".../runs/{run_id}/messages" and
// ".../runs/{run_id}/messages/{message_id}/stop". And the events WebSocket at
// "/api/v1/transcript-research/runs/{run_id}/events?after=<n>". It sends the run's events whose
// "seq" is above "after" as text messages and then closes. Run "run-forbidden" is refused with
// 403, run "run-bad-accept" answers 101 with a wrong accept value, and run "run-mixed" also
// sends a JSON list, a binary message and a text that is not JSON.
void installTranscriptResearchRoutes(SampleBackend &backend);

} // namespace orvex::sample
