/*
 * Reads the transcript list and the single transcript answers, and finds speaker names when the
 * server sends none. Both readers pass their speaker arrays and the text to one helper, which
 * scans the text only if no array is there. The list reader then drops entries without a year,
 * sorts the rest newest first and settles the years on offer. That last step relies on the sort
 * being done.
 */
#include "app/models/transcripts.h"

#include "app/models/reading_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvex {

namespace {

// Filters what the patterns pick up, since section headings and notices can also stand before a
// colon. The length limits of 2 to 39 apply after trimming.
bool isValidSpeakerName(const QString &candidate)
{
    const QString name = candidate.trimmed();
    if (name.size() < 2 || name.size() > 39)
        return false;
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return false;
    const QString lower = name.toLower();
    static const QStringList noisePrefixes
        = {"http", "note", "warning", "source", "disclaimer", "thank"};
    for (const QString &prefix : noisePrefixes) {
        if (lower.startsWith(prefix))
            return false;
    }
    static const QStringList sectionTitles
        = {"questions and answers", "prepared remarks", "operator instructions"};
    if (sectionTitles.contains(lower))
        return false;
    // "Acme Inc." or "A.B. Roe" are companies or initials, while "Mr. Roe" and "Jr." pass.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    // The size counts the dot: "Inc." and "A.B." have 4 characters and reject the whole name,
    // while "Mr." has 3 and passes. The Jr. and Sr. exemptions matter for longer words such as
    // "Roe,Jr.".
    return std::none_of(words.cbegin(), words.cend(), [](const QString &word) {
        return word.endsWith(QLatin1Char('.')) && word.size() > 3
            && !word.endsWith(QLatin1String("Jr.")) && !word.endsWith(QLatin1String("Sr."));
    });
}

// The cleaned list of the first source that is a JSON array, else the names found in the text.
QStringList speakersFrom(
    std::initializer_list<const json::Value *> sources, const std::optional<QString> &content)
{
    for (const json::Value *source : sources) {
        // An empty array also ends the search, so a server that lists no speakers is taken at its
        // word and the text is not scanned.
        if (source && source->is_array())
            return cleanedTexts(source->get_array(), false);
    }
    if (content && !content->isEmpty())
        return extractSpeakersFromContent(*content);
    return {};
}

} // namespace

QStringList extractSpeakersFromContent(const QString &content)
{
    if (content.trimmed().isEmpty())
        return {};
    QStringList names;
    const auto add = [&names](const QString &candidate) {
        const QString name = candidate.trimmed();
        if (isValidSpeakerName(name) && !names.contains(name))
            names.append(name);
    };

    // The lazy capture leaves trailing blanks and the colon outside the name: a span holding "Jane
    // Roe :" gives "Jane Roe".
    static const QRegularExpression markedUp(
        QStringLiteral(R"(<span\s+class=["']speaker-name["']\s*>\s*([^<:]+?)\s*:?\s*</span>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (const QRegularExpressionMatch &match : markedUp.globalMatch(content))
        add(match.captured(1));

    static const QRegularExpression lineBreak(QStringLiteral(R"(<br\s*/?>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString plain = content;
    // Line breaks must be replaced before the general tag pattern, which matches them too.
    // Otherwise they would become blanks and the names after them would no longer start a line.
    plain.replace(lineBreak, QStringLiteral("\n")).replace(tag, QStringLiteral(" "));

    // Accepts a name of up to five words after an optional heading mark and bold mark: "##
    // **Ludwig van Berg**: Hello" gives "Ludwig van Berg". The first word needs at least two
    // characters, so "Q:" and "A:" lines give nothing.
    static const QRegularExpression speakerLine(
        QStringLiteral(R"(^[ \t]*(?:###?[ \t]*)?(?:\*\*)?)"
                       R"(([A-Z][A-Za-z0-9.'\-]+(?:[ \t]+(?:[A-Z][A-Za-z0-9.'\-]+)"
                       R"(|de|von|van|da|Jr\.|Sr\.|III|II|IV)){0,4}))"
                       R"([ \t]*(?:\*\*)?[ \t]*:)"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : speakerLine.globalMatch(plain))
        add(match.captured(1));
    return names;
}

TranscriptItem::TranscriptItem(Fields fields) : _fields(std::move(fields))
{
}

TranscriptItem TranscriptItem::fromJson(const json::Object &object)
{
    Fields fields;
    // Year 0 marks an entry without a usable year; the list reader drops such entries.
    fields.year = wholeNumber(json::find(object, "year")).value_or(0);
    fields.quarter = wholeNumber(json::find(object, "quarter")).value_or(1);
    fields.period = json::text(object, "period");
    fields.date = firstText(object, {"transcript_date", "date"});
    fields.content = firstText(object, {"content", "content_html"});
    // The content has to be read before this call, which falls back to it.
    fields.speakers = speakersFrom(
        {json::find(object, "speakers"), json::find(object, "speaker_names")}, fields.content);
    return TranscriptItem(std::move(fields));
}

QString TranscriptItem::quarterLabel() const
{
    const QString period = _fields.period.value_or(QString()).trimmed();
    if (!period.isEmpty())
        return period;
    return QStringLiteral("Q%1 %2").arg(_fields.quarter).arg(_fields.year);
}

TranscriptsData::TranscriptsData(QList<TranscriptItem> transcripts, QList<qint64> availableYears)
    : _transcripts(std::move(transcripts)), _availableYears(std::move(availableYears))
{
}

TranscriptsData TranscriptsData::fromJson(const json::Object &answer)
{
    const json::Object &data = payloadOf(answer);

    const std::string_view listKey = json::find(data, "transcripts") ? "transcripts" : "items";
    QList<TranscriptItem> transcripts;
    for (const json::Object *element : json::objects(data, listKey)) {
        TranscriptItem item = TranscriptItem::fromJson(*element);
        if (item.year() > 0)
            transcripts.append(std::move(item));
    }
    // Entries with the same year and quarter keep the server's order because the sort is stable.
    std::stable_sort(transcripts.begin(), transcripts.end(),
        [](const TranscriptItem &a, const TranscriptItem &b) {
            return a.year() != b.year() ? a.year() > b.year() : a.quarter() > b.quarter();
        });

    QList<qint64> years;
    if (const json::Value *offered = json::find(data, "available_years")) {
        if (!offered->is_array())
            throw json::JsonTypeError("available_years", "a list");
        for (const json::Value &element : offered->get_array()) {
            // Elements of other types are skipped, whereas a wrong type for the whole list throws.
            if (element.is_number() || element.is_string()) {
                if (const std::optional<qint64> year = wholeNumber(&element))
                    years.append(*year);
            }
        }
    }
    // Years the server offers are kept in its order, repeats included; they are derived from the
    // entries only when none was usable.
    if (years.isEmpty()) {
        // Entries are sorted newest first, so distinct years come out in descending order.
        for (const TranscriptItem &item : transcripts) {
            if (!years.contains(item.year()))
                years.append(item.year());
        }
    }
    return TranscriptsData(std::move(transcripts), std::move(years));
}

TranscriptDetail::TranscriptDetail(
    std::optional<QString> date, QString content, QStringList speakers)
    : _date(std::move(date)), _content(std::move(content)), _speakers(std::move(speakers))
{
}

TranscriptDetail TranscriptDetail::fromJson(const json::Object &answer)
{
    const json::Object *nested = json::objectAt(answer, "transcript");
    // The transcript may be nested or be the answer itself. In the flat case both references name
    // the same object, so the lookups below need no special case.
    const json::Object &transcript = nested ? *nested : answer;
    std::optional<QString> date = firstTextIn({&transcript, &answer}, {"transcript_date", "date"});
    QString content
        = firstTextIn({&transcript, &answer}, {"content", "content_html"}).value_or(QString());
    // The outer answer's speakers are tried before the nested ones, the reverse of the order used
    // for date and content.
    QStringList speakers = speakersFrom(
        {json::find(answer, "speakers"), json::find(transcript, "speakers")}, content);
    return TranscriptDetail(std::move(date), std::move(content), std::move(speakers));
}

} // namespace orvex
