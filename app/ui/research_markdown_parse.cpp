/*
 * Turns research Markdown into blocks with a reader looked up in the AppMarkdown module, and
 * flattens inline runs to plain text. Both entry points ask the budget first and give none when it
 * rules Markdown out, the reader is missing or the reader fails. The streamed reading also carries
 * source lines, so that the next one can keep the blocks before its restart line.
 */
#include "app/ui/research_markdown_parse.h"

#include "app/core/app_module.h"
#include "app/ui/research_markdown_budget.h"

#include <algorithm>

namespace orvex {

QString plainText(const MarkdownInlines &inlines)
{
    QString text;
    for (const MarkdownInline &run : inlines) {
        switch (run.kind) {
        case MarkdownInline::Kind::lineBreak:
        case MarkdownInline::Kind::softBreak:
            text += u'\n';
            break;
        default:
            text += run.text;
        }
    }
    return text;
}

namespace {

ReadResearchMarkdown reader()
{
    static const auto read = resolveAppModuleEntry<ReadResearchMarkdown>(
        QStringLiteral("AppMarkdown"), kReadResearchMarkdownSymbol);
    return read;
}

// Where line `line` (from 0) of `text` starts.
qsizetype lineStart(const QString &text, int line)
{
    qsizetype at = 0;
    for (int passed = 0; passed < line; ++passed)
        at = text.indexOf(u'\n', at) + 1;
    return at;
}

} // namespace

std::optional<QList<MarkdownBlock>> parseResearchMarkdown(const QString &source)
{
    const ResearchMarkdownBudget budget = researchMarkdownBudget(source);
    if (!budget.markdown)
        return std::nullopt;
    const ReadResearchMarkdown read = reader();
    QList<MarkdownBlock> blocks;
    if (!read || !read(source, budget.tables, &blocks, nullptr))
        return std::nullopt;
    return blocks;
}

std::optional<StreamedResearchMarkdown> readStreamedResearchMarkdown(
    const QString &source, const StreamedResearchMarkdown *previous)
{
    StreamedResearchMarkdown read {source, researchMarkdownBudget(source), {}, {}};
    const ReadResearchMarkdown readText = reader();
    if (!read.budget.markdown || !readText)
        return std::nullopt;
    const bool continues = previous && !previous->blocks.isEmpty()
        && previous->budget == read.budget && source.startsWith(previous->source)
        && !source.contains(QLatin1String("]:"));
    int from = 0;
    if (continues) {
        // A top-level block is closed by the first line of the next one, which has to be whole:
        // the line still arriving may yet continue the block before it.
        const int wholeLines = int(previous->source.count(u'\n'));
        const auto onTheLastLine
            = std::lower_bound(previous->lines.cbegin(), previous->lines.cend(), wholeLines);
        if (onTheLastLine != previous->lines.cbegin())
            from = *(onTheLastLine - 1);
        // Several blocks can share a top-level line; the cut falls before the first of them, so
        // that none is kept and read again.
        const qsizetype kept
            = std::lower_bound(previous->lines.cbegin(), previous->lines.cend(), from)
            - previous->lines.cbegin();
        read.blocks = previous->blocks.first(kept);
        read.lines = previous->lines.first(kept);
    }
    QList<MarkdownBlock> blocks;
    QList<int> lines;
    if (!readText(source.mid(lineStart(source, from)), read.budget.tables, &blocks, &lines))
        return std::nullopt;
    read.blocks += blocks;
    // The reader counted from the cut text's first line.
    for (const int line : lines)
        read.lines.append(from + line);
    return read;
}

} // namespace orvex
