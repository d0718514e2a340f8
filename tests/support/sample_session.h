#pragma once

#include "sample_backend/routes.h"
#include "tests/support/signed_in_api.h"

#include <memory>

namespace orvex::test {

// The in-process sample backend with every route, and a client signed in to it on `clock`.
struct SampleSession {
    explicit SampleSession(Clock &clock)
    {
        sample::installRoutes(backend);
        backend.start();
        api = signedInApi(backend, clock);
    }
    ~SampleSession() { api.reset(); }

    sample::SampleBackend backend;
    std::unique_ptr<OrvexApi> api;
};

} // namespace orvex::test
