/*
 * Turns artifact payloads into plain value structs and cleans the dossier's executive summary. The
 * readers report no errors; what cannot be read shows up as a default value. While a dossier is
 * read, only its summary is altered, by stripOrvexResearchSummaryNotices; the disclosure and the
 * three theses are kept as read.
 */
#include "app/research/orvex_research_payloads.h"

#include "app/research/orvex_research_json.h"

#include <QRegularExpression>

namespace orvex {

using research::at;
using research::textOr;

OrvexResearchClaim OrvexResearchClaim::fromJson(const json::Object &object)
{
    OrvexResearchClaim claim;
    claim.id = textOr(at(object, "id"));
    claim.statement = textOr(research::firstNonNull(object, {"statement", "text"}));
    claim.citations
        = research::asStringList(research::firstNonNull(object, {"citations", "evidence_refs"}));
    return claim;
}

QList<OrvexResearchClaim> OrvexResearchClaim::listOf(const json::Value *value)
{
    QList<OrvexResearchClaim> claims;
    // Adds one claim per element, so a claim has the same index as its element in the payload.
    for (const json::Value &element : research::asList(value))
        claims.append(fromJson(research::asObject(&element)));
    return claims;
}

OrvexResearchCitedMetric OrvexResearchCitedMetric::fromJson(const json::Object &object)
{
    return {textOr(at(object, "name"))};
}

OrvexResearchFinalDossierPayload OrvexResearchFinalDossierPayload::fromJson(
    const json::Object &payload)
{
    OrvexResearchFinalDossierPayload dossier;
    dossier.executiveSummary
        = stripOrvexResearchSummaryNotices(textOr(at(payload, "executive_summary")));
    dossier.disclosure = textOr(at(payload, "disclosure"));
    dossier.baseThesis = textOr(at(payload, "base_thesis"));
    dossier.bullThesis = textOr(at(payload, "bull_thesis"));
    dossier.bearThesis = textOr(at(payload, "bear_thesis"));
    return dossier;
}

QString stripOrvexResearchSummaryNotices(const QString &summary)
{
    // The long candidate notice goes before the short one, which is its first and last sentence.
    static const QString notices[] = {
        QStringLiteral("This is candidate research, not a published recommendation. Bull, base "
                       "and bear views are conditional scenarios, not forecasts. Portfolio "
                       "exposure is unknown; a Sell view does not authorize a short position, "
                       "position sizing or an order."),
        QStringLiteral("This is candidate research, not a published recommendation. Portfolio "
                       "exposure is unknown; a Sell view does not authorize a short position, "
                       "position sizing or an order."),
        QStringLiteral("This is a published research dossier. Portfolio exposure is unknown; a "
                       "Sell view does not authorize a short position, position sizing or an "
                       "order."),
    };
    // \z, not $: an evidence phrase runs to the end of the whole text, not to a final line end.
    static const QRegularExpression evidenceGrade(
        QStringLiteral(R"(\s*\bevidence (?:quality|strength):[^.!?\n]*(?:[.!?]|\z))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Matches spaces and tabs only, so line breaks between paragraphs survive. Cutting a notice
    // from between two sentences leaves two spaces, which become one.
    static const QRegularExpression blankRun(QStringLiteral("[ \t]{2,}"));
    QString cleaned = summary;
    for (const QString &notice : notices)
        cleaned.remove(notice);
    // The pattern takes the white space before the phrase as well: "Solid growth. Evidence
    // quality: high. Risks remain." becomes "Solid growth. Risks remain." This must come before
    // the trim, which tidies the ends once everything has been cut.
    cleaned.remove(evidenceGrade);
    cleaned.replace(blankRun, QStringLiteral(" "));
    cleaned = cleaned.trimmed();
    // A summary made up of nothing but a notice is cleaned to an empty text and so comes back
    // whole, untrimmed.
    return cleaned.isEmpty() ? summary : cleaned;
}

} // namespace orvex
