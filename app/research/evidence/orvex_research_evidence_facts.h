#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

struct OrvexResearchDateFact {
    QString label;
    QString text;
    bool known = false;

    bool operator==(const OrvexResearchDateFact &) const = default;
};

struct OrvexResearchCoverageDescription {
    bool needsAttention = false;
    QString label;
    std::optional<QString> reason; // never blank
};

// "Data as of", "Published", the known-at label and "Retrieved for this run", in that order.
ORVEX_APP_EXPORT QList<OrvexResearchDateFact> describeOrvexResearchEvidenceDates(
    const OrvexResearchEvidenceResult &item);
ORVEX_APP_EXPORT QString orvexResearchKnownAtLabel(const OrvexResearchEvidenceResult &item);
ORVEX_APP_EXPORT QString orvexResearchUnitLine(const OrvexResearchEvidenceResult &item);
ORVEX_APP_EXPORT QString orvexResearchCapabilityLabel(const QString &capability);
// "Using evidence captured on <date>" of the retrieval time.
ORVEX_APP_EXPORT QString orvexResearchFrozenLabel(const OrvexResearchEvidenceResult &item);
// The first safe web address among the snapshot's "url", "link" and "source_url".
ORVEX_APP_EXPORT std::optional<QString> orvexResearchEvidenceSourceUrl(
    const OrvexResearchEvidenceResult &item);
ORVEX_APP_EXPORT OrvexResearchCoverageDescription describeOrvexResearchCoverage(
    const QString &status, const std::optional<QString> &reason);

} // namespace orvex
