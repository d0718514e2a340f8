#pragma once

#include "sample_backend/http_types.h"

#include <variant>

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// The run named by the request's "{run_id}" when it belongs to the signed-in account; else the
// refusal to send: 401 without a session, 404 for a run of another account or none.
std::variant<SampleResearchRun *, HttpResponse> sampleResearchRunOf(
    SampleBackend &backend, const HttpRequest &request);

// The research service under "/api/v1/orvex-research" for signed-in sessions, each account
// seeing only its own runs (SampleResearchRuns): GET "/runs" (newest first, "cursor", "symbol",
// "status", "limit" 1..100), "/runs/{id}", "/runs/{id}/stages", "/runs/{id}/artifacts/{aid}",
// "/runs/{id}/evidence/{eid}" (SampleResearchEvidence), "/runs/{id}/export?format=markdown" (with
// Content-Disposition) and the event stream
// "/runs/{id}/events"; POST "/runs/{id}/cancel" and "/runs/{id}/recover" (Idempotency-Key,
// {"expected_generation": n}).
void installResearchRoutes(SampleBackend &backend);

// The event stream route: "id: <sequence>" events after the cursor ("after", or a larger
// "Last-Event-ID"), then the run's new events as they come, keep-alive comments meanwhile, and
// the end of the body once the run has finished.
void installResearchStreamRoute(SampleBackend &backend);

// The run builder's routes (SampleResearchBuilder): GET "/catalog" and "/symbols?q=", POST
// "/preflight", POST "/runs" and "/runs/{id}/clone" (Idempotency-Key and a preflight revision),
// POST "/preparations" (Idempotency-Key), GET "/preparations/{id}", POST
// "/preparations/{id}/cancel".
void installResearchBuilderRoutes(SampleBackend &backend);

// A run's public links (SampleResearchShares): GET "/runs/{id}/shares" and
// "/runs/{id}/share/preview?layers=", POST "/runs/{id}/shares" and
// "/runs/{id}/shares/{share_id}/revoke"; each active link's read-only page at its path "/s/...".
void installResearchShareRoutes(SampleBackend &backend);

} // namespace orvex::sample
