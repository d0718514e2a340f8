#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// The address a source link may open: the trimmed text when it is an absolute http or https
// address with a host and nothing before the host (no user information, no "@" anywhere in the
// authority), written out in its normal form; nothing otherwise.
ORVEX_APP_EXPORT std::optional<QString> safeChecklistUrl(const std::optional<QString> &raw);

} // namespace orvex
