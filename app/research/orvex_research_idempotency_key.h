#pragma once

#include "app/app_export.h"

#include <QString>

namespace orvex {

// A new idempotency key for a run submission or recovery: a random version-4 UUID in lowercase
// with hyphens, from the process-wide secure random source.
ORVEX_APP_EXPORT QString generateOrvexResearchBuilderIdempotencyKey();

} // namespace orvex
