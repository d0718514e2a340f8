/*
 * Cuts a reference at its first "#"; "abc#" gives a pointer that is present but empty, "abc" gives
 * none.
 */
#include "app/research/report/orvex_research_dossier_reference.h"

namespace orvex {

OrvexResearchEvidenceReference splitOrvexResearchEvidenceReference(const QString &reference)
{
    const qsizetype hash = reference.indexOf(u'#');
    if (hash < 0)
        return {reference, std::nullopt};
    return {reference.left(hash), reference.mid(hash + 1)};
}

} // namespace orvex
