/*
 * Turns a call's text into typed blocks and, separately, a block's text into emphasised runs.
 * normalisedContent() first rewrites entities and break tags so that line ends carry the
 * structure; parseTranscriptBlocks() then splits at them and tries each line as a heading, as a
 * speaker's turn and last as a paragraph. Emphasis markers stay in the blocks until inlineRuns()
 * or shownText() reads them. The functions depend on their arguments alone; the static tables and
 * patterns are constant.
 */
#include "app/stock/transcripts/transcript_blocks.h"

#include <QRegularExpression>

#include <span>

namespace orvex {

namespace {

// The prefix includes its space, so "#tag" is no heading, and neither is "#### x", which matches
// none of the three.
struct HeadingPrefix {
    QLatin1String prefix;
    TranscriptBlockType type;
};

// Longest first, so "### " is not read as "## ".
constexpr HeadingPrefix kHeadings[] {
    {QLatin1String("### "), TranscriptBlockType::h3},
    {QLatin1String("## "), TranscriptBlockType::h2},
    {QLatin1String("# "), TranscriptBlockType::h1},
};

// Points into the constant table, so the result stays valid; null means the line is no heading.
const HeadingPrefix *headingOf(QStringView line)
{
    for (const HeadingPrefix &heading : kHeadings) {
        if (line.startsWith(heading.prefix))
            return &heading;
    }
    return nullptr;
}

struct Swap {
    QLatin1String from;
    char16_t to;
};

// The entities and line breaks the text uses, and a line break before every speaker-name span
// (written in lower case) that does not already start a line; one pass over the text. "&amp;"
// comes first, so "&amp;quot;" reads as a double quote.
QString normalisedContent(const QString &content)
{
    static const Swap entities[] {{QLatin1String("&amp;"), u'&'}, {QLatin1String("&quot;"), u'"'},
        {QLatin1String("&#39;"), u'\''}, {QLatin1String("&nbsp;"), u' '}};
    static const Swap breaks[] {{QLatin1String("<br>"), u'\n'}, {QLatin1String("<br/>"), u'\n'},
        {QLatin1String("<br />"), u'\n'}};
    static const QLatin1String span("<span class=\"speaker-name\">");

    const QStringView text(content);
    QString out;
    out.reserve(text.size() + 64);
    // End of the source already handled. Text from here up to the current position is pending and
    // gets copied in one piece at the next swap.
    qsizetype copied = 0;
    const auto swap = [&](qsizetype at, qsizetype length, QStringView with) {
        out += text.mid(copied, at - copied);
        out += with;
        copied = at + length;
    };
    const auto swapAt = [&](qsizetype at, const auto &table) -> const Swap * {
        for (const Swap &entry : table) {
            if (text.mid(at).startsWith(entry.from))
                return &entry;
        }
        return nullptr;
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'&') {
            const Swap *entity = swapAt(at, entities);
            if (!entity)
                continue;
            qsizetype length = entity->from.size();
            char16_t with = entity->to;
            // "&amp;quot;" has length 5 at first; "quot;" follows, so length becomes 5 + 6 - 1 =
            // 10 and the result is a double quote. "&amp;" itself is left out of the search, so
            // "&amp;amp;" becomes "&amp;" and is not decoded again.
            if (entity == &entities[0]) {
                // The "&" it leaves starts the next entity when one follows.
                for (const Swap &next : std::span(entities).subspan(1)) {
                    if (text.mid(at + length).startsWith(next.from.mid(1))) {
                        length += next.from.size() - 1;
                        with = next.to;
                        break;
                    }
                }
            }
            swap(at, length, QStringView(&with, 1));
            // One less than the length, because the loop's own step adds the last one.
            at += length - 1;
        } else if (c == u'<') {
            if (const Swap *lineBreak = swapAt(at, breaks)) {
                swap(at, lineBreak->from.size(), QStringView(&lineBreak->to, 1));
                at += lineBreak->from.size() - 1;
            } else if (text.mid(at, span.size()).compare(span, Qt::CaseInsensitive) == 0) {
                // The character before the span is in the source if text is pending, otherwise it
                // is the last one written. After "<br><span" nothing is pending and the output
                // ends in a line break, so no second one is added. The size test comes first
                // because back() needs a non-empty string.
                const bool startsLine = out.size() + (at - copied) == 0
                    || (at > copied ? text[at - 1] : out.back()) == u'\n';
                static const QString brokenSpan = u'\n' + QString(span);
                if (!startsLine)
                    swap(at, span.size(), brokenSpan);
                at += span.size() - 1;
            }
        }
    }
    // A swap always moves this past 0, so 0 means nothing was replaced and the given string can be
    // returned as it is.
    if (copied == 0)
        return content;
    out += text.mid(copied);
    return out;
}

bool isHeading(TranscriptBlockType type)
{
    return type == TranscriptBlockType::h1 || type == TranscriptBlockType::h2
        || type == TranscriptBlockType::h3;
}

} // namespace

QList<TranscriptBlock> parseTranscriptBlocks(const QString &content)
{
    const QString text = normalisedContent(content);

    // Group 1 is the name, one to five words, the first starting with a capital and at least two
    // characters long; group 2 is what was said. Bold markers may close before or after the colon:
    // "**Operator:** Good morning" gives "Operator" and "Good morning".
    static const QRegularExpression speakerLine(
        QStringLiteral(R"(^\s*(?:<span class="speaker-name">)?(?:\*\*)?)"
                       R"(([A-Z][A-Za-z0-9\.\'\-]+(?:[ \t]+[A-Za-z0-9\.\'\-]+){0,4}))"
                       R"(\s*(?:\*\*)?\s*:\s*(?:</span>)?(?:\*\*)?(.*)$)"));

    QList<TranscriptBlock> blocks;
    // The lines are views into the normalised text, which must outlive the loop; the blocks take
    // their own copies.
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // Tested before the speaker pattern, so "## Outlook: 2025" stays a heading despite its
        // colon.
        if (const HeadingPrefix *heading = headingOf(line)) {
            blocks.append(
                {heading->type, line.mid(heading->prefix.size()).trimmed().toString(), {}});
            continue;
        }
        // A turn needs a colon; most lines have none and skip the pattern.
        const QRegularExpressionMatch match
            = line.contains(u':') ? speakerLine.match(line) : QRegularExpressionMatch();
        if (match.hasMatch()) {
            blocks.append({TranscriptBlockType::speaker, match.capturedView(2).trimmed().toString(),
                match.capturedView(1).trimmed().toString()});
        } else {
            blocks.append({TranscriptBlockType::paragraph, line.toString(), {}});
        }
    }
    return blocks;
}

QList<InlineRun> inlineRuns(const QString &text)
{
    if (!text.contains(u'*'))
        return {{text}};
    // The double marker is tried first, or its stars could not be told from single ones. "a **b**
    // c" gives "a ", bold "b" and " c"; the lone star in "2 * 3" matches nothing and is kept.
    static const QRegularExpression marked(QStringLiteral(R"((\*\*([^*]+)\*\*|\*([^*]+)\*))"));
    QList<InlineRun> runs;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : marked.globalMatch(text)) {
        if (match.capturedStart() > at)
            runs.append({text.mid(at, match.capturedStart() - at)});
        // Both groups need at least one character, so a length above 0 here proves the bold form
        // matched.
        if (match.capturedLength(2) > 0)
            runs.append({match.captured(2), true, false});
        else
            runs.append({match.captured(3), false, true});
        at = match.capturedEnd();
    }
    if (at < text.size())
        runs.append({text.mid(at)});
    return runs;
}

QString shownText(const TranscriptBlock &block)
{
    if (isHeading(block.type) || !block.text.contains(u'*'))
        return block.text;
    QString shown;
    shown.reserve(block.text.size());
    // Joined from the same runs instead of deleting stars, so an unpaired star remains and
    // positions agree with the runs.
    for (const InlineRun &run : inlineRuns(block.text))
        shown += run.text;
    return shown;
}

QString speakerLabel(const TranscriptBlock &block)
{
    // The label is not part of shownText(), so positions in that text do not count the name.
    return block.speaker + QLatin1Char(':');
}

} // namespace orvex
