#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_model.h"

#include <optional>

namespace orvex {

// Texts longer than this are not parsed: the parser has inputs (deep bracket nesting, long
// delimiter runs, wide tables) whose cost grows faster than their length, and the window must not
// stall on a crafted answer. Such texts are shown as plain text.
inline constexpr qsizetype kResearchMarkdownMaxParsedChars = 60000;

// A line with more cells than this turns tables off for the whole text.
inline constexpr int kResearchMarkdownMaxTableColumns = 64;

// Blocks nested deeper than this keep only their plain text.
inline constexpr int kResearchMarkdownMaxDepth = 12;

// Parses research Markdown (CommonMark with tables, footnotes and task lists, plus the stock
// mentions [[stock:SYMBOL]] and formulas between $$ pairs). Raw HTML is kept as literal text.
// None when the text is over the size limit.
ORVEX_APP_EXPORT std::optional<QList<MarkdownBlock>> parseResearchMarkdown(const QString &source);

} // namespace orvex
