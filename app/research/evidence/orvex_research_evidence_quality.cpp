/*
 * Turns an evidence summary in JSON into a grade, counts, dimensions and reasons, and lets the
 * sent grade through only when the rest of the summary holds up. Final dossiers go through
 * fromDossier(), which parses with fromJson() and then compares cutoffs; shared reports go through
 * orvexResearchSharedGrade(), which tests a shorter list of members. Both paths lean on the same
 * small readers, which turn missing or wrongly typed members into empty results instead of
 * failing. A failed test therefore ends as the unverified grade, not as an error the caller must
 * handle.
 */
#include "app/research/evidence/orvex_research_evidence_quality.h"

#include "app/research/orvex_research_json.h"

#include <algorithm>

namespace orvex {

namespace {

using research::at;

// Indexed by the value of OrvexResearchEvidenceGrade, and the index is cast back to the enum when
// reading. The order here, in kGradeLabels and in the enum must stay the same, or grades change
// their meaning.
constexpr std::array<const char *, 4> kGradeWires {
    "verified", "qualified", "insufficient", "unverified"};
constexpr std::array<const char *, 4> kGradeLabels {
    "Verified evidence", "Qualified evidence", "Insufficient evidence", "Legacy / unverified"};

// Compared for exact equality, so a summary with any other version text ends up unverified.
constexpr std::string_view kGradeVersion = "evidence-grade-v1";
constexpr std::string_view kManifestVersion = "closed-evidence-manifest-v1";
// Members that must hold a digest, with or without the "sha256:" prefix. The summary's own "hash"
// is not listed because it is accepted only without the prefix.
constexpr std::array<std::string_view, 6> kPrefixableHashes {"policy_hash", "checker_hash",
    "inventory_hash", "source_manifest_hash", "evidence_hash", "qualification_hash"};
constexpr std::array<std::string_view, 4> kNamedTexts {
    "symbol", "policy_id", "policy_version", "checker_version"};

// Uppercase digits fail, so one digest has just one accepted spelling.
bool isLowerHexDigest(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The view points into the string held by `object`, so it must not outlive or survive a change of
// that object. A missing member, a wrong type and an empty string look the same here, which lets
// callers reject all three with one test for empty.
std::string_view summaryString(const json::Object &object, std::string_view key)
{
    const json::Value *value = at(object, key);
    return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
}

bool isPrefixableHash(std::string_view text)
{
    constexpr std::string_view prefix = "sha256:";
    // The prefix is removed once at most: "sha256:" and 64 digits pass, while a doubled prefix
    // leaves 71 characters and fails the length test.
    if (text.starts_with(prefix))
        text.remove_prefix(prefix.size());
    return isLowerHexDigest(text);
}

bool hasGradeVersions(const json::Object &summary)
{
    return summaryString(summary, "version") == kGradeVersion
        && summaryString(summary, "source_manifest_version") == kManifestVersion;
}

std::optional<QDateTime> summaryCutoff(const json::Object &summary)
{
    return research::asNullableUtcTime(at(summary, "cutoff"));
}

// Elements that are not objects are skipped, so one bad entry does not cost the others.
QList<OrvexResearchEvidenceReason> orderedReasons(const json::Array &elements)
{
    QList<OrvexResearchEvidenceReason> reasons;
    for (const json::Value &element : elements) {
        if (element.is_object())
            reasons.append(OrvexResearchEvidenceReason::fromJson(element.get_object()));
    }
    return sortOrvexResearchReasons(reasons);
}

} // namespace

// Goes through textForm() first, unlike summaryCutoff(), which reads the member as it was sent.
std::optional<QDateTime> orvexResearchEffectiveCutoff(const json::Object &dossier)
{
    return research::asNullableUtcTime(research::textForm(at(dossier, "effective_cutoff")));
}

QString orvexResearchEvidenceGradeWire(OrvexResearchEvidenceGrade grade)
{
    return QString::fromLatin1(kGradeWires[std::size_t(grade)]);
}

QString orvexResearchEvidenceGradeLabel(OrvexResearchEvidenceGrade grade)
{
    return QString::fromLatin1(kGradeLabels[std::size_t(grade)]);
}

// An unknown word and a sent "unverified" give the same result, so callers cannot tell them apart;
// fromJson() treats both as invalid.
OrvexResearchEvidenceGrade orvexResearchEvidenceGradeFromWire(const json::Value *value)
{
    if (!value || !value->is_string())
        return OrvexResearchEvidenceGrade::unverified;
    const std::string_view text = value->get_string();
    for (std::size_t i = 0; i < kGradeWires.size(); ++i) {
        if (text == kGradeWires[i])
            return OrvexResearchEvidenceGrade(i);
    }
    return OrvexResearchEvidenceGrade::unverified;
}

std::optional<OrvexResearchEvidenceCounts> OrvexResearchEvidenceCounts::parse(
    const json::Value *value, bool allowZeroExpected)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const json::Object &object = value->get_object();
    // Only integer kinds count: 3 is read, 3.0 is a double and is refused. The bound on unsigned
    // values keeps the conversion to qint64 from turning a huge number negative.
    const auto integer = [&object](std::string_view key) -> std::optional<qint64> {
        const json::Value *field = at(object, key);
        if (field && field->is_int64())
            return field->get_int64();
        if (field && field->is_uint64() && field->get_uint64() <= quint64(INT64_MAX))
            return qint64(field->get_uint64());
        return std::nullopt;
    };
    const auto expected = integer("expected");
    const auto observed = integer("observed");
    const auto verified = integer("verified");
    if (!expected || !observed || !verified)
        return std::nullopt;
    // Expected 5, observed 4, verified 3 passes; verified 5 with observed 4 does not. All zeros
    // pass only with `allowZeroExpected`, since the lower bound for expected is otherwise 1.
    if (*expected < (allowZeroExpected ? 0 : 1) || *observed < 0 || *verified < 0
        || *observed > *expected || *verified > *observed)
        return std::nullopt;
    return OrvexResearchEvidenceCounts {*expected, *observed, *verified};
}

bool isOrvexResearchAssessmentHash(QStringView text)
{
    // Characters beyond Latin-1 become '?', which is no hex digit.
    return text.size() == 64 && isLowerHexDigest(text.toLatin1().toStdString());
}

OrvexResearchEvidenceQuality OrvexResearchEvidenceQuality::fromJson(const json::Value *value)
{
    // Static, so that the reference chosen below stays valid for the call without building an
    // object each time.
    static const json::Object empty;
    return fromJson(value && value->is_object() ? value->get_object() : empty);
}

// Fills the result in two stages. The raw summary, the readable dimensions and the reasons are
// stored at once and stay even if validation fails; grade, counts and cutoff are held in locals
// and stored together only when every test passes. That keeps a caller from seeing a grade or
// counts of a summary that was refused.
OrvexResearchEvidenceQuality OrvexResearchEvidenceQuality::fromJson(const json::Object &summary)
{
    OrvexResearchEvidenceQuality quality;
    quality.m_raw = summary;
    const OrvexResearchEvidenceGrade wireGrade
        = orvexResearchEvidenceGradeFromWire(at(summary, "grade"));
    const auto counts = OrvexResearchEvidenceCounts::parse(at(summary, "counts"));
    const auto cutoff = summaryCutoff(summary);
    if (const json::Value *dimensions = at(summary, "dimensions");
        dimensions && dimensions->is_object()) {
        for (const auto &dimension : kOrvexResearchEvidenceDimensions) {
            // Zero expected is allowed for a single dimension, though not for the overall counts
            // above. A dimension that does not parse is left out, which makes the size test below
            // fail: four of five is invalid.
            if (const auto parsed = OrvexResearchEvidenceCounts::parse(
                    at(dimensions->get_object(), dimension.key), true))
                quality.m_dimensions.append({QString::fromLatin1(dimension.key), *parsed});
        }
    }
    quality.m_reasons = orderedReasons(research::asList(at(summary, "reasons")));

    // The order matters for the cutoff: its presence is tested before it is dereferenced. It must
    // also lie after the start of 1970 UTC, so an instant of zero is refused.
    const bool valid = wireGrade != OrvexResearchEvidenceGrade::unverified
        && hasGradeVersions(summary) && counts && cutoff && cutoff->toMSecsSinceEpoch() > 0
        && quality.m_dimensions.size() == qsizetype(kOrvexResearchEvidenceDimensions.size())
        && std::all_of(kNamedTexts.begin(), kNamedTexts.end(),
            [&summary](std::string_view key) { return !summaryString(summary, key).empty(); })
        && isLowerHexDigest(summaryString(summary, "hash"))
        && std::all_of(
            kPrefixableHashes.begin(), kPrefixableHashes.end(), [&summary](std::string_view key) {
                return isPrefixableHash(summaryString(summary, key));
            });
    if (valid) {
        quality.m_valid = true;
        quality.m_grade = wireGrade;
        quality.m_counts = counts;
        quality.m_cutoff = cutoff;
    }
    return quality;
}

OrvexResearchEvidenceQuality OrvexResearchEvidenceQuality::fromDossier(const json::Object *payload)
{
    OrvexResearchEvidenceQuality quality
        = fromJson(payload ? at(*payload, "evidence_assessment") : nullptr);
    // An invalid quality is returned as it is, with its reasons and dimensions, and a null payload
    // ends here too. A valid one needs equal cutoffs; if the dossier has no readable cutoff the
    // comparison fails and the result is emptied.
    if (!quality.isValid()
        || (payload && quality.cutoff() == orvexResearchEffectiveCutoff(*payload)))
        return quality;
    return fromJson(nullptr);
}

// Reads the stored raw summary, so it can return text even when isValid() is false. The hash,
// version and policy getters share this behaviour.
QString OrvexResearchEvidenceQuality::summaryText(std::string_view key) const
{
    return json::toQString(summaryString(m_raw, key));
}

QString OrvexResearchEvidenceQuality::assessmentHash() const
{
    return summaryText("hash");
}

QString OrvexResearchEvidenceQuality::version() const
{
    return summaryText("version");
}

QString OrvexResearchEvidenceQuality::policy() const
{
    return summaryText("policy_id") + QStringLiteral(" / ") + summaryText("policy_version");
}

// Validates less than fromJson(): the digest is named "assessment_hash", and dimensions, reasons
// and the other hashes are not looked at. A missing cutoff on either side gives unverified,
// because there is nothing to match.
OrvexResearchEvidenceGrade orvexResearchSharedGrade(
    const json::Object &summary, const std::optional<QDateTime> &cutoff)
{
    const auto ownCutoff = summaryCutoff(summary);
    const bool accepted = hasGradeVersions(summary)
        && isLowerHexDigest(summaryString(summary, "assessment_hash"))
        && OrvexResearchEvidenceCounts::parse(at(summary, "counts")) && ownCutoff && cutoff
        && *ownCutoff == cutoff->toUTC() && !summaryString(summary, "policy_version").empty()
        && !summaryString(summary, "checker_version").empty();
    return accepted ? orvexResearchEvidenceGradeFromWire(at(summary, "grade"))
                    : OrvexResearchEvidenceGrade::unverified;
}

QList<OrvexResearchEvidenceReason> orvexResearchSharedReasons(const json::Object &summary)
{
    // The codes are a fallback for an absent or empty list only. A list with entries is used even
    // if none of them is an object, and the result is then empty.
    if (const json::Array &reasons = research::asList(at(summary, "reasons")); !reasons.empty())
        return orderedReasons(reasons);
    QList<OrvexResearchEvidenceReason> fromCodes;
    for (const json::Value &code : research::asList(at(summary, "reason_codes"))) {
        if (const auto text = json::nonEmptyText(&code))
            fromCodes.append(OrvexResearchEvidenceReason::withCode(*text));
    }
    return sortOrvexResearchReasons(fromCodes);
}

} // namespace orvex
