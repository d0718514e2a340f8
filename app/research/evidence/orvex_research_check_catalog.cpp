/*
 * Merges the family tables into one list sorted by code and looks codes up in it by binary search.
 * The list is built on the first request and shared by later calls, so spans and entry pointers
 * handed out stay usable until the program exits.
 */
#include "app/research/evidence/orvex_research_check_catalog.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace orvex {

namespace {

std::vector<OrvexResearchReasonCatalogueEntry> sortedCatalogue()
{
    std::vector<OrvexResearchReasonCatalogueEntry> entries;
    for (const auto families :
        {orvexResearchFinancialStatementChecks(), orvexResearchSecFilingChecks(),
            orvexResearchEarningsCallChecks(), orvexResearchMarketPriceChecks(),
            orvexResearchValuationChecks(), orvexResearchSegmentChecks(),
            orvexResearchCompanyProfileChecks(), orvexResearchOwnershipChecks(),
            orvexResearchPublishedClaimChecks(), orvexResearchCoverageChecks()})
        entries.insert(entries.end(), families.begin(), families.end());
    // Sort and lookup both rely on string_view's byte order, in which a prefix comes first:
    // "stale", "stale_amendment", "stale_profile". Codes have to be unique across families, since
    // std::sort gives equal ones no fixed order.
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return a.code < b.code; });
    return entries;
}

} // namespace

std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchReasonCatalogue()
{
    static const std::vector<OrvexResearchReasonCatalogueEntry> catalogue = sortedCatalogue();
    return catalogue;
}

const OrvexResearchReasonCatalogueEntry *orvexResearchCatalogueEntry(QStringView code)
{
    // Codes are lower snake case ASCII; anything longer or wider is no code of ours.
    constexpr qsizetype kLongestCode = 96;
    if (code.isEmpty() || code.size() > kLongestCode)
        return nullptr;
    char ascii[kLongestCode];
    for (qsizetype i = 0; i < code.size(); ++i) {
        // Rejecting wider characters first keeps the narrowing to char below from turning them
        // into a different ASCII code.
        if (code[i].unicode() > 0x7f)
            return nullptr;
        ascii[i] = char(code[i].unicode());
    }
    const std::string_view key(ascii, std::size_t(code.size()));
    const auto catalogue = orvexResearchReasonCatalogue();
    const auto found = std::lower_bound(catalogue.begin(), catalogue.end(), key,
        [](const OrvexResearchReasonCatalogueEntry &entry, std::string_view wanted) {
            return entry.code < wanted;
        });
    // lower_bound stops at the first code not below the key, so an unknown key can land on a
    // neighbour; the equality test turns that into nullptr.
    return found != catalogue.end() && found->code == key ? &*found : nullptr;
}

} // namespace orvex
