#pragma once

#include "app/core/orvex_api.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <memory>

namespace orvex::test {

// A client of `backend` signed in through a fresh session as `userId`, by default its ordinary
// sample user.
inline std::unique_ptr<OrvexApi> signedInApi(sample::SampleBackend &backend, Clock &clock,
    const char *userId = sample::SampleAccounts::kOrdinaryUserId)
{
    using sample::SampleAccounts;
    const QString session = SampleAccounts::of(backend).openSession(QString::fromLatin1(userId));
    return OrvexApi::fromSession(
        {{"origin", backend.origin().toString().toStdString()},
            {"cookies",
                boost::json::array {
                    {{"name", SampleAccounts::kSessionCookie}, {"value", session.toStdString()}}}},
            {"user", {{"id", userId}}}},
        &clock);
}

} // namespace orvex::test
