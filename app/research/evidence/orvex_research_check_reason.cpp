/*
 * Turns evidence reason records from JSON into display text, an impact and a family, then groups
 * and orders them. Parsing stores trimmed fields without judging them; the accessors settle each
 * value on demand, preferring what the record declares, then the check catalogue, then a fallback.
 * Grouping relies on those accessors: isBlocking() orders reasons within and between groups, and
 * family() picks the group. The flat sort is the grouped result joined together, so both views
 * share one order.
 */
#include "app/research/evidence/orvex_research_check_reason.h"

#include "app/research/evidence/orvex_research_check_catalog.h"
#include "app/research/evidence/orvex_research_check_source_label.h"
#include "app/research/orvex_research_json.h"

#include <algorithm>

namespace orvex {

namespace {

// impact() returns one of these two spellings, and a record's own "impact" has to match one
// exactly to be accepted.
const QString kBlocking = QStringLiteral("blocking");
const QString kQualifying = QStringLiteral("qualifying");
const QString kCoverageFamily = QStringLiteral("Evidence coverage");

QString reasonField(const json::Object &object, std::string_view key)
{
    // Trimming turns a field of blanks into an empty one, so the isEmpty() fallbacks below treat
    // it as absent.
    return research::textOr(research::at(object, key)).trimmed();
}

QString catalogueText(std::string_view value)
{
    // The size is passed because a string_view need not end in a null character. Decoding as UTF-8
    // keeps characters such as the en dash in one quality score title intact.
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

bool startsWithAnyOf(const QString &text, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
        [&text](const char *prefix) { return text.startsWith(QLatin1String(prefix)); });
}

bool reasonIsAnyOf(const QString &text, std::initializer_list<const char *> values)
{
    return std::any_of(values.begin(), values.end(),
        [&text](const char *value) { return text == QLatin1String(value); });
}

// The family the requirement id or the member key names, "" when neither names one.
QString familyByKeys(const QString &memberKey, const QString &requirementId)
{
    // The prefixes below are lowercase and compared case-sensitively, so "10-K:" matches just
    // because of this step.
    const QString r = requirementId.trimmed().toLower();
    const QString m = memberKey.trimmed().toLower();
    // The first matching branch wins and most branches test both keys, so branch order matters
    // more than which key matched. Requirement "ratios.pe" with member "prices:daily" gives Market
    // prices, because prices are tested before ratios.
    if (r.startsWith(u"statements.")
        || startsWithAnyOf(
            m, {"income:", "balance:", "cashflow:", "quarter:", "annual:", "quarter|", "annual|"})
        || r == u"supplemental.debt" || m.startsWith(u"debt:"))
        return QStringLiteral("Financial statements");
    if (r.startsWith(u"filings.") || startsWithAnyOf(m, {"10-k:", "10-q:", "8-k:"}))
        return QStringLiteral("SEC filings");
    if (r.startsWith(u"transcripts.") || m.startsWith(u"earnings_call:"))
        return QStringLiteral("Earnings calls");
    if (startsWithAnyOf(r, {"prices.", "technicals."})
        || startsWithAnyOf(m, {"prices:", "technicals:"}))
        return QStringLiteral("Market prices");
    if (r.startsWith(u"ratios.") || r == u"supplemental.ratios" || r.startsWith(u"orvexquality.")
        || m.startsWith(u"ratios:"))
        return QStringLiteral("Valuation & ratios");
    if (startsWithAnyOf(r, {"insiders.", "ownership."})
        || startsWithAnyOf(m, {"insiders:", "ownership:"}))
        return QStringLiteral("Insider & ownership");
    if (startsWithAnyOf(r, {"profile.", "classification."})
        || startsWithAnyOf(m, {"profile:", "classification:"}))
        return QStringLiteral("Company profile");
    if (r == u"supplemental.segments" || m.startsWith(u"segments:"))
        return QStringLiteral("Segment disclosures");
    // Has to stay last because the ":/" search is broad. "income:/revenue" contains it too, but
    // has already matched Financial statements by its prefix.
    if (m.startsWith(u'/') || m.contains(u":/")
        || reasonIsAnyOf(r,
            {"citation", "citations", "number", "numeric", "numbers", "calculation", "meaning",
                "claim_support", "exposure", "published_claim"}))
        return QStringLiteral("Published claims");
    return {};
}

// Position of a family in display order; unknown families after the ten known ones.
qsizetype knownFamilyIndex(const QString &family)
{
    const auto found
        = std::find_if(kOrvexResearchSourceFamilies.begin(), kOrvexResearchSourceFamilies.end(),
            [&family](std::string_view known) { return family == catalogueText(known); });
    // The sort below tells listed from unlisted families by the sign of this result.
    return found == kOrvexResearchSourceFamilies.end()
        ? -1
        : qsizetype(found - kOrvexResearchSourceFamilies.begin());
}

} // namespace

OrvexResearchEvidenceReason OrvexResearchEvidenceReason::fromJson(const json::Object &object)
{
    OrvexResearchEvidenceReason reason;
    reason.code = reasonField(object, "code");
    reason.requirementId = reasonField(object, "requirement_id");
    reason.memberKey = reasonField(object, "member_key");
    reason.severity = reasonField(object, "severity");
    reason.declaredTitle = reasonField(object, "title");
    reason.declaredExplanation = reasonField(object, "explanation");
    reason.sourceFamily = reasonField(object, "source_family");
    reason.declaredSourceLabel = reasonField(object, "source_label");
    reason.declaredImpact = reasonField(object, "impact");
    return reason;
}

// The other fields stay empty, so text, impact and family all come from the catalogue or, for an
// unknown code, from the fallbacks.
OrvexResearchEvidenceReason OrvexResearchEvidenceReason::withCode(const QString &code)
{
    OrvexResearchEvidenceReason reason;
    reason.code = code.trimmed();
    return reason;
}

QString OrvexResearchEvidenceReason::title() const
{
    if (!declaredTitle.isEmpty())
        return declaredTitle;
    if (const auto *entry = orvexResearchCatalogueEntry(code))
        return catalogueText(entry->title);
    // isRecognised() looks for this opening text, so the two have to change together. An empty
    // code gives "Unrecognised check (unknown)".
    return QStringLiteral("Unrecognised check (%1)")
        .arg(code.isEmpty() ? QStringLiteral("unknown") : code);
}

QString OrvexResearchEvidenceReason::explanation() const
{
    if (!declaredExplanation.isEmpty())
        return declaredExplanation;
    if (const auto *entry = orvexResearchCatalogueEntry(code))
        return catalogueText(entry->explanation);
    return QStringLiteral("This verification check returned a code that this version of the app "
                          "does not recognise; open Inspect to view the raw check details.");
}

QString OrvexResearchEvidenceReason::impact() const
{
    // Case matters here: "Blocking" with a capital is not accepted, and the decision passes on to
    // the severity.
    if (declaredImpact == kBlocking || declaredImpact == kQualifying)
        return declaredImpact;
    // Severity outranks the catalogue, so no_bars with severity "warning" qualifies although its
    // row blocks. A word in neither list, such as "minor", falls through to the catalogue.
    const QString level = severity.trimmed().toLower();
    if (reasonIsAnyOf(level, {"blocking", "fatal", "error"}))
        return kBlocking;
    if (reasonIsAnyOf(level, {"qualifying", "warning", "degraded", "info"}))
        return kQualifying;
    if (const auto *entry = orvexResearchCatalogueEntry(code))
        return entry->impact == OrvexResearchCheckImpact::blocking ? kBlocking : kQualifying;
    // A check this version does not know blocks rather than passing silently.
    return kBlocking;
}

QString OrvexResearchEvidenceReason::impactLabel() const
{
    return isBlocking() ? QStringLiteral("Blocking") : QStringLiteral("Qualifying");
}

bool OrvexResearchEvidenceReason::isBlocking() const
{
    return impact() == kBlocking;
}

bool OrvexResearchEvidenceReason::isRecognised() const
{
    if (orvexResearchCatalogueEntry(code))
        return true;
    // A fallback title from title() that was saved and read back as a declared title must not make
    // an unknown code count as recognised.
    return !declaredTitle.isEmpty() && !declaredTitle.startsWith(u"Unrecognised check (");
}

QString OrvexResearchEvidenceReason::sourceLabel() const
{
    return declaredSourceLabel.isEmpty() ? formatOrvexResearchSourceLabel(requirementId, memberKey)
                                         : declaredSourceLabel;
}

QString OrvexResearchEvidenceReason::family() const
{
    // Used as written, so a spelling that differs from the known families forms a group of its
    // own, sorted among the unlisted ones.
    if (!sourceFamily.isEmpty())
        return sourceFamily;
    return orvexResearchSourceFamilyFor(code, memberKey, requirementId);
}

bool OrvexResearchReasonGroup::hasBlocking() const
{
    return std::any_of(reasons.begin(), reasons.end(),
        [](const OrvexResearchEvidenceReason &reason) { return reason.isBlocking(); });
}

QString orvexResearchSourceFamilyFor(
    const QString &code, const QString &memberKey, const QString &requirementId)
{
    // Keys go first because they name the evidence concerned. currency_unknown under requirement
    // "ratios.pe" goes to Valuation & ratios, although its row says Financial statements.
    if (QString byKeys = familyByKeys(memberKey, requirementId); !byKeys.isEmpty())
        return byKeys;
    if (const auto *entry = orvexResearchCatalogueEntry(code.trimmed());
        entry && !entry->family.empty())
        return catalogueText(entry->family);
    return kCoverageFamily;
}

// Each reason is copied into exactly one group, duplicates included, and an empty input gives an
// empty list.
QList<OrvexResearchReasonGroup> groupOrvexResearchReasons(
    const QList<OrvexResearchEvidenceReason> &reasons)
{
    // Two passes put blocking reasons first and keep the input order within each impact. The loop
    // below appends in this order, so every group inherits it.
    QList<OrvexResearchEvidenceReason> ordered;
    std::copy_if(reasons.begin(), reasons.end(), std::back_inserter(ordered),
        [](const OrvexResearchEvidenceReason &reason) { return reason.isBlocking(); });
    std::copy_if(reasons.begin(), reasons.end(), std::back_inserter(ordered),
        [](const OrvexResearchEvidenceReason &reason) { return !reason.isBlocking(); });

    QList<OrvexResearchReasonGroup> groups;
    for (const OrvexResearchEvidenceReason &reason : ordered) {
        const QString family = reason.family();
        const auto group = std::find_if(groups.begin(), groups.end(),
            [&family](const OrvexResearchReasonGroup &g) { return g.family == family; });
        if (group == groups.end())
            groups.append({family, {reason}});
        else
            group->reasons.append(reason);
    }

    const auto familyBefore
        = [](const OrvexResearchReasonGroup &a, const OrvexResearchReasonGroup &b) {
              const qsizetype ai = knownFamilyIndex(a.family);
              const qsizetype bi = knownFamilyIndex(b.family);
              // A listed family precedes an unlisted one, and two listed ones compare by index.
              // Comparing the indexes alone would put unlisted families first, since theirs is -1.
              if (ai >= 0 || bi >= 0)
                  return bi < 0 || (ai >= 0 && ai < bi);
              return a.family < b.family;
          };
    std::stable_sort(groups.begin(), groups.end(),
        [&familyBefore](const OrvexResearchReasonGroup &a, const OrvexResearchReasonGroup &b) {
            // A blocking reason outranks display order: a family with one comes before a family
            // with none, whatever their positions in the list.
            if (a.hasBlocking() != b.hasBlocking())
                return a.hasBlocking();
            return familyBefore(a, b);
        });
    return groups;
}

QList<OrvexResearchEvidenceReason> sortOrvexResearchReasons(
    const QList<OrvexResearchEvidenceReason> &reasons)
{
    QList<OrvexResearchEvidenceReason> sorted;
    // Families stay whole, so a qualifying reason can precede another family's blocking one.
    // Groups holding blocking A with qualifying B, then blocking C, give A, B, C.
    for (const OrvexResearchReasonGroup &group : groupOrvexResearchReasons(reasons))
        sorted.append(group.reasons);
    return sorted;
}

} // namespace orvex
