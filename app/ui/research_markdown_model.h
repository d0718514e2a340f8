#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One run of inline content of a research text, as the parser leaves it.
struct ORVEX_APP_EXPORT MarkdownInline {
    enum class Kind {
        text,
        code,
        stock, // text is the symbol
        lineBreak,
        softBreak,
        footnoteReference, // text is the footnote's number
        image, // target is the address, text the label
    };
    Kind kind = Kind::text;
    QString text;
    bool strong = false;
    bool emphasis = false;
    // Link target of the enclosing link; empty outside links (a link without target has none
    // either, which the link policy treats alike).
    std::optional<QString> link;

    bool operator==(const MarkdownInline &) const = default;
};

} // namespace orvex

// Lists of runs and blocks grow by moving their bytes: a long text has tens of thousands of them.
Q_DECLARE_TYPEINFO(orvex::MarkdownInline, Q_RELOCATABLE_TYPE);

namespace orvex {

using MarkdownInlines = QList<MarkdownInline>;

// One block of a research text. Formulas between $$ pairs become blocks of their own, splitting
// the paragraph around them.
struct ORVEX_APP_EXPORT MarkdownBlock {
    enum class Kind {
        paragraph,
        heading, // level 1-6
        codeBlock, // literal
        math, // literal is the formula source
        quote, // children
        list, // children are list items; ordered, start
        listItem, // children; task set for task list items
        table, // rows of cells; the first row is the header
        thematicBreak,
        footnotes, // children are footnote definitions, in reference order
        footnoteDefinition, // level is the footnote's number; children
    };
    enum class Alignment { none, left, center, right };

    Kind kind = Kind::paragraph;
    int level = 0;
    MarkdownInlines inlines;
    QString literal;
    QList<MarkdownBlock> children;
    bool ordered = false;
    int start = 1;
    std::optional<bool> task; // checked state of a task list item
    QList<QList<MarkdownInlines>> rows;
    QList<Alignment> alignments;

    bool operator==(const MarkdownBlock &) const = default;
};

} // namespace orvex

Q_DECLARE_TYPEINFO(orvex::MarkdownBlock, Q_RELOCATABLE_TYPE);

namespace orvex {

// The plain text of inline runs, as a reader would copy it.
ORVEX_APP_EXPORT QString plainText(const MarkdownInlines &inlines);

} // namespace orvex
