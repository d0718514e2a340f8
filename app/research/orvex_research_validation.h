#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// Lowercase hexadecimal in groups of 8-4-4-4-12, nothing around it; any version and variant.
ORVEX_APP_EXPORT bool isValidOrvexResearchUuid(const QString &value);

// Each throws OrvexResearchArgumentError naming the parameter, before any request is made.
ORVEX_APP_EXPORT void validateOrvexResearchUuid(const QString &value, const QString &name);
// 1 to 200 characters, each a visible ASCII character (0x21..0x7E).
ORVEX_APP_EXPORT void validateOrvexResearchIdempotencyKey(const QString &key);
// The event cursor: 0 or more.
ORVEX_APP_EXPORT void validateOrvexResearchEventCursor(qint64 after);
// The "Last-Event-ID" to send: none for an absent or blank id, else the trimmed decimal digits
// of a whole number from 0.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchLastEventIdHeader(
    const std::optional<QString> &lastEventId);

} // namespace orvex
