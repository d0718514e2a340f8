#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/evidence/orvex_research_check_reason.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The client's model of a report's evidence assessment. The grade is the server's: the client
// never computes one, it only accepts the server's grade when the summary passes every integrity
// check and otherwise shows "Legacy / unverified".
namespace orvex {

enum class OrvexResearchEvidenceGrade { verified, qualified, insufficient, unverified };

// "verified", "qualified", "insufficient", "unverified".
ORVEX_APP_EXPORT QString orvexResearchEvidenceGradeWire(OrvexResearchEvidenceGrade grade);
// "Verified evidence" ... "Legacy / unverified".
ORVEX_APP_EXPORT QString orvexResearchEvidenceGradeLabel(OrvexResearchEvidenceGrade grade);
// The grade whose wire word equals `value` exactly (a JSON string only); otherwise unverified.
ORVEX_APP_EXPORT OrvexResearchEvidenceGrade orvexResearchEvidenceGradeFromWire(
    const json::Value *value);

// Expected, observed and verified items: 0 <= verified <= observed <= expected.
struct ORVEX_APP_EXPORT OrvexResearchEvidenceCounts {
    qint64 expected = 0;
    qint64 observed = 0;
    qint64 verified = 0;

    // Nothing unless all three are JSON integers in that order; `allowZeroExpected` lets a
    // dimension have nothing expected.
    static std::optional<OrvexResearchEvidenceCounts> parse(
        const json::Value *value, bool allowZeroExpected = false);
    bool operator==(const OrvexResearchEvidenceCounts &) const = default;
};

struct OrvexResearchEvidenceDimension {
    const char *key;
    const char *label;
};
// The five quality dimensions, in the order they are read and shown.
inline constexpr std::array<OrvexResearchEvidenceDimension, 5> kOrvexResearchEvidenceDimensions {{
    {"completeness", "Completeness"},
    {"freshness", "Freshness at cutoff"},
    {"provenance", "Provenance"},
    {"consistency", "Consistency"},
    {"claim_support", "Claim support"},
}};

struct ORVEX_APP_EXPORT OrvexResearchEvidenceDimensionCounts {
    QString key;
    OrvexResearchEvidenceCounts counts;
    bool operator==(const OrvexResearchEvidenceDimensionCounts &) const = default;
};

// Whether `text` is exactly 64 lowercase hexadecimal digits, the form of an assessment hash.
ORVEX_APP_EXPORT bool isOrvexResearchAssessmentHash(QStringView text);

// A final dossier's "effective_cutoff" turned into text and read as a UTC instant; nothing when
// it is missing or unreadable.
ORVEX_APP_EXPORT std::optional<QDateTime> orvexResearchEffectiveCutoff(const json::Object &dossier);

class ORVEX_APP_EXPORT OrvexResearchEvidenceQuality {
public:
    // Any JSON value; anything but an object gives an empty, invalid quality. Never fails.
    static OrvexResearchEvidenceQuality fromJson(const json::Value *value);
    static OrvexResearchEvidenceQuality fromJson(const json::Object &summary);
    // The assessment a final dossier carries, shown only when its cutoff is the dossier's
    // "effective_cutoff"; a valid assessment of another cutoff gives an empty quality.
    static OrvexResearchEvidenceQuality fromDossier(const json::Object *payload);

    OrvexResearchEvidenceGrade grade() const { return m_grade; }
    bool isValid() const { return m_valid; }
    const json::Object &raw() const { return m_raw; }
    // Only when valid.
    const std::optional<OrvexResearchEvidenceCounts> &counts() const { return m_counts; }
    // The dimensions that parsed, in table order; kept when invalid.
    const QList<OrvexResearchEvidenceDimensionCounts> &dimensions() const { return m_dimensions; }
    // In display order; kept when invalid.
    const QList<OrvexResearchEvidenceReason> &reasons() const { return m_reasons; }
    // Only when valid.
    const std::optional<QDateTime> &cutoff() const { return m_cutoff; }

    QString assessmentHash() const;
    QString version() const;
    // "<policy_id> / <policy_version>", either side "" when it is not text.
    QString policy() const;
    // A text member of the summary, "" when it is not text.
    QString summaryText(std::string_view key) const;

private:
    OrvexResearchEvidenceGrade m_grade = OrvexResearchEvidenceGrade::unverified;
    bool m_valid = false;
    json::Object m_raw;
    std::optional<OrvexResearchEvidenceCounts> m_counts;
    QList<OrvexResearchEvidenceDimensionCounts> m_dimensions;
    QList<OrvexResearchEvidenceReason> m_reasons;
    std::optional<QDateTime> m_cutoff;
};

// The grade of a shared report's "evidence_quality" summary, accepted only when it matches the
// shared report's evidence cutoff.
ORVEX_APP_EXPORT OrvexResearchEvidenceGrade orvexResearchSharedGrade(
    const json::Object &summary, const std::optional<QDateTime> &cutoff);
// The reasons of a shared summary in display order: its reason objects, else one reason per
// non-blank entry of "reason_codes".
ORVEX_APP_EXPORT QList<OrvexResearchEvidenceReason> orvexResearchSharedReasons(
    const json::Object &summary);

} // namespace orvex
