/*
 * Turns transcript text that mixes HTML and Markdown into plain lines, and dates into a short
 * display form. The clipboard path is a chain whose order matters: speaker spans become "Name: "
 * labels while their tags still exist, block tags become line breaks, other tags go, Markdown
 * marks are resolved, and entities are decoded near the end. The helpers add line breaks freely,
 * because the last step reduces each run of blank lines to one.
 */
#include "app/stock/transcripts/transcript_text.h"

#include "app/models/date_text.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <functional>

namespace orvex {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// `text` with each match of `pattern` replaced by what `replacement` makes of it.
QString replaceEach(const QString &text, const QRegularExpression &pattern,
    const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    // Text between matches is copied as it is, and the replacement is inserted literally, so a
    // backslash in a name is not taken for a group reference.
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text)) {
        out += QStringView(text).mid(at, match.capturedStart() - at);
        out += replacement(match);
        at = match.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

// The character of a numeric entity, or the entity itself when its code is no character.
QString characterOf(const QRegularExpressionMatch &match, int base)
{
    // The number is refused when it overflows, is zero, lies beyond the last code point or is half
    // of a surrogate pair. So "&#8217;" becomes a curly apostrophe, while "&#0;" and "&#xD800;"
    // stay as written.
    bool ok = false;
    const qulonglong code = match.capturedView(1).toULongLong(&ok, base);
    if (!ok || code < 1 || code > kLastCodePoint || QChar::isSurrogate(char32_t(code)))
        return match.captured(0);
    const char32_t point = char32_t(code);
    return QString::fromUcs4(&point, 1);
}

// Curly quotes become straight ones and the no-break space an ordinary blank, which tidyLines can
// then collapse. Keys are in lower case, as decodeOnce looks them up that way.
const QHash<QString, QString> &namedEntities()
{
    static const QHash<QString, QString> table {{"amp", "&"}, {"quot", "\""}, {"apos", "'"},
        {"nbsp", " "}, {"lt", "<"}, {"gt", ">"}, {"dollar", "$"}, {"percnt", "%"},
        {"cent", QStringLiteral("\u00A2")}, {"pound", QStringLiteral("\u00A3")},
        {"yen", QStringLiteral("\u00A5")}, {"euro", QStringLiteral("\u20AC")},
        {"copy", QStringLiteral("\u00A9")}, {"reg", QStringLiteral("\u00AE")},
        {"trade", QStringLiteral("\u2122")}, {"ndash", QStringLiteral("\u2013")},
        {"mdash", QStringLiteral("\u2014")}, {"bull", QStringLiteral("\u2022")},
        {"hellip", QStringLiteral("\u2026")}, {"rsquo", "'"}, {"lsquo", "'"}, {"rdquo", "\""},
        {"ldquo", "\""}, {"prime", QStringLiteral("\u2032")}, {"deg", QStringLiteral("\u00B0")},
        {"micro", QStringLiteral("\u00B5")}, {"para", QStringLiteral("\u00B6")},
        {"middot", QStringLiteral("\u00B7")}};
    return table;
}

// The three steps feed each other, so one pass can resolve two levels: "&#38;amp;" becomes "&amp;"
// and then "&". An unknown name is put back unchanged.
QString decodeOnce(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral(R"(&#(\d+);)"));
    static const QRegularExpression hexadecimal(QStringLiteral(R"(&#[xX]([0-9a-fA-F]+);)"));
    static const QRegularExpression named(QStringLiteral(R"(&([a-zA-Z]+);)"));
    QString out = replaceEach(
        text, decimal, [](const QRegularExpressionMatch &m) { return characterOf(m, 10); });
    out = replaceEach(
        out, hexadecimal, [](const QRegularExpressionMatch &m) { return characterOf(m, 16); });
    return replaceEach(out, named, [](const QRegularExpressionMatch &m) {
        return namedEntities().value(m.captured(1).toLower(), m.captured(0));
    });
}

QRegularExpression caseless(const char *pattern)
{
    return QRegularExpression(
        QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression perLine(const char *pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::MultilineOption);
}

// A blank line, then "[stamp] Name: " from a time-stamp capture and a name.
QString labelLine(const QString &stamp, const QString &name)
{
    const QString trimmedStamp = stamp.trimmed();
    return QStringLiteral("\n\n") + (trimmedStamp.isEmpty() ? QString() : trimmedStamp + u' ')
        + name + QStringLiteral(": ");
}

// The colon may stand inside the span or after it; the pattern takes the outer one and the code
// chops the inner one, so that labelLine adds the only colon. `(01:05) <span
// class="speaker-name"><b>Jane Doe:</b></span>` gives "(01:05) Jane Doe: " after a blank line.
QString spanSpeakers(const QString &text)
{
    static const QRegularExpression span = caseless(R"(((?:\[[\d:\. ]+\]|\([\d:\. ]+\))[ \t]*)?)"
                                                    R"(<span\s+class=["']speaker-name["']\s*>)"
                                                    R"(([\s\S]*?)</span>(?:\s*:)?)");
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return replaceEach(text, span, [](const QRegularExpressionMatch &m) {
        QString name = m.captured(2).trimmed().remove(tag).trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        return labelLine(m.captured(1), name.trimmed());
    });
}

// The \b after the tag names keeps "<p>" from also matching "<pre>". Tags not listed here are left
// for the caller to remove.
QString blockBreaks(QString text)
{
    static const struct {
        QRegularExpression pattern;
        QString replacement;
    } breaks[] {
        {caseless(R"(<br\s*/?>)"), "\n"},
        {caseless(R"(</?(?:p|div|section|article|blockquote|header)\b[^>]*>)"), "\n\n"},
        {caseless(R"(</?h[1-6]\b[^>]*>)"), "\n\n"},
        {caseless(R"(</?(?:tr|table|thead|tbody)\b[^>]*>)"), "\n"},
        {caseless(R"(<li\b[^>]*>)"), QStringLiteral("\n\u2022 ")},
        {caseless(R"(</li>)"), "\n"},
        {caseless(R"(<hr\s*/?>)"), "\n\n"},
    };
    for (const auto &b : breaks)
        text.replace(b.pattern, b.replacement);
    return text;
}

QString markdownLabels(QString text)
{
    static const QRegularExpression heading = perLine(R"(^[ \t]*#{1,6}[ \t]+([^\n]+)$)");
    text = replaceEach(text, heading, [](const QRegularExpressionMatch &m) {
        return QStringLiteral("\n\n") + m.captured(1).trimmed() + QStringLiteral("\n\n");
    });
    // Both "**Name:**" and "**Name**:" count as labels, with an optional time stamp before them.
    // This has to run before the emphasis step, which would strip the stars that mark a label.
    static const QRegularExpression boldLabels[] {
        perLine(R"(^[ \t]*((?:\[[\d:\. ]+\]|\([\d:\. ]+\))[ \t]*)?\*\*([^*:\n]+):\*\*[ \t]*)"),
        perLine(R"(^[ \t]*((?:\[[\d:\. ]+\]|\([\d:\. ]+\))[ \t]*)?\*\*([^*:\n]+)\*\*:[ \t]*)"),
    };
    for (const QRegularExpression &label : boldLabels) {
        text = replaceEach(text, label, [](const QRegularExpressionMatch &m) {
            return labelLine(m.captured(1), m.captured(2).trimmed());
        });
    }
    // Double stars go before single ones: the single-star pattern run first on "**bold**" would
    // take the inner pair and leave "*bold*".
    static const QRegularExpression emphasis[] {
        QRegularExpression(QStringLiteral(R"(\*\*([^*]+)\*\*)")),
        QRegularExpression(QStringLiteral(R"(\*([^*]+)\*)")),
        QRegularExpression(QStringLiteral(R"(__([^_]+)__)")),
    };
    for (const QRegularExpression &marker : emphasis)
        text.replace(marker, QStringLiteral("\\1"));
    return text.replace(QLatin1String("\\$"), QLatin1String("$"));
}

QString tidyLines(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QStringList kept;
    // A blank line is only noted here and written when another line follows, so none ends up at
    // the start or the end. "a\n\n\n b  c\n\n" becomes "a\n\nb c".
    bool pendingBlank = false;
    for (QString line : text.split(u'\n')) {
        line = line.replace(blanks, QStringLiteral(" ")).trimmed();
        if (line.isEmpty()) {
            pendingBlank = !kept.isEmpty();
            continue;
        }
        if (pendingBlank)
            kept.append(QString());
        pendingBlank = false;
        kept.append(line);
    }
    return kept.join(u'\n');
}

} // namespace

// A second pass handles text that was escaped twice: "&amp;#39;" becomes "&#39;" and then an
// apostrophe. Deeper escaping stays partly encoded.
QString decodeHtmlEntities(const QString &text)
{
    const QString once = decodeOnce(text);
    return once == text ? once : decodeOnce(once);
}

QString formatTranscriptForClipboard(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    QString out = text;
    // Pairs are replaced before lone carriage returns; the other way round each "\r\n" would
    // become two line breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    static const QRegularExpression styles
        = caseless(R"(<(?:style|script)\b[^>]*>[\s\S]*?</(?:style|script)>)");
    static const QRegularExpression comments(QStringLiteral(R"(<!--[\s\S]*?-->)"));
    // Style and script elements go with their contents, since removing just the tags would leave
    // the code behind as text.
    out.remove(styles).remove(comments);
    out = blockBreaks(spanSpeakers(out));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    out.remove(tag);
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" survives as the
    // visible text "<b>". Tidying comes last because decoding can produce new blanks and line
    // breaks.
    return tidyLines(decodeHtmlEntities(markdownLabels(out)));
}

QString formatTranscriptDate(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {};
    // Text that cannot be read as a valid date is shown trimmed but otherwise as given.
    const std::optional<DateTimeText> read = readDateTimeText(trimmed);
    if (!read || !read->date.isValid())
        return trimmed;
    const QDate &date = read->date;
    // The C locale keeps month names in English whatever the user's locale is: month 3 and day 5
    // give "Mar 5, " and then the year.
    return QStringLiteral("%1 %2, %3")
        .arg(QLocale::c().monthName(date.month(), QLocale::ShortFormat))
        .arg(date.day())
        .arg(date.year());
}

} // namespace orvex
