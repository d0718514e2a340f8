#pragma once

#include "app/app_export.h"

#include <QTextCursor>
#include <QTextFormat>

namespace orvex {

// Marks that make text copied from one document read like its blocks on screen.
enum SelectionTextProperty {
    // int on a block format: blocks of one group are copied on consecutive lines, blocks of
    // different groups with a blank line between them.
    selectionGroupProperty = QTextFormat::UserProperty + 0x5e0,
    // QString on a character format: copied in place of the characters it covers (stock chips,
    // list markers).
    selectionCopyAsProperty,
};

// The plain text of a selection, with the separators above, trailing white space removed.
ORVEX_APP_EXPORT QString selectionCopyText(const QTextCursor &selection);

} // namespace orvex
