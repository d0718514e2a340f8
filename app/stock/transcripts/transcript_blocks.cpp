#include "app/stock/transcripts/transcript_blocks.h"

#include <QRegularExpression>

namespace orvex {

namespace {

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

bool isHeading(TranscriptBlockType type)
{
    return type == TranscriptBlockType::h1 || type == TranscriptBlockType::h2
        || type == TranscriptBlockType::h3;
}

} // namespace

QList<TranscriptBlock> parseTranscriptBlocks(const QString &content)
{
    QString text = content;
    text.replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("<br>"), QLatin1String("\n"))
        .replace(QLatin1String("<br/>"), QLatin1String("\n"))
        .replace(QLatin1String("<br />"), QLatin1String("\n"));

    static const QRegularExpression midLineSpeaker(
        QStringLiteral(R"((?<!\n)<span class="speaker-name">)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(midLineSpeaker, QStringLiteral("\n<span class=\"speaker-name\">"));

    static const QRegularExpression speakerLine(
        QStringLiteral(R"(^\s*(?:<span class="speaker-name">)?(?:\*\*)?)"
                       R"(([A-Z][A-Za-z0-9\.\'\-]+(?:[ \t]+[A-Za-z0-9\.\'\-]+){0,4}))"
                       R"(\s*(?:\*\*)?\s*:\s*(?:</span>)?(?:\*\*)?(.*)$)"));

    QList<TranscriptBlock> blocks;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        bool heading = false;
        for (const HeadingPrefix &h : kHeadings) {
            if (line.startsWith(h.prefix)) {
                blocks.append({h.type, line.mid(h.prefix.size()).trimmed(), {}});
                heading = true;
                break;
            }
        }
        if (heading)
            continue;
        const QRegularExpressionMatch match = speakerLine.match(line);
        if (match.hasMatch()) {
            blocks.append({TranscriptBlockType::speaker, match.captured(2).trimmed(),
                match.captured(1).trimmed()});
        } else {
            blocks.append({TranscriptBlockType::paragraph, line, {}});
        }
    }
    return blocks;
}

QList<InlineRun> inlineRuns(const QString &text)
{
    static const QRegularExpression marked(QStringLiteral(R"((\*\*([^*]+)\*\*|\*([^*]+)\*))"));
    QList<InlineRun> runs;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : marked.globalMatch(text)) {
        if (match.capturedStart() > at)
            runs.append({text.mid(at, match.capturedStart() - at)});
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
    if (isHeading(block.type))
        return block.text;
    QString shown;
    shown.reserve(block.text.size());
    for (const InlineRun &run : inlineRuns(block.text))
        shown += run.text;
    return shown;
}

QString speakerLabel(const TranscriptBlock &block)
{
    return block.speaker + QLatin1Char(':');
}

} // namespace orvex
