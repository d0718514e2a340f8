#pragma once

#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

// A route's handler for the request's own research run, given (runs, run, request); 401 without
// a session, 404 for a run of another account.
template<typename Handler>
SampleBackend::Handler forOwnResearchRun(SampleBackend &backend, Handler handler)
{
    return [&backend, handler](const HttpRequest &request) -> HttpResponse {
        SampleAccounts &accounts = SampleAccounts::of(backend);
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        SampleResearchRuns &runs = SampleResearchRuns::of(backend);
        const QString userId = *accounts.sessionUser(request);
        runs.ensureSampleRuns(userId);
        SampleResearchRun *run = runs.find(request.params.value(QStringLiteral("run_id")), userId);
        if (!run)
            return HttpResponse::error(404, QStringLiteral("This research run does not exist."),
                QStringLiteral("run_not_found"));
        return handler(runs, *run, request);
    };
}

} // namespace orvex::sample
