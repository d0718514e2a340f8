#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

namespace orvex::sample {

// Ways a sample assessment can break one integrity rule, so the client downgrades it.
enum class SampleEvidenceAssessmentFault {
    none,
    uppercaseHash, // "qualification_hash" written in capitals
    prefixedHash, // "hash" carrying the "sha256:" prefix only the other hashes may carry
    zeroCounts, // nothing expected, observed or verified overall
    cutoffOneSecondLater, // the assessment's cutoff one second after the dossier's
};

// The "evidence_assessment" of a final dossier about `symbol` frozen at `cutoff`: graded
// "qualified", with five dimensions, the hashes and versions the client checks, and the reasons
// of sampleEvidenceReasons().
boost::json::object sampleEvidenceAssessment(const QString &symbol, const QDateTime &cutoff,
    SampleEvidenceAssessmentFault fault = SampleEvidenceAssessmentFault::none);

// Six check results: known checks of several source families and two the client does not know
// (one with a severity, one without).
boost::json::array sampleEvidenceReasons();

} // namespace orvex::sample
