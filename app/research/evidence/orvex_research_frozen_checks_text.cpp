/*
 * Turns the JSON of frozen checks, sources, contexts and facts into the lines of text the dialog
 * shows. The line builders look up keys through field, which relies on orvexResearchFrozenText to
 * word any JSON value and to put a fallback where one is absent. Times, periods, publication dates
 * and fact values have functions of their own, because they must say when something is unknown
 * instead of showing a doubtful value. The archive address is the exception: it is built from
 * strictly checked parts or not at all.
 */
#include "app/research/evidence/orvex_research_frozen_checks_text.h"

#include "app/research/orvex_research_json.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvex {

using namespace research;

namespace {

// Serves as the usual fallback and as the prefix periodDate tests for, so every wording of an
// unknown time has to begin with it.
const QString kUnknown = QStringLiteral("unknown");
const QString kDot = QStringLiteral(" · ");

QString utcText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// A plain date such as 2024-03-31 stays as written; a full time is shown in UTC.
QString periodDate(const json::Value *value)
{
    const QString time = orvexResearchSourceTime(value);
    // Checked before the length test, so that a ten-character text which is no valid time, or a
    // date in year 1, is not echoed as if it were a date. The prefix test also catches "unknown
    // (invalid timestamp)".
    if (time.startsWith(kUnknown))
        return time;
    // Ten characters is the length of a date without a time, as in 2024-03-31. Showing the parsed
    // moment instead would add a midnight that the source never stated.
    if (value && value->is_string() && value->get_string().size() == 10)
        return json::toQString(value->get_string());
    return time;
}

// The pattern is anchored at both ends, so the whole text must fit it; a valid part inside a
// longer text is not enough.
bool matches(const QString &text, const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(text)
        .hasMatch();
}

// Passing an empty fallback drops an absent value silently instead of printing "unknown", which
// suits parts that are optional in a line.
QString field(const json::Object &object, std::string_view key, const QString &fallback = kUnknown)
{
    return orvexResearchFrozenText(at(object, key), fallback);
}

} // namespace

QString orvexResearchSecArchiveOrigin()
{
    return QStringLiteral("https://www.sec.gov");
}

// The fallback covers an absent or null value only; an empty string is returned as it is. Arrays
// are worded element by element through this same function, with "null" for null elements so that
// no position vanishes: ["a", null] becomes "[a, null]", and an empty array "[]".
QString orvexResearchFrozenText(const json::Value *value, const QString &fallback)
{
    if (!value || value->is_null())
        return fallback;
    if (value->is_string())
        return json::toQString(value->get_string());
    if (value->is_array()) {
        QStringList elements;
        for (const json::Value &element : value->get_array())
            elements.append(orvexResearchFrozenText(&element, QStringLiteral("null")));
        return u'[' + elements.join(QStringLiteral(", ")) + u']';
    }
    return textForm(value);
}

// Tells apart two kinds of unknown: no time given, which includes an empty text and dates in year
// 1, and a text that was given but could not be read as a time.
QString orvexResearchSourceTime(const json::Value *value)
{
    if (!value || !value->is_string() || value->get_string().empty()
        || value->get_string().starts_with("0001-"))
        return kUnknown;
    const auto moment = asNullableUtcTime(value);
    return moment ? utcText(*moment) : QStringLiteral("unknown (invalid timestamp)");
}

// The raw text decides whether anything is known at all. Only the precision "second" leads to the
// exact instant; otherwise the raw text is kept and its precision named, so raw 2024-03-31 with
// precision "day" reads "2024-03-31 (precision: day; exact instant unknown)".
QString orvexResearchPublishedTime(const json::Value *published)
{
    if (!published || !published->is_object())
        return kUnknown;
    const json::Object &object = published->get_object();
    const json::Value *raw = at(object, "raw");
    if (!raw || !raw->is_string() || raw->get_string().empty()
        || raw->get_string().starts_with("0001-"))
        return kUnknown;
    const json::Value *precision = at(object, "precision");
    if (precision && precision->is_string() && precision->get_string() == "second")
        return orvexResearchSourceTime(at(object, "instant"))
            + QStringLiteral(" (source publication)");
    return json::toQString(raw->get_string()) + QStringLiteral(" (precision: ")
        + orvexResearchFrozenText(precision) + QStringLiteral("; exact instant unknown)");
}

// An instant has just an end date, so its start is declared not applicable instead of unknown. Any
// other basis, including a missing one, is shown as a span from Start to End.
QString orvexResearchContextPeriod(const json::Object &context)
{
    const QString basis = field(context, "Basis");
    if (basis == u"instant")
        return QStringLiteral("basis instant · at ") + periodDate(at(context, "End"))
            + QStringLiteral(" · start not applicable");
    return QStringLiteral("basis ") + basis + kDot + periodDate(at(context, "Start"))
        + QStringLiteral(" → ") + periodDate(at(context, "End"));
}

// A value is shown only if the state is one of three and the value is a non-empty string. "0" with
// known_zero gives "0 (known_zero)", while a reported fact without a value gives "unknown
// (reported)", so a gap is never taken for a zero.
QString orvexResearchFactValue(const json::Object &fact)
{
    const QString state = textOr(at(fact, "state"), kUnknown);
    const json::Value *value = at(fact, "value");
    const bool known = state == u"reported" || state == u"known_zero" || state == u"derived";
    if (known && value && value->is_string() && !value->get_string().empty())
        return json::toQString(value->get_string()) + QStringLiteral(" (") + state + u')';
    return QStringLiteral("unknown (") + state + u')';
}

// For CIK 0000001234, accession 0000001234-24-000005 and file a.htm the path ends in
// /1234/000000123424000005/a.htm: the number conversion drops the leading zeros and the accession
// loses its hyphens. Ten digits at most fit the 64-bit number with room to spare.
std::optional<QString> orvexResearchOriginalSecUrl(
    const json::Object &source, const QString &archiveOrigin)
{
    const auto cik = textOrNone(at(source, "issuer_cik"));
    const auto accession = textOrNone(at(source, "accession"));
    const auto filename = textOrNone(at(source, "filename"));
    if (!cik || !accession || !filename)
        return std::nullopt;
    // These checks must stay ahead of the joining below, since the parts go into the path. A file
    // name has 1 to 150 characters and starts with a letter, digit or underscore; two dots in a
    // row are refused separately because the pattern allows single dots. The hash is not part of
    // the address, yet a source without a well-formed one gets no link.
    if (!matches(*cik, "[0-9]{1,10}") || !matches(*accession, "[0-9]{10}-[0-9]{2}-[0-9]{6}")
        || !matches(*filename, "[A-Za-z0-9_][A-Za-z0-9_.-]{0,149}")
        || filename->contains(QStringLiteral(".."))
        || !isOrvexResearchAssessmentHash(textForm(at(source, "raw_sha256"))))
        return std::nullopt;
    return archiveOrigin + QStringLiteral("/Archives/edgar/data/")
        + QString::number(cik->toULongLong()) + u'/' + QString(*accession).remove(u'-') + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(*filename));
}

QString orvexResearchReassessedLine(const OrvexResearchAssessmentRecord &record)
{
    const QString assessed
        = record.assessedAt ? utcText(*record.assessedAt) : QStringLiteral("(time unknown)");
    const QString cutoff = record.originalCutoff ? utcText(*record.originalCutoff) : kUnknown;
    return QStringLiteral("Frozen inputs reassessed ") + assessed
        + QStringLiteral(". Original cutoff ") + cutoff
        + QStringLiteral(". The original report is unchanged.");
}

QString orvexResearchCheckItemHeadline(const json::Object &item)
{
    // member_key wins over key, which is used only when the first is absent or null.
    const json::Value *member = firstNonNull(item, {"member_key", "key"});
    return field(item, "requirement_id") + kDot + orvexResearchFrozenText(member) + kDot
        + field(item, "state");
}

// The order of the lines is the order on screen. An absent reason adds no word, while the other
// absent fields read "unknown"; lists of ids come out in brackets.
QStringList orvexResearchCheckLines(const json::Object &check)
{
    return {
        field(check, "check") + QStringLiteral(": ") + field(check, "state") + kDot
            + field(check, "reason", QString()),
        QStringLiteral("Check ID: ") + field(check, "id"),
        QStringLiteral("Observed ") + field(check, "left") + QStringLiteral(" / original ")
            + field(check, "right"),
        QStringLiteral("Source versions ") + field(check, "source_version_ids")
            + QStringLiteral(" · facts ") + field(check, "fact_ids")
            + QStringLiteral(" · contexts ") + field(check, "context_ids"),
        QStringLiteral("Reconciliations ") + field(check, "reconciliation_ids")
            + QStringLiteral(" · mapping ") + field(check, "mapping_version"),
        QStringLiteral("Source field ") + field(check, "source_pointer"),
    };
}

QStringList orvexResearchSourceLines(const json::Object &source)
{
    QStringList lines {
        QStringLiteral("Source version ") + field(source, "version_id") + kDot
            + orvexResearchFrozenText(firstNonNull(source, {"document_type", "endpoint"})),
        QStringLiteral("Raw SHA ") + field(source, "raw_sha256"),
        QStringLiteral("First seen ") + orvexResearchSourceTime(at(source, "first_seen_at"))
            + QStringLiteral(" · original retrieval ")
            + orvexResearchSourceTime(at(source, "retrieved_at")),
        QStringLiteral("Published ") + orvexResearchPublishedTime(at(source, "published")),
    };
    // Adds one line per recorded observation after the four fixed ones, in the order given.
    // Entries that are not objects are skipped, so the number of lines can be lower than the
    // number of entries.
    for (const json::Value &observation : asList(at(source, "observations"))) {
        if (!observation.is_object())
            continue;
        const json::Object &seen = observation.get_object();
        lines.append(QStringLiteral("Fresh response observed ")
            + orvexResearchSourceTime(at(seen, "fetched_at")) + QStringLiteral(" · recorded ")
            + orvexResearchSourceTime(at(seen, "recorded_at")) + QStringLiteral(" · HTTP ")
            + field(seen, "response_status"));
    }
    return lines;
}

// Context keys are capitalised, unlike those of checks, sources and facts, and must be spelled
// exactly so; a key in the wrong case would simply read "unknown".
QStringList orvexResearchContextLines(const json::Object &context)
{
    return {
        QStringLiteral("Context ") + field(context, "ID") + QStringLiteral(" · issuer ")
            + field(context, "IssuerCIK"),
        orvexResearchContextPeriod(context) + QStringLiteral(" · dimensions ")
            + field(context, "Dimensions"),
    };
}

// An absent unit is reported as unknown, but an absent currency is left out.
QStringList orvexResearchFactLines(const json::Object &fact)
{
    return {
        QStringLiteral("Fact ") + field(fact, "id") + kDot + field(fact, "concept") + kDot
            + orvexResearchFactValue(fact) + u' ' + field(fact, "unit") + u' '
            + field(fact, "currency", QString()),
        QStringLiteral("Source field ") + field(fact, "source_pointer"),
    };
}

} // namespace orvex
