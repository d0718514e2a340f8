#pragma once

#include "sample_backend/http_types.h"

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// GET "/runs/{id}/calls": the run's model calls from "cursor" ("k<offset>"), "limit" (1..100,
// 50 unless given) at a time, with the next cursor while more remain.
HttpResponse researchCallsAnswer(
    SampleBackend &backend, const SampleResearchRun &run, const HttpRequest &request);
// GET "/runs/{id}/diagnostics".
HttpResponse researchDiagnosticsAnswer(const SampleResearchRun &run);

} // namespace orvex::sample
