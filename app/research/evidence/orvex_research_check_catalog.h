#pragma once

#include "app/app_export.h"

#include <QStringView>

#include <array>
#include <span>
#include <string_view>

// The verification checks this version of the app knows: what each means to a reader, which
// source family it belongs to and whether it blocks a Verified grade.
namespace orvex {

enum class OrvexResearchCheckImpact { blocking, qualifying };

struct OrvexResearchReasonCatalogueEntry {
    std::string_view code;
    std::string_view title;
    std::string_view explanation;
    std::string_view family;
    OrvexResearchCheckImpact impact;
};

// The ten source families in display order.
inline constexpr std::array<std::string_view, 10> kOrvexResearchSourceFamilies {
    "Financial statements", "SEC filings", "Earnings calls", "Market prices", "Valuation & ratios",
    "Segment disclosures", "Company profile", "Insider & ownership", "Published claims",
    "Evidence coverage"};

// Every known check, sorted by code.
ORVEX_APP_EXPORT std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchReasonCatalogue();
// The entry of `code` (exact, lower snake case), or nullptr.
ORVEX_APP_EXPORT const OrvexResearchReasonCatalogueEntry *orvexResearchCatalogueEntry(
    QStringView code);

// The checks of one family, as each family's table lists them.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchFinancialStatementChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchSecFilingChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchEarningsCallChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchMarketPriceChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchValuationChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchSegmentChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchCompanyProfileChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchOwnershipChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchPublishedClaimChecks();
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchCoverageChecks();

} // namespace orvex
