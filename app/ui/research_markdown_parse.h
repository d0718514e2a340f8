#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_model.h"

#include <optional>

namespace orvex {

// Texts longer than this are not parsed: the parser has inputs (deep bracket nesting, long
// delimiter runs, wide tables) whose cost grows faster than their length, and the window must not
// stall on a crafted answer. Such texts are shown as plain text.
inline constexpr qsizetype kResearchMarkdownMaxParsedChars = 30000;

// Texts of more blocks, inline runs and table cells than this are shown as plain text: laying
// out a document costs more per element than parsing it.
inline constexpr qsizetype kResearchMarkdownMaxElements = 6000;

// A line with more cells than this turns tables off for the whole text.
inline constexpr int kResearchMarkdownMaxTableColumns = 64;

// Blocks nested deeper than this keep only their plain text.
inline constexpr int kResearchMarkdownMaxDepth = 12;

// Parses research Markdown (CommonMark with tables, footnotes and task lists, plus the stock
// mentions [[stock:SYMBOL]] and formulas between $$ pairs). Raw HTML is kept as literal text.
// None when the text is over the size or element limit.
ORVEX_APP_EXPORT std::optional<QList<MarkdownBlock>> parseResearchMarkdown(const QString &source);

} // namespace orvex
