/*
 * Reads loosely shaped claim JSON into plain structs that the widgets can show without further
 * checks. Each array element is reduced to a statement, a type label with its description, a
 * merged list of evidence ids and an optional numeric fact. Wrong container types and unusable
 * elements are skipped instead of reported, so the result may be shorter than the input. The
 * numeric parser also stands alone and accepts a null pointer, which is how a claim without a
 * figure passes through it.
 */
#include "app/research/report/orvex_research_dossier_claims.h"

#include "app/research/report/orvex_research_dossier_numbers.h"

namespace orvex {
namespace {

// Merges "no text found" with "empty text", for fields where the difference doesn't matter.
QString dossierTextOrEmpty(const json::Object &object, std::string_view key)
{
    return json::stringAt(object, key).value_or(QString());
}

QList<OrvexResearchNormalizedSourceRef> dossierSourceRefs(
    const json::Object &object, std::string_view key)
{
    QList<OrvexResearchNormalizedSourceRef> refs;
    const auto *list = object.if_contains(key);
    if (list == nullptr || !list->is_array())
        return refs;
    for (const auto &element : list->get_array()) {
        if (!element.is_object())
            continue;
        // References without an id are dropped, so later ones move up: ids "a", "", "b" become two
        // references.
        QString id = dossierTextOrEmpty(element.get_object(), "evidence_id");
        if (!id.isEmpty())
            refs.append({std::move(id)});
    }
    return refs;
}

// Appends to `texts` without clearing it, which lets the caller gather several keys into one list.
void dossierAppendTexts(QStringList &texts, const json::Object &object, std::string_view key)
{
    const auto *list = object.if_contains(key);
    if (list == nullptr || !list->is_array())
        return;
    for (const auto &element : list->get_array()) {
        if (element.is_string() && !element.get_string().empty())
            texts.append(json::toQString(element.get_string()));
    }
}

struct DossierClaimType {
    const char16_t *key;
    const char16_t *label;
    const char16_t *description;
};

// The returned reference points into static tables, so callers may hold it beyond the call.
const DossierClaimType &dossierClaimType(const QString &type)
{
    static constexpr DossierClaimType known[] = {
        {u"fact", u"Fact", u"Directly recorded from frozen evidence"},
        {u"derived", u"Derived", u"Calculated from frozen evidence inputs"},
        {u"scenario", u"Scenario", u"Conditional case under stated assumption"},
        {u"judgment", u"Judgment", u"Analytical interpretation"},
    };
    static constexpr DossierClaimType fallback {u"", u"Claim", u"Backed by cited evidence"};
    // Trimming and lowercasing let " Fact " find the "fact" entry.
    const QString normalized = type.trimmed().toLower();
    for (const auto &entry : known) {
        if (normalized == QStringView(entry.key))
            return entry;
    }
    return fallback;
}

} // namespace

std::optional<OrvexResearchNormalizedNumericFact> parseOrvexResearchNumericFact(
    const json::Value *value)
{
    if (value == nullptr || !value->is_object())
        return std::nullopt;
    const auto &object = value->get_object();
    OrvexResearchNormalizedNumericFact fact;
    const auto raw = json::stringAt(object, "value");
    fact.currency = json::stringAt(object, "currency");
    fact.basis = dossierTextOrEmpty(object, "basis");
    fact.period = dossierTextOrEmpty(object, "period");
    fact.calculationId = json::stringAt(object, "calculation_id");
    fact.assumption = json::stringAt(object, "assumption");
    fact.sources = dossierSourceRefs(object, "sources");
    fact.inputRefs = dossierSourceRefs(object, "input_refs");
    // An absent and an empty value both make the fact unavailable. Everything read above stays
    // filled, so basis, period and source chips can still be shown for it.
    if (!raw || raw->isEmpty()) {
        fact.displayText = QStringLiteral("Value not available");
        fact.missingReason = json::stringAt(object, "missing_reason");
        return fact;
    }
    fact.available = true;
    fact.value = raw;
    // Formatting needs the currency and basis, so both must be read before this call.
    fact.displayText = formatOrvexResearchNumericValue(
        *raw, dossierTextOrEmpty(object, "unit"), fact.currency, fact.basis);
    return fact;
}

QList<OrvexResearchNormalizedClaim> normalizeOrvexResearchClaims(const json::Value *claims)
{
    QList<OrvexResearchNormalizedClaim> result;
    if (claims == nullptr || !claims->is_array())
        return result;
    // Elements that are not objects are read through this empty object. They yield no statement
    // and fall out at the same check as objects without one. Being static, it can be bound by
    // reference without a copy.
    static const json::Object noFields;
    for (const auto &element : claims->get_array()) {
        const auto &object = element.is_object() ? element.get_object() : noFields;
        QString statement = dossierTextOrEmpty(object, "statement");
        // "text" is consulted only when "statement" gives nothing; an element with neither is
        // dropped.
        if (statement.isEmpty())
            statement = dossierTextOrEmpty(object, "text");
        if (statement.isEmpty())
            continue;
        // The default "claim" matches no table entry, so an untyped claim gets the same fallback
        // label as an unknown type.
        const auto &type
            = dossierClaimType(json::stringAt(object, "type").value_or(QStringLiteral("claim")));
        OrvexResearchNormalizedClaim claim;
        claim.typeLabel = QString::fromUtf16(type.label);
        claim.typeDescription = QString::fromUtf16(type.description);
        claim.statement = std::move(statement);
        // The order of these two calls sets the chip numbers. Evidence ids "a", "b" and citation
        // "b" give a, b, b, shown as chips 1, 2 and 3.
        dossierAppendTexts(claim.evidenceIds, object, "evidence_ids");
        dossierAppendTexts(claim.evidenceIds, object, "citations");
        claim.numericFact = parseOrvexResearchNumericFact(object.if_contains("numeric"));
        result.append(std::move(claim));
    }
    return result;
}

} // namespace orvex
