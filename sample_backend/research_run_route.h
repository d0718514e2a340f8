#pragma once

#include "sample_backend/research_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

// A route's handler for the request's own research run, given (runs, run, request); 401 without
// a session, 404 for a run of another account.
template<typename Handler>
SampleBackend::Handler forOwnResearchRun(SampleBackend &backend, Handler handler)
{
    return [&backend, handler](const HttpRequest &request) -> HttpResponse {
        auto run = sampleResearchRunOf(backend, request);
        if (auto *refusal = std::get_if<HttpResponse>(&run))
            return *refusal;
        return handler(
            SampleResearchRuns::of(backend), *std::get<SampleResearchRun *>(run), request);
    };
}

} // namespace orvex::sample
