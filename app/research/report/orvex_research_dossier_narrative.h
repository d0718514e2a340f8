#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One piece of a narrative text: literal text, or a figure read from the payload.
struct OrvexResearchNarrativePart {
    QString text;
    std::optional<QString> detail;
    bool figure = false;
    // False only for a figure that could not be resolved.
    bool available = true;
};

// The value at a JSON pointer (RFC 6901) below `root`, or nullptr. Only pointers starting with "/"
// name anything; an array index is "0" or a number without leading zeros below the length.
ORVEX_APP_EXPORT const json::Value *lookupOrvexResearchJsonPointer(
    const json::Object &root, QStringView pointer);

// The text split at its {{number:/pointer}} figures, each resolved against `payload`; never empty.
ORVEX_APP_EXPORT QList<OrvexResearchNarrativePart> resolveOrvexResearchNarrative(
    const QString &text, const json::Object &payload);

// The narrative as Markdown: resolved figures in bold, unresolved ones in brackets.
ORVEX_APP_EXPORT QString resolveOrvexResearchNarrativeText(
    const QString &text, const json::Object &payload);

} // namespace orvex
