#pragma once

#include "app/app_export.h"

#include <QString>

namespace orvex {

// A random version-4 UUID in lowercase with hyphens, from the process-wide secure random source.
ORVEX_APP_EXPORT QString randomUuid();

} // namespace orvex
