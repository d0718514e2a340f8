#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_budget.h"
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

// A streamed text as last read, for the next reading to start from its last top-level block.
struct StreamedResearchMarkdown {
    QString source;
    ResearchMarkdownBudget budget;
    QList<MarkdownBlock> blocks;
    // The source line (from 0) on which each block's top-level block starts.
    QList<int> lines;
};

// Reads a streamed text as parseResearchMarkdown does. When it only adds to `previous`'s text,
// the blocks before previous's last top-level block that starts on a whole line are kept and the
// rest is read again: a top-level block that a later one follows is closed and stays as it is. Link
// and footnote definitions resolve across the whole text, so a text with any is read whole. The
// element limit applies to the part read.
ORVEX_APP_EXPORT std::optional<StreamedResearchMarkdown> readStreamedResearchMarkdown(
    const QString &source, const StreamedResearchMarkdown *previous);

// The reader behind them, on cmark-gfm, lives in a library of its own that the first parse
// opens, so that start-up does not load it. That library exports this one function, which reads
// text the budget found worth parsing, with tables when it found any, into `blocks` (and, when
// asked, each one's top-level line into `lines`); false when the text has more elements than the
// limit. (A C entry point cannot return a C++ value.)
inline constexpr const char kReadResearchMarkdownSymbol[] = "orvex_read_research_markdown";
using ReadResearchMarkdown
    = bool (*)(const QString &source, bool tables, QList<MarkdownBlock> *blocks, QList<int> *lines);

} // namespace orvex
