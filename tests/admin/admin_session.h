#pragma once

#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QStringList>

#include <memory>

namespace orvex::test {

// The in-process sample backend with the sample administrator signed in on a manual clock.
struct AdminSampleSession {
    ManualClock clock;
    sample::SampleBackend backend;
    std::unique_ptr<OrvexApi> api;

    AdminSampleSession()
    {
        sample::installRoutes(backend);
        backend.start();
        api = signedInApi(backend, clock, sample::SampleAccounts::kAdministratorId);
    }
    ~AdminSampleSession() { api.reset(); }

    // The query strings sent to `path`, oldest first.
    QStringList queries(const char *path) const
    {
        QStringList seen;
        for (const auto &request : backend.requestsTo(QLatin1String(path)))
            seen.append(request.query);
        return seen;
    }
};

} // namespace orvex::test
