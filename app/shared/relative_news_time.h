#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// The age of a story as a short label: "just now", "5m ago", "3h ago", "2d ago", then the local
// date ("Mar 7", or "Mar 7, 2023" in another year). Empty without a time.
ORVEX_APP_EXPORT QString relativeNewsTime(
    const std::optional<QDateTime> &time, const QDateTime &now);

} // namespace orvex
