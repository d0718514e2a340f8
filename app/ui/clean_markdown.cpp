/*
 * Turns article bodies of simple HTML or light Markdown into blocks that a `ResearchMarkdown` view
 * renders. The text passes through ordered regex rewrites that reduce known tags to Markdown
 * marks, then a line-by-line splitter, and then a second set of rewrites and a tokenizer on the
 * text of each paragraph and bullet. Entities stay escaped until the final runs are built, so an
 * escaped tag such as `&lt;b&gt;` is not taken for markup by the rewrites. The rule set chosen by
 * the caller is handed down through both rewrite stages and decides how links end up.
 */
#include "app/ui/clean_markdown.h"

#include "app/ui/research_markdown_policy.h"

#include <QRegularExpression>

namespace orvex {

namespace {

using Type = CleanBlock::Type;

// One search-and-replace step; `\1` and `\2` in the replacement stand for the pattern's captured
// groups.
struct Rewrite {
    QRegularExpression pattern;
    QString replacement;
};

// `acrossLines` lets `.` match newlines too, which patterns with `.*?` need when a link's text is
// broken over several lines.
Rewrite rewrite(const QString &pattern, const QString &replacement, bool acrossLines = false)
{
    return {QRegularExpression(pattern,
                acrossLines ? QRegularExpression::DotMatchesEverythingOption
                            : QRegularExpression::NoPatternOption),
        replacement};
}

// Each opening tag puts a newline before its marker because the splitter recognises markers only
// at the start of a line. `<h2 class="x">Title</h2>` becomes a newline, `## Title` and another
// newline.
QList<Rewrite> headingAndBlockRewrites()
{
    QList<Rewrite> rewrites;
    for (const auto &[level, marker] : {std::pair {1, "# "}, {2, "## "}, {3, "### "}}) {
        rewrites << rewrite(
            QStringLiteral("<h%1[^>]*>").arg(level), QStringLiteral("\n") + QLatin1String(marker));
        rewrites << rewrite(QStringLiteral("</h%1>").arg(level), QStringLiteral("\n"));
    }
    rewrites << rewrite(QStringLiteral("<p[^>]*>"), QStringLiteral("\n"))
             << rewrite(QStringLiteral("</p>"), QStringLiteral("\n\n"))
             << rewrite(QStringLiteral("<li[^>]*>"), QStringLiteral("\n- "))
             << rewrite(QStringLiteral("</li>"), QStringLiteral("\n"))
             << rewrite(QStringLiteral("<blockquote[^>]*>"), QStringLiteral("\n> "))
             << rewrite(QStringLiteral("</blockquote>"), QStringLiteral("\n\n"))
             << rewrite(QStringLiteral("<hr\\s*/?>"), QStringLiteral("\n---\n"))
             << rewrite(QStringLiteral("<br/?>"), QStringLiteral("\n"));
    return rewrites;
}

// Tag patterns are case-sensitive: an upper-case tag stays in the text as written.
const QList<Rewrite> &blockRewrites(CleanMarkdownRules rules)
{
    // Order matters here: links to a `#changes` section are deleted together with their text
    // first. The general `<a>` step after them keeps the text of the links it meets, so run
    // earlier it would leave the words of the changes links behind.
    static const QList<Rewrite> briefing = [] {
        QList<Rewrite> rewrites = headingAndBlockRewrites();
        rewrites << rewrite(QStringLiteral("<a\\b[^>]*href=[\"']/stock/[^\"'#]*#changes[\"'][^>]*>"
                                           ".*?</a>"),
            QString(), true)
                 << rewrite(QStringLiteral("\\[[^\\]]*\\]\\(/stock/[^)#]*#changes\\)"), QString())
                 << rewrite(QStringLiteral("<a\\b[^>]*>(.*?)</a>"), QStringLiteral("\\1"), true)
                 << rewrite(QStringLiteral("</?(?:ul|ol|div|span)[^>]*>"), QString());
        return rewrites;
    }();
    // Anchors are left alone at this stage, since the blog's inline rewrites still need their
    // `href`.
    static const QList<Rewrite> blog = [] {
        QList<Rewrite> rewrites = headingAndBlockRewrites();
        rewrites << rewrite(
            QStringLiteral("</?(?:ul|ol|div|span|aside|article|header|section)[^>]*>"), QString());
        return rewrites;
    }();
    return rules == CleanMarkdownRules::briefing ? briefing : blog;
}

// Applied to the text of one block at a time, after splitting, so the `*` marks made here cannot
// be mistaken for bullets at the start of a line.
const QList<Rewrite> &inlineRewrites(CleanMarkdownRules rules)
{
    static const QList<Rewrite> tags {
        rewrite(QStringLiteral("</?(?:strong|b)>"), QStringLiteral("**")),
        rewrite(QStringLiteral("</?(?:em|i)>"), QStringLiteral("*")),
        rewrite(QStringLiteral("</?code>"), QStringLiteral("`")),
    };
    static const QList<Rewrite> blog = [] {
        QList<Rewrite> rewrites = tags;
        // Stock links must be handled before the general anchor step, which would otherwise turn
        // them into ordinary links. `<a href="/stock/ABC">Some name</a>` and `[Some
        // name](/stock/ABC)` both become `$ABC`: the ticker comes from the address, not the label.
        // The `$` is a literal character in the replacement.
        rewrites << rewrite(QStringLiteral("<a[^>]*href=\"/stock/([^\"]+)\"[^>]*>([^<]+)</a>"),
            QStringLiteral("$\\1"))
                 << rewrite(QStringLiteral("\\[\\[stock:([^\\]]+)\\]\\]"), QStringLiteral("$\\1"))
                 << rewrite(QStringLiteral("\\[([^\\]]+)\\]\\(/stock/([^)]+)\\)"),
                        QStringLiteral("$\\2"))
                 << rewrite(QStringLiteral("<a\\s[^>]*?href=\"([^\"]*)\"[^>]*>([^<]*)</a>"),
                        QStringLiteral("[\\2](\\1)"));
        return rewrites;
    }();
    return rules == CleanMarkdownRules::briefing ? tags : blog;
}

// Steps run in list order, each on the result of the one before. The text is taken by value, so
// the caller's string stays unchanged.
QString rewritten(QString text, const QList<Rewrite> &rewrites)
{
    for (const Rewrite &step : rewrites)
        text.replace(step.pattern, step.replacement);
    return text;
}

// Collects blocks line by line, holding an open paragraph or an open code fence between lines.
// `_blocks` is not cleared by `split`, so use a new instance for each text.
class BlockSplitter {
public:
    QList<CleanBlock> split(const QString &text)
    {
        for (const QString &line : text.split(u'\n'))
            take(line);
        flush();
        // A fence still open when the text ends keeps its code, unless that is only whitespace.
        if (_inCode && !_code.trimmed().isEmpty())
            _blocks.append({Type::code, _code.trimmed()});
        return _blocks;
    }

private:
    // The order of the tests is the grammar: a fence line toggles code mode, code mode swallows
    // whatever else comes, and only then are dividers, markers and blank lines considered. What
    // remains is paragraph text.
    void take(const QString &line)
    {
        const QString t = line.trimmed();
        // Only the start of the line counts, so a language name after the backticks is dropped.
        if (t.startsWith(QLatin1String("```"))) {
            if (_inCode) {
                _blocks.append({Type::code, _code.trimmed()});
                _code.clear();
            } else {
                flush();
            }
            _inCode = !_inCode;
            return;
        }
        if (_inCode) {
            // The untrimmed line is stored to keep the indentation inside the code; trimming
            // happens once, on the whole block.
            _code += line + u'\n';
            return;
        }
        if (t == QLatin1String("---") || t == QLatin1String("***")) {
            flush();
            _blocks.append({Type::divider, {}});
            return;
        }
        static const std::pair<const char *, Type> kMarkers[] {{"# ", Type::h1}, {"## ", Type::h2},
            {"### ", Type::h3}, {"> ", Type::quote}, {"- ", Type::bullet}, {"* ", Type::bullet},
            {"\u2022 ", Type::bullet}};
        // Markers include their trailing space, so `### x` cannot match `# ` and the table order
        // does not affect headings. As `t` is trimmed, a lone `-` has lost its space, matches
        // nothing and becomes paragraph text.
        for (const auto &[marker, type] : kMarkers) {
            const QString prefix = QString::fromUtf8(marker);
            if (t.startsWith(prefix)) {
                flush();
                _blocks.append({type, t.mid(prefix.size()).trimmed()});
                return;
            }
        }
        if (t.isEmpty()) {
            flush();
            return;
        }
        // Lines that follow each other without a blank line are joined by one space into a single
        // paragraph.
        if (!_paragraph.isEmpty())
            _paragraph += u' ';
        _paragraph += t;
    }

    // Closes the open paragraph, if there is one. It has to run before another block is appended,
    // or the paragraph would land after it.
    void flush()
    {
        const QString text = _paragraph.trimmed();
        if (!text.isEmpty())
            _blocks.append({Type::paragraph, text});
        _paragraph.clear();
    }

    QList<CleanBlock> _blocks;
    QString _paragraph;
    QString _code;
    bool _inCode = false;
};

// Entities in inline text are decoded here, so callers must pass text that is still escaped;
// decoding twice would turn `&amp;lt;` into `<`.
MarkdownInline plain(const QString &text)
{
    return {.kind = MarkdownInline::Kind::text, .text = decodeCleanEntities(text)};
}

// Expects a token of the form `[label](address)`. For `[Go](ab)`, 8 characters long, `split` is 3,
// so the label is 2 characters from index 1 and the address 8 - 3 - 3 = 2 characters from index 5.
MarkdownInline linkRun(const QString &token, CleanMarkdownRules rules)
{
    const qsizetype split = token.indexOf(QLatin1String("]("));
    const QString label = token.mid(1, split - 1);
    MarkdownInline run = plain(label);
    if (rules == CleanMarkdownRules::briefing) {
        // Briefings show the link's text as a link that goes nowhere.
        run.link = QString();
        return run;
    }
    const QString address
        = decodeCleanEntities(token.mid(split + 2, token.size() - split - 3).trimmed());
    // An address that is not classed as a web link leaves `link` unset, and just the label is
    // shown.
    if (researchLinkAction(address).kind == ResearchLinkAction::Kind::web)
        run.link = address;
    return run;
}

// Bold is tested before italic because a `**` token also starts and ends with a single `*`. The
// marks inside a token are not parsed again, so backticks within bold text stay visible.
MarkdownInline tokenRun(const QString &token, CleanMarkdownRules rules)
{
    // The length test keeps the opening and closing marks from being the same characters.
    const auto enclosed = [&](QLatin1String mark) {
        return token.size() >= 2 * mark.size() && token.startsWith(mark) && token.endsWith(mark);
    };
    if (enclosed(QLatin1String("**"))) {
        MarkdownInline run = plain(token.mid(2, token.size() - 4));
        run.strong = true;
        return run;
    }
    if (enclosed(QLatin1String("*"))) {
        MarkdownInline run = plain(token.mid(1, token.size() - 2));
        run.emphasis = true;
        return run;
    }
    if (enclosed(QLatin1String("`"))) {
        MarkdownInline run = plain(token.mid(1, token.size() - 2));
        run.kind = MarkdownInline::Kind::code;
        return run;
    }
    if (token.startsWith(u'['))
        return linkRun(token, rules);
    // Only a ticker token is left by now; the `$` is cut off, so `$ABC` gives `ABC`.
    return {.kind = MarkdownInline::Kind::stock, .text = token.mid(1)};
}

MarkdownBlock textBlock(MarkdownBlock::Kind kind, MarkdownInlines inlines, int level = 0)
{
    MarkdownBlock block;
    block.kind = kind;
    block.level = level;
    block.inlines = std::move(inlines);
    return block;
}

} // namespace

// Copies the stretch between matches and then the decoded character, never rescanning its own
// output. The pattern admits five names, so the last branch can only be `#39`.
QString decodeCleanEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|quot|#39);"));
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    qsizetype from = 0;
    for (auto match = entity.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        decoded += QStringView(text).mid(from, found.capturedStart() - from);
        const QStringView name = found.capturedView(1);
        decoded += name == u"amp" ? u'&'
            : name == u"lt"       ? u'<'
            : name == u"gt"       ? u'>'
            : name == u"quot"     ? u'"'
                                  : u'\'';
        from = found.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

// The rewrites have to come first, as the newlines they insert are what the splitter cuts on.
QList<CleanBlock> parseCleanMarkdown(const QString &text, CleanMarkdownRules rules)
{
    return BlockSplitter().split(rewritten(text, blockRewrites(rules)));
}

MarkdownInlines cleanInlineRuns(const QString &text, CleanMarkdownRules rules)
{
    // The `\b` after at most five capitals rejects longer words: `$ABCDE` is a ticker, while
    // `$ABCDEF` stays plain text.
    static const QRegularExpression token(
        QStringLiteral("(\\*\\*[^*]+\\*\\*|\\*[^*]+\\*|`[^`]+`|\\[[^\\]]+\\]\\([^)]+\\)|"
                       "\\$[A-Z]{1,5}\\b)"));
    const QString source = rewritten(text, inlineRewrites(rules));
    MarkdownInlines runs;
    qsizetype from = 0;
    // `from` marks the end of the last token, so the text between tokens becomes plain runs. `Buy
    // $ABC now` yields `Buy `, the ticker `ABC` and ` now`.
    for (auto match = token.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.capturedStart() > from)
            runs.append(plain(source.mid(from, found.capturedStart() - from)));
        runs.append(tokenRun(found.captured(), rules));
        from = found.capturedEnd();
    }
    if (from < source.size())
        runs.append(plain(source.mid(from)));
    return runs;
}

// Paragraphs and bullets get inline parsing; headings and quotes go through `plain`, so marks and
// inline tags in them show as written.
QList<MarkdownBlock> cleanMarkdownBlocks(const QString &text, CleanMarkdownRules rules)
{
    QList<MarkdownBlock> blocks;
    for (const CleanBlock &clean : parseCleanMarkdown(text, rules)) {
        switch (clean.type) {
        case Type::h1:
        case Type::h2:
        case Type::h3:
            // The level is the distance from `h1` plus one, so `h3` gives 3. This relies on the
            // three heading types staying consecutive in the enum.
            blocks.append(textBlock(MarkdownBlock::Kind::heading, {plain(clean.text)},
                1 + int(clean.type) - int(Type::h1)));
            break;
        case Type::quote: {
            MarkdownBlock quote;
            quote.kind = MarkdownBlock::Kind::quote;
            quote.children.append(textBlock(MarkdownBlock::Kind::paragraph, {plain(clean.text)}));
            blocks.append(quote);
            break;
        }
        case Type::bullet: {
            // Bullets in a row make one list.
            if (blocks.isEmpty() || blocks.last().kind != MarkdownBlock::Kind::list) {
                // Blank lines produce no block, so bullets separated only by blank lines still
                // share a list; any other block between them starts a new one.
                MarkdownBlock list;
                list.kind = MarkdownBlock::Kind::list;
                blocks.append(list);
            }
            MarkdownBlock item;
            item.kind = MarkdownBlock::Kind::listItem;
            item.children.append(
                textBlock(MarkdownBlock::Kind::paragraph, cleanInlineRuns(clean.text, rules)));
            blocks.last().children.append(item);
            break;
        }
        case Type::code: {
            MarkdownBlock code;
            code.kind = MarkdownBlock::Kind::codeBlock;
            code.literal = decodeCleanEntities(clean.text);
            blocks.append(code);
            break;
        }
        case Type::divider:
            blocks.append(textBlock(MarkdownBlock::Kind::thematicBreak, {}));
            break;
        case Type::paragraph:
            blocks.append(
                textBlock(MarkdownBlock::Kind::paragraph, cleanInlineRuns(clean.text, rules)));
            break;
        }
    }
    return blocks;
}

// Under briefing rules `openWebLink` is dropped, whatever the caller passed.
ResearchMarkdown *makeCleanMarkdownView(const QString &text, CleanMarkdownRules rules,
    std::function<void(QString)> onStockTap, std::function<void(QString)> openWebLink, Clock &clock,
    QWidget *parent)
{
    ResearchMarkdownServices services
        = webLinksThrough(rules == CleanMarkdownRules::blog ? std::move(openWebLink) : nullptr);
    // The bodies load no pictures.
    services.loadImage = nullptr;
    // `rules` is captured by value because the reader is stored in the services and may run after
    // this function has returned.
    services.read = [rules](const QString &body) {
        return std::optional<QList<MarkdownBlock>>(cleanMarkdownBlocks(body, rules));
    };
    auto *view = new ResearchMarkdown(
        text, nullptr, std::move(onStockTap), false, std::move(services), clock, parent);
    view->setObjectName(rules == CleanMarkdownRules::briefing ? QStringLiteral("briefing-body")
                                                              : QStringLiteral("blog-body"));
    return view;
}

} // namespace orvex
