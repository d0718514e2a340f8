#pragma once

#include "app/ui/research_markdown_budget.h"

#include <QString>

namespace orvex::test {

// Body rows of the widest table within the table cell limit: each line of 63 columns, header and
// delimiter row included, counts its 64 pipes and one more.
inline constexpr int kWideRowsAtTheLimit
    = int(kResearchMarkdownMaxTableCells / (kResearchMarkdownMaxTableColumns + 1)) - 2;

// Texts that cost the Markdown parser or the text layout more than their length: the shapes the
// research text's limits are set against, and an ordinary report beside them.
enum class ResearchShape {
    report,
    denseFormatting, // a format change every few words
    longTable, // size: rows of eight columns with a chip and bold text in each row
    wideTable, // size: rows of 63 columns
    nestedBrackets,
    openBrackets,
    linkOpeners,
    emphasisRuns,
    deepQuotes,
    deepLists,
    autocompletedRows,
    shortLines, // one word a line
    shortParagraphs, // one word a paragraph
    shortItems, // one word a numbered list item
    formulas,
    unbrokenRun,
};

inline QString repeatedTo(const QString &unit, qsizetype size)
{
    return unit.repeated(qMax<qsizetype>(1, size / unit.size()));
}

// Sections numbered from 1, cut at `size` characters.
inline QString numberedSections(const QString &section, qsizetype size)
{
    QString text;
    for (int number = 1; text.size() < size; ++number)
        text += section.arg(number);
    return text.left(size);
}

// The shape at `size` characters (rows for tables).
inline QString researchShape(ResearchShape shape, qsizetype size)
{
    switch (shape) {
    case ResearchShape::report:
        return numberedSections(
            QStringLiteral(
                "## Section %1\n\nRevenue grew **12%** in the quarter as demand for cloud services "
                "rose across every region and the company kept its prices steady while its larger "
                "peers such as [[stock:ORX]] raised theirs twice. Management said on the call that "
                "the backlog now covers more than six quarters of shipments, and that new capacity "
                "in the second plant will come online ahead of plan, which the "
                "[filing](https://example.com/filing/%1) confirms in its notes on capital spending."
                "\n\nMargins held at 31% while costs eased, helped by lower freight and energy "
                "prices and by a mix that shifted toward services, which now make up more than a "
                "third of sales. The [call notes](source:doc-%1) add that pricing talks with the "
                "largest customers ended early this year.\n\n- Recurring revenue rose to 41% of "
                "the total\n- Hardware margin fell two points on *component* costs\n- Backlog "
                "reached $4.1B\n\n> Guidance was raised for the full year.\n\n"),
            size);
    case ResearchShape::denseFormatting:
        return numberedSections(
            QStringLiteral(
                "## Section %1\n\nRevenue grew **12%** on demand for [[stock:ORX]] and its peers, "
                "see [the filing](https://example.com/filing/%1) and [notes](source:doc-%1). "
                "Margins held at `31%` while *costs* eased.\n\n- First point with **weight**\n"
                "- Second point with a [link](https://example.com/%1)\n\n> Guidance was raised."
                "\n\n"),
            size);
    case ResearchShape::longTable: {
        QString text = QStringLiteral("| Company | Ticker | Price | P/E | Growth | Margin | Rating "
                                      "| Note |\n|---|---|--:|--:|--:|--:|---|---|\n");
        for (qsizetype row = 0; row < size; ++row)
            text += QStringLiteral("| Co %1 | [[stock:C%1]] | $%2.10 | %3.4 | 12.5% | 31% | "
                                   "**Buy** | Cloud demand rose |\n")
                        .arg(row)
                        .arg(row % 300)
                        .arg(row % 40);
        return text;
    }
    case ResearchShape::wideTable:
        return QStringLiteral("|h").repeated(63) + QStringLiteral("|\n")
            + QStringLiteral("|-").repeated(63) + QStringLiteral("|\n")
            + (QStringLiteral("|1.5").repeated(63) + QStringLiteral("|\n")).repeated(size);
    case ResearchShape::nestedBrackets:
        return QString(size / 2, u'[') + QString(size / 2, u']');
    case ResearchShape::openBrackets:
        return QString(size, u'[');
    case ResearchShape::linkOpeners:
        return repeatedTo(QStringLiteral("[a]("), size);
    case ResearchShape::emphasisRuns:
        return repeatedTo(QStringLiteral("*a _b "), size);
    case ResearchShape::deepQuotes:
        return repeatedTo(QString(32, u'>') + QStringLiteral(" a\n"), size);
    case ResearchShape::deepLists: {
        QString text;
        for (int depth = 0; text.size() < size; ++depth)
            text += QString(2 * depth, u' ') + QStringLiteral("- a\n");
        return text.left(size);
    }
    case ResearchShape::autocompletedRows:
        return QStringLiteral("|a|b|c|d|e|f|g|h|\n|-|-|-|-|-|-|-|-|\n")
            + repeatedTo(QStringLiteral("x\n"), size - 36);
    case ResearchShape::shortLines:
        return repeatedTo(QStringLiteral("x\n"), size);
    case ResearchShape::shortParagraphs:
        return repeatedTo(QStringLiteral("x\n\n"), size);
    case ResearchShape::shortItems:
        return repeatedTo(QStringLiteral("1. x\n"), size);
    case ResearchShape::formulas:
        return repeatedTo(QStringLiteral("$$x$$ "), size);
    case ResearchShape::unbrokenRun:
        return QString(size, u'a');
    }
    return {};
}

} // namespace orvex::test
