#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// An evidence reference of a report: the evidence id and, after the first "#", a JSON pointer
// into that evidence item.
struct OrvexResearchEvidenceReference {
    QString evidenceId;
    std::optional<QString> pointer;

    bool operator==(const OrvexResearchEvidenceReference &) const = default;
};

// Every view that opens evidence from a reference splits it here, so a reference opens the same
// item wherever it is tapped: "abc#/items/0" is abc at /items/0, "abc" is abc without a pointer.
ORVEX_APP_EXPORT OrvexResearchEvidenceReference splitOrvexResearchEvidenceReference(
    const QString &reference);

} // namespace orvex
