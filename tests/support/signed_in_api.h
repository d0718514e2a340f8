#pragma once

#include "app/core/orvex_api.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <memory>

namespace orvex::test {

// A client of `backend` signed in as its ordinary sample user through a fresh session.
inline std::unique_ptr<OrvexApi> signedInApi(sample::SampleBackend &backend, Clock &clock)
{
    using sample::SampleAccounts;
    const QString session
        = SampleAccounts::of(backend).openSession(SampleAccounts::kOrdinaryUserId);
    return OrvexApi::fromSession(
        {{"origin", backend.origin().toString().toStdString()},
            {"cookies",
                boost::json::array {
                    {{"name", SampleAccounts::kSessionCookie}, {"value", session.toStdString()}}}},
            {"user", {{"id", SampleAccounts::kOrdinaryUserId}}}},
        &clock);
}

} // namespace orvex::test
