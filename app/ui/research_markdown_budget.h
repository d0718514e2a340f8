#pragma once

#include "app/app_export.h"

#include <QStringView>

namespace orvex {

// Texts longer than this are shown as plain text.
inline constexpr qsizetype kResearchMarkdownMaxChars = 200000;

// A line with more cells than this turns tables off: the table parser's cost grows with the square
// of a row's width.
inline constexpr int kResearchMarkdownMaxTableColumns = 64;

// Table cells the parser may make, short rows padded to the header's width; beyond this, tables
// are off.
inline constexpr qsizetype kResearchMarkdownMaxTableCells = 24000;

// Block quotes opened on one line beyond this make the text plain: the parser's cost grows with
// the square of the depth.
inline constexpr int kResearchMarkdownMaxQuoteDepth = 32;

// The inline parser's worst cost within one paragraph, heading or table cell grows with the number
// of its markers (brackets, emphasis, backticks, entities, tags, dollars) times its length. Summed
// over the stretches of text that can form one, beyond this the text is plain.
inline constexpr qint64 kResearchMarkdownMaxInlineWork = 400'000'000;

// Lines outside table rows that start a block or a line break of their own (not those that
// continue a paragraph) beyond this make the text plain: every block costs its building and
// layout some 7-12 us whatever its length, so a text of one-word list items or paragraphs at
// this limit renders in about 100 ms. The longest reports start a block every 25 characters.
inline constexpr qsizetype kResearchMarkdownMaxLines = 8000;

// What of a text is worth parsing as Markdown, decided by one pass over it.
struct ORVEX_APP_EXPORT ResearchMarkdownBudget {
    bool markdown = true;
    bool tables = true;

    bool operator==(const ResearchMarkdownBudget &) const = default;
};

ORVEX_APP_EXPORT ResearchMarkdownBudget researchMarkdownBudget(QStringView source);

} // namespace orvex
