#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_model.h"

#include <QList>
#include <QString>

#include <functional>

namespace orvex {

class Clock;

// The two fixed rule sets of the article bodies the backend writes as simple HTML or a little
// Markdown. Briefings drop links to a company's changes section and keep only the text of other
// links; blog bodies turn stock links into chips and keep web links tappable.
enum class CleanMarkdownRules { briefing, blog };

// One block of a clean body, its text still in the small Markdown dialect.
struct ORVEX_APP_EXPORT CleanBlock {
    enum class Type { h1, h2, h3, quote, bullet, code, divider, paragraph };
    Type type = Type::paragraph;
    QString text;

    bool operator==(const CleanBlock &) const = default;
};

// The HTML the rules know rewritten into the dialect, then split into blocks. Entities are
// still escaped: they are decoded once, in the text the blocks finally show.
ORVEX_APP_EXPORT QList<CleanBlock> parseCleanMarkdown(
    const QString &text, CleanMarkdownRules rules);

// The runs of a paragraph or bullet: bold, italic, code, links and $TICKER chips. What the rules
// do not recognise stays as written, tags included.
ORVEX_APP_EXPORT MarkdownInlines cleanInlineRuns(const QString &text, CleanMarkdownRules rules);

// "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" decoded in one pass, so "&amp;lt;" ends as "&lt;".
ORVEX_APP_EXPORT QString decodeCleanEntities(const QString &text);

// The body as the blocks the research text renders; never none.
ORVEX_APP_EXPORT QList<MarkdownBlock> cleanMarkdownBlocks(
    const QString &text, CleanMarkdownRules rules);

// A selectable body of `text` under `rules`: one document, chips calling `onStockTap`. Web links
// (blog rules) go to `openWebLink`, which confirms them itself; without it they are plain text.
ORVEX_APP_EXPORT ResearchMarkdown *makeCleanMarkdownView(const QString &text,
    CleanMarkdownRules rules, std::function<void(QString)> onStockTap,
    std::function<void(QString)> openWebLink, Clock &clock, QWidget *parent = nullptr);

} // namespace orvex
