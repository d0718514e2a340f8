#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_model.h"

#include <optional>

namespace orvex {

// Texts of more blocks, inline runs and table rows than this are shown as plain text: laying out
// a document costs more per element than parsing it. (Table cells are laid out only on screen;
// the table cell limit bounds them.)
inline constexpr qsizetype kResearchMarkdownMaxElements = 60000;

// Blocks nested deeper than this keep only their plain text.
inline constexpr int kResearchMarkdownMaxDepth = 12;

// Parses research Markdown (CommonMark with tables, footnotes and task lists, plus the stock
// mentions [[stock:SYMBOL]] and formulas between $$ pairs). Raw HTML is kept as literal text.
// None when the text is not worth parsing (see ResearchMarkdownBudget) or has more elements than
// the limit.
ORVEX_APP_EXPORT std::optional<QList<MarkdownBlock>> parseResearchMarkdown(const QString &source);

// The reader behind it, on cmark-gfm, lives in a library of its own that the first parse opens,
// so that start-up does not load it. That library exports this one function, which reads text
// the budget found worth parsing, with tables when it found any, into `blocks`; false when the
// text has more elements than the limit. (A C entry point cannot return a C++ value.)
inline constexpr const char kReadResearchMarkdownSymbol[] = "orvex_read_research_markdown";
using ReadResearchMarkdown
    = bool (*)(const QString &source, bool tables, QList<MarkdownBlock> *blocks);

} // namespace orvex
