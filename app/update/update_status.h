#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

class UpdateController;

// The sentence that tells the user where updates stand.
ORVEX_APP_EXPORT QString updateStatusText(const UpdateController &controller);
// "Never", "Today at 09:05" or "2026-10-30 23:30", in local time.
ORVEX_APP_EXPORT QString formatLastChecked(
    const std::optional<QDateTime> &at, const QDateTime &now);

} // namespace orvex
