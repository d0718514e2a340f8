#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// Numeric and named entities decoded; a second pass decodes what the first uncovered
// ("&amp;lt;" gives "<"). Codes outside Unicode, surrogate halves and unknown names stay as
// written.
ORVEX_APP_EXPORT QString decodeHtmlEntities(const QString &text);

// A call's text as clean plain text: markup dropped, speaker labels and headings on lines of
// their own, one blank line between blocks.
ORVEX_APP_EXPORT QString formatTranscriptForClipboard(const QString &text);

// "Jan 30, 2025" for an ISO date or date-time, read on the date as written (not moved into
// another zone); other text as written, trimmed; nothing or blank gives the empty text.
ORVEX_APP_EXPORT QString formatTranscriptDate(const std::optional<QString> &text);

} // namespace orvex
