#pragma once

#include "app/app_export.h"

#include <QString>

#include <exception>

namespace orvex {

class OrvexApi;

// The one notice the run controller shows when a read of the followed run went wrong.
enum class OrvexResearchReadProblem {
    unavailable,
    notFound,
    forbidden,
    rateLimited,
    malformedStream
};

ORVEX_APP_EXPORT QString orvexResearchReadProblemText(OrvexResearchReadProblem problem);
// Shown instead of the problem's own text when the backend session expired.
ORVEX_APP_EXPORT QString orvexResearchSessionExpiredText();

// Which notice a failed read or stream stands for.
ORVEX_APP_EXPORT OrvexResearchReadProblem classifyOrvexResearchReadError(std::exception_ptr error);

// The backend client forgot the session (it answered 401).
ORVEX_APP_EXPORT bool isOrvexSessionExpired(std::exception_ptr error);
// The research call was cut off because another account signed in meanwhile.
ORVEX_APP_EXPORT bool isOrvexResearchAccountChanged(std::exception_ptr error);
// The caller may not read: an expired session, or a research refusal with 401 or 403.
ORVEX_APP_EXPORT bool isOrvexResearchAuthorisationFailure(std::exception_ptr error);
// An expired session, or a research refusal with 401: the reader is signed out.
ORVEX_APP_EXPORT bool isOrvexResearchSignedOutFailure(std::exception_ptr error);

// Who is signed in to `api`: empty when nobody is; else origin, user id and the lower-cased
// email (else user name), joined by "|".
ORVEX_APP_EXPORT QString orvexResearchAccountFingerprint(const OrvexApi &api);

} // namespace orvex
