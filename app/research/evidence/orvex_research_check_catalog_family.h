/*
 * Lets a family table state its family name once and pick each row's impact by the method it
 * calls, with rows still built at compile time.
 */
#pragma once

#include "app/research/evidence/orvex_research_check_catalog.h"

// What the catalogue's family tables are written with.
namespace orvex {

struct CheckFamily {
    std::string_view name;

    // The braces fill the entry by position, with the family name fourth; reordering the entry's
    // text fields would still compile but would mix up the texts.
    constexpr OrvexResearchReasonCatalogueEntry blocking(
        std::string_view code, std::string_view title, std::string_view explanation) const
    {
        return {code, title, explanation, name, OrvexResearchCheckImpact::blocking};
    }
    constexpr OrvexResearchReasonCatalogueEntry qualifying(
        std::string_view code, std::string_view title, std::string_view explanation) const
    {
        return {code, title, explanation, name, OrvexResearchCheckImpact::qualifying};
    }
};

} // namespace orvex
