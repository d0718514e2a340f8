#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string_view>

// Texts of times in a report, and the string lists of artifact payloads.
namespace orvex {

// "1h 05m" from an hour on, "3m 07s" below; empty for a negative duration.
ORVEX_APP_EXPORT QString formatOrvexResearchElapsed(std::chrono::microseconds duration);

// "2025-03-07 14:05 UTC" of `instant` when it is after the epoch, else of the ISO-8601 `text`;
// "Unknown" when neither gives a time after the epoch.
ORVEX_APP_EXPORT QString formatOrvexResearchInstantUtc(
    const QString &text, const std::optional<QDateTime> &instant = std::nullopt);

// The non-empty texts of the list under `key`, in order, untrimmed; other items are skipped, and
// anything but a list gives an empty list.
ORVEX_APP_EXPORT QStringList orvexResearchStringListFromMap(
    const json::Object &map, std::string_view key);

} // namespace orvex
