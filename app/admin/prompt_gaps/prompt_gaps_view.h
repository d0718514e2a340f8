#pragma once

#include "app/admin/prompt_gaps.h"
#include "app/app_export.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orvex {

// The label of a reason code: the report's label, else the code; "" for none.
ORVEX_APP_EXPORT QString promptGapCategoryLabel(
    const PromptGapsReport &report, const std::optional<QString> &code);
// The reason drop-down, value and text: "All reasons", the report's reasons, and a chosen reason
// that the report no longer lists by its code, so that what filters is always what shows.
ORVEX_APP_EXPORT QList<QPair<QString, QString>> promptGapCategoryItems(
    const PromptGapsReport &report, const QString &chosen);
// "Voice · Done", those that hold.
ORVEX_APP_EXPORT QString promptGapFlags(const PromptGapRequest &request);
// "Done 2025-06-01, new requests since" for a group checked off before its latest request.
ORVEX_APP_EXPORT std::optional<QString> promptGapDoneNote(const PromptGapGroup &group);
// The request dialog's text as rich text, its first lines in `mutedColor` (a colour name).
ORVEX_APP_EXPORT QString promptGapRequestHtml(
    const PromptGapsReport &report, const PromptGapRequest &request, const QString &mutedColor);
// A name that is safe to offer in a save panel: control characters and leading dots dropped,
// anything but letters, digits, ".", "_" and "-" as "_"; "prompt-gaps.csv" when nothing is left.
ORVEX_APP_EXPORT QString adminSaveFileName(const QString &name);

} // namespace orvex
