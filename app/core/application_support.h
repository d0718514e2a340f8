#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// The application's own data folder, where its disk caches live; none without a home folder
// (HOME unset or empty).
ORVEX_APP_EXPORT std::optional<QString> applicationSupportFolder();

} // namespace orvex
