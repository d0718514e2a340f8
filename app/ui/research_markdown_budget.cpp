#include "app/ui/research_markdown_budget.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace orvex {

namespace {

// Calls `onLine` for every line, split at \n, \r\n and \r as the parser splits them.
template<typename OnLine>
void forEachLine(QStringView source, OnLine onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c != u'\n' && c != u'\r')
            continue;
        onLine(source.sliced(start, i - start));
        if (c == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < source.size())
        onLine(source.sliced(start));
}

qsizetype indentOf(QStringView line)
{
    qsizetype column = 0;
    for (const QChar c : line) {
        if (c == u' ')
            ++column;
        else if (c == u'\t')
            column += 4 - column % 4;
        else
            break;
    }
    return column;
}

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Characters that open or close something for the inline parser.
qsizetype inlineMarkers(QStringView line)
{
    return std::count_if(line.begin(), line.end(), [](QChar c) {
        switch (c.unicode()) {
        case u'\\':
        case u'`':
        case u'&':
        case u'_':
        case u'*':
        case u'[':
        case u']':
        case u'<':
        case u'!':
        case u'$':
            return true;
        default:
            return false;
        }
    });
}

// Quote markers among the container markers that open a line.
int quoteDepth(QStringView line)
{
    int depth = 0;
    for (const QChar c : line) {
        if (c == u'>')
            ++depth;
        else if (!(c.isDigit() || QStringView(u" \t-*+.)").contains(c)))
            break;
    }
    return depth;
}

qsizetype skipSpaces(QStringView line, qsizetype at)
{
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return at;
}

qsizetype skipDashes(QStringView line, qsizetype at)
{
    while (at < line.size() && line[at] == u'-')
        ++at;
    return at;
}

QStringView withoutIndent(QStringView line)
{
    return line.sliced(skipSpaces(line, 0));
}

bool startsContent(QStringView rest)
{
    return rest.size() >= 2 && (rest[0] == u' ' || rest[0] == u'\t') && !isBlank(rest.sliced(1));
}

// The marker of an ordered list item ("12." or "3)") with content after it: its number and width.
struct OrderedMarker {
    int number = 0;
    qsizetype width = 0;
};
std::optional<OrderedMarker> orderedMarker(QStringView text)
{
    qsizetype digits = 0;
    while (digits < text.size() && digits < 9 && text[digits].isDigit())
        ++digits;
    if (digits == 0 || digits >= text.size() || (text[digits] != u'.' && text[digits] != u')')
        || !startsContent(text.sliced(digits + 1)))
        return std::nullopt;
    return OrderedMarker {text.first(digits).toInt(), digits + 1};
}

// The least content column of a line that surely starts a list item, or 0. A bullet or "1." always
// does; another number only right after an item line whose content it does not continue.
qsizetype listItemContent(QStringView line, qsizetype previousItemContent)
{
    const qsizetype indent = indentOf(line);
    if (indent > 3)
        return 0;
    const QStringView text = withoutIndent(line);
    if (!text.isEmpty() && QStringView(u"-*+").contains(text[0]) && startsContent(text.sliced(1)))
        return indent + 2;
    const auto ordered = orderedMarker(text);
    if (ordered && (ordered->number == 1 || indent < previousItemContent))
        return indent + ordered->width + 1;
    return 0;
}

bool isHeading(QStringView line)
{
    if (indentOf(line) > 3)
        return false;
    const QStringView text = withoutIndent(line);
    qsizetype level = 0;
    while (level < text.size() && text[level] == u'#')
        ++level;
    return level >= 1 && level <= 6
        && (level == text.size() || text[level] == u' ' || text[level] == u'\t');
}

// Cells of a line that opens with a pipe, as the table parser counts them: pieces between
// unescaped pipes after the leading one, an empty piece after a final pipe not counted.
int tableCells(QStringView line)
{
    qsizetype at = skipSpaces(line, 1);
    if (at == line.size())
        return 0;
    int cells = 0;
    bool open = false;
    for (; at < line.size(); ++at) {
        if (line[at] == u'|' && line[at - 1] != u'\\') {
            ++cells;
            open = false;
        } else if (!open && line[at] != u' ' && line[at] != u'\t') {
            open = true;
        }
    }
    return cells + (open ? 1 : 0);
}

bool isTableLine(QStringView line)
{
    return line.startsWith(u'|') && tableCells(line) > 0;
}

// "|---|:-:|" and the like: after a pipe, cells of dashes with optional colons at both ends.
bool isDelimiterRow(QStringView line)
{
    if (!line.startsWith(u'|'))
        return false;
    int cells = 0;
    for (qsizetype at = skipSpaces(line, 1); at < line.size(); at = skipSpaces(line, at)) {
        if (line[at] == u':')
            ++at;
        const qsizetype dashes = skipDashes(line, at) - at;
        if (dashes == 0)
            return false;
        at = skipSpaces(
            line, at + dashes + (at + dashes < line.size() && line[at + dashes] == u':'));
        ++cells;
        if (at == line.size())
            break;
        if (line[at] != u'|')
            return false;
        ++at;
    }
    return cells > 0;
}

// A paragraph line at the top level: it opens no container and continues none.
bool isPlainParagraphLine(QStringView line)
{
    return !line.isEmpty() && line[0].isLetter();
}

// The inline parser's work: stretches of text that may form one paragraph, table row or heading
// are cut at blank lines, headings, list items and the rows of tables that surely form.
class InlineWork {
public:
    explicit InlineWork(bool tables) : _tables(tables) { }

    void line(QStringView text, std::optional<QStringView> next)
    {
        if (_skipDelimiter) {
            _skipDelimiter = false;
            return;
        }
        if (isBlank(text)) {
            closeStretch();
            _tableColumns = 0;
            _itemContent = 0;
            return;
        }
        if (_tableColumns > 0 && isTableLine(text)) {
            _work += inlineMarkers(text) * text.size();
            return;
        }
        ++_lines;
        _tableColumns = 0;
        if (_tables && _plainSoFar && next && isTableLine(text) && isDelimiterRow(*next)
            && tableCells(text) == tableCells(*next)) {
            closeStretch();
            _work += inlineMarkers(text) * text.size();
            _tableColumns = tableCells(text);
            _skipDelimiter = true;
            return;
        }
        if (isHeading(text)) {
            closeStretch();
            _work += inlineMarkers(text) * text.size();
            _itemContent = 0;
            return;
        }
        if (const qsizetype content = listItemContent(text, _itemContent)) {
            closeStretch();
            _plainSoFar = false;
            _itemContent = content;
        } else {
            _plainSoFar = _plainSoFar && isPlainParagraphLine(text);
            _itemContent = 0;
        }
        _markers += inlineMarkers(text);
        _length += text.size() + 1;
    }

    qint64 total()
    {
        closeStretch();
        return _work;
    }

    // Lines outside table rows.
    qsizetype lines() const { return _lines; }

private:
    void closeStretch()
    {
        _work += _markers * _length;
        _markers = 0;
        _length = 0;
        _plainSoFar = true;
    }

    bool _tables;
    qint64 _work = 0;
    qsizetype _lines = 0;
    qint64 _markers = 0;
    qint64 _length = 0;
    bool _plainSoFar = true;
    bool _skipDelimiter = false;
    int _tableColumns = 0;
    qsizetype _itemContent = 0;
};

} // namespace

ResearchMarkdownBudget researchMarkdownBudget(QStringView source)
{
    if (source.size() > kResearchMarkdownMaxChars)
        return {false, false};

    // Tables cannot cross a blank line: within each block of lines, every line after a header
    // may be a row of the widest possible header.
    bool tables = true;
    qsizetype cells = 0;
    qsizetype blockLines = 0;
    qsizetype blockPipes = 0;
    const auto closeBlock = [&] {
        if (blockPipes > 0)
            cells += blockLines * (blockPipes + 1);
        blockLines = 0;
        blockPipes = 0;
    };
    bool deepQuotes = false;
    QList<QStringView> lines;
    forEachLine(source, [&](QStringView line) {
        lines.append(line);
        deepQuotes = deepQuotes || quoteDepth(line) > kResearchMarkdownMaxQuoteDepth;
        if (isBlank(line)) {
            closeBlock();
            return;
        }
        const qsizetype pipes = line.count(u'|');
        tables = tables && pipes <= kResearchMarkdownMaxTableColumns;
        blockPipes = qMax(blockPipes, pipes);
        ++blockLines;
    });
    closeBlock();
    if (deepQuotes)
        return {false, false};
    tables = tables && cells <= kResearchMarkdownMaxTableCells;

    InlineWork work(tables);
    for (qsizetype i = 0; i < lines.size(); ++i)
        work.line(lines[i], i + 1 < lines.size() ? std::optional(lines[i + 1]) : std::nullopt);
    return {
        work.total() <= kResearchMarkdownMaxInlineWork && work.lines() <= kResearchMarkdownMaxLines,
        tables};
}

} // namespace orvex
