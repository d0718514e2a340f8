/*
 * Turns a frozen evidence item, or a coverage status, into the short texts that views show. The
 * functions keep no state between calls: they read their arguments, look names up in constant
 * tables and build the result. Absent or unknown input gives a fixed sentence or label instead of
 * an empty string, while a source address or coverage reason that cannot be used is left unset.
 * The four date rows share one helper, which decides between a formatted time and an explanation.
 * The known-at label comes from the item's own basis first and from its tool name otherwise.
 */
#include "app/research/evidence/orvex_research_evidence_facts.h"

#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/shared/safe_checklist_url.h"

#include <QHash>

namespace orvex {

namespace {

// Has three outcomes: no text gives `missing`, an unusable time gives the "Unknown" sentence, and
// a real time is formatted. Only the last sets `known`, so a caller can tell a date from an
// explanation without reading the text.
OrvexResearchDateFact evidenceDateFact(
    QString label, const std::optional<QString> &text, const QString &missing)
{
    if (!text)
        return {std::move(label), missing, false};
    // The time must lie after the epoch: 1970-01-01T00:00:00Z is 0 ms and counts as invalid, one
    // second later is 1000 ms and passes.
    const std::optional<QDateTime> instant = research::asNullableUtcTime(*text);
    // A zero or pre-1970 time is a placeholder of the source, not a date.
    if (!instant || instant->toMSecsSinceEpoch() <= 0)
        return {std::move(label), QStringLiteral("Unknown (invalid or zero timestamp)"), false};
    return {std::move(label), formatOrvexResearchInstantUtc(*text, instant), true};
}

// `source` is taken by value because the prefix is cut out of it before the lookup. A tool that is
// not in the table gets the label that admits the basis is not recorded.
QString knownAtLabelOfSource(QString source)
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("get_transcripts"), QStringLiteral("Transcript ingestion")},
        {QStringLiteral("get_income_statement"), QStringLiteral("Statement acceptance bound")},
        {QStringLiteral("get_balance_sheet"), QStringLiteral("Statement acceptance bound")},
        {QStringLiteral("get_cashflow"), QStringLiteral("Statement acceptance bound")},
        {QStringLiteral("get_financial_notes"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_quarterly_segments"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_original_disclosures"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_earnings_releases"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_forward_estimates"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_source_inventory"), QStringLiteral("Source version first seen")},
        {QStringLiteral("get_orvexquality"), QStringLiteral("Published build known at")},
    };
    // The table holds bare tool names. "platform:" is 9 characters long, so
    // "platform:get_cashflow" becomes "get_cashflow" and finds "Statement acceptance bound"; the
    // count must change together with the text.
    const qsizetype prefix = source.indexOf(QStringLiteral("platform:"));
    if (prefix >= 0)
        source.remove(prefix, 9);
    return labels.value(source, QStringLiteral("Known at (basis not recorded)"));
}

} // namespace

QList<OrvexResearchDateFact> describeOrvexResearchEvidenceDates(
    const OrvexResearchEvidenceResult &item)
{
    // createdAt is a plain string where the other dates are optional, so an empty one is turned
    // into nullopt here. Passed on as it is, it would not reach the "not recorded" text.
    return {evidenceDateFact(QStringLiteral("Data as of"), item.asOfText,
                QStringLiteral("The source did not report an as-of date")),
        evidenceDateFact(QStringLiteral("Published"), item.publishedAt,
            QStringLiteral("The source did not report a publication date")),
        evidenceDateFact(orvexResearchKnownAtLabel(item), item.knownAt,
            QStringLiteral("No source-dependent known-at was recorded")),
        evidenceDateFact(QStringLiteral("Retrieved for this run"),
            item.createdAt.isEmpty() ? std::nullopt : std::optional<QString>(item.createdAt),
            QStringLiteral("Retrieval time was not recorded"))};
}

QString orvexResearchKnownAtLabel(const OrvexResearchEvidenceResult &item)
{
    // A basis stated by the record wins over the one derived from the tool name: "filing date"
    // gives "Known at (filing date)" whatever the tool is.
    if (item.knownAtBasis)
        return QStringLiteral("Known at (%1)").arg(*item.knownAtBasis);
    return knownAtLabelOfSource(item.toolName);
}

QString orvexResearchUnitLine(const OrvexResearchEvidenceResult &item)
{
    // Absent and empty fields are both skipped, so no part is a bare prefix. Unit "shares" with
    // period "FY2023" and no currency gives "Unit: shares · Period: FY2023".
    QStringList parts;
    if (!item.unit.value_or(QString()).isEmpty())
        parts << QStringLiteral("Unit: ") + *item.unit;
    if (!item.currency.value_or(QString()).isEmpty())
        parts << QStringLiteral("Currency: ") + *item.currency;
    if (!item.period.isEmpty())
        parts << QStringLiteral("Period: ") + item.period;
    if (parts.isEmpty())
        return QStringLiteral("No unit, currency or period stated");
    return parts.join(QStringLiteral(" · "));
}

QString orvexResearchCapabilityLabel(const QString &capability)
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("profile"), QStringLiteral("Company profile")},
        {QStringLiteral("statements"), QStringLiteral("Financial statements")},
        {QStringLiteral("ratios"), QStringLiteral("Ratios")},
        {QStringLiteral("insiders"), QStringLiteral("Insider transactions")},
        {QStringLiteral("orvexquality"), QStringLiteral("OrvexQuality")},
        {QStringLiteral("classification"), QStringLiteral("Classification")},
        {QStringLiteral("prices"), QStringLiteral("Prices")},
        {QStringLiteral("technicals"), QStringLiteral("Technical indicators")},
        {QStringLiteral("news"), QStringLiteral("News")},
        {QStringLiteral("sentiment"), QStringLiteral("News sentiment")},
        {QStringLiteral("filings"), QStringLiteral("Filings")},
        {QStringLiteral("transcripts"), QStringLiteral("Transcripts")},
        {QStringLiteral("ownership"), QStringLiteral("Ownership")},
        {QStringLiteral("calendar"), QStringLiteral("Calendar")},
        {QStringLiteral("macro"), QStringLiteral("Macro")},
    };
    // Keys match case-sensitively after trimming: " news " gives "News", but "NEWS" falls back to
    // "Source".
    return labels.value(capability.trimmed(), QStringLiteral("Source"));
}

QString orvexResearchFrozenLabel(const OrvexResearchEvidenceResult &item)
{
    const std::optional<QDateTime> retrieved = research::asNullableUtcTime(item.createdAt);
    if (!retrieved)
        return QStringLiteral("Using evidence captured on an unknown date");
    // Converted to UTC before the day is taken, so the date does not depend on the reader's time
    // zone: 01:30 on 2 May at +02:00 reads as 1 May.
    return QStringLiteral("Using evidence captured on ")
        + retrieved->toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> orvexResearchEvidenceSourceUrl(const OrvexResearchEvidenceResult &item)
{
    // The order is a preference. An address that the check turns down does not end the search, so
    // a usable "link" is still found behind a rejected "url".
    for (const std::string_view key : {"url", "link", "source_url"}) {
        const std::optional<QString> address
            = research::textOrNone(research::at(item.payload, key));
        if (auto safe = safeChecklistUrl(address))
            return safe;
    }
    return std::nullopt;
}

OrvexResearchCoverageDescription describeOrvexResearchCoverage(
    const QString &status, const std::optional<QString> &reason)
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("available"), QStringLiteral("Available")},
        {QStringLiteral("missing"), QStringLiteral("Missing")},
        {QStringLiteral("stale"), QStringLiteral("Stale")},
        {QStringLiteral("unavailable"), QStringLiteral("Unavailable")},
        {QStringLiteral("not_applicable"), QStringLiteral("Not applicable")},
    };
    const QString trimmed = status.trimmed();
    OrvexResearchCoverageDescription description;
    description.label = labels.value(trimmed, QStringLiteral("Not reported"));
    // Worked out from the status and not from the label, so a status the table does not know, or
    // an empty one, also asks for attention: "partial" gives "Not reported" and true.
    description.needsAttention = trimmed != u"available" && trimmed != u"not_applicable";
    // A reason of spaces only is dropped, which keeps the field never blank; a real one is passed
    // on untrimmed.
    if (reason && !reason->trimmed().isEmpty())
        description.reason = reason;
    return description;
}

} // namespace orvex
