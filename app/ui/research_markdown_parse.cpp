#include "app/ui/research_markdown_parse.h"

#include "app/core/app_module.h"
#include "app/ui/research_markdown_budget.h"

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

std::optional<QList<MarkdownBlock>> parseResearchMarkdown(const QString &source)
{
    const ResearchMarkdownBudget budget = researchMarkdownBudget(source);
    if (!budget.markdown)
        return std::nullopt;
    static const auto read = resolveAppModuleEntry<ReadResearchMarkdown>(
        QStringLiteral("AppMarkdown"), kReadResearchMarkdownSymbol);
    QList<MarkdownBlock> blocks;
    if (!read || !read(source, budget.tables, &blocks))
        return std::nullopt;
    return blocks;
}

} // namespace orvex
