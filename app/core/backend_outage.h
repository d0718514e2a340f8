#pragma once

#include "app/app_export.h"

#include <exception>

namespace orvex {

// Whether a failed request means the backend is unreachable, too slow or failing (no status,
// or 500 and above), so that a saved answer may stand in for it. An ended session never
// qualifies, though it has no status: its saved answers may belong to the former account.
ORVEX_APP_EXPORT bool isBackendOutage(std::exception_ptr failure);

} // namespace orvex
