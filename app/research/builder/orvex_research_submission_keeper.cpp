/*
 * Keeps at most one submission per account id: keeping another replaces the earlier one, find
 * returns a copy or nothing, and forgetting an id that has none does nothing.
 */
#include "app/research/builder/orvex_research_submission_keeper.h"

namespace orvex {

std::optional<OrvexResearchKeptSubmission> OrvexResearchSubmissionKeeper::find(
    const QString &accountId) const
{
    const auto found = _kept.constFind(accountId);
    if (found == _kept.constEnd())
        return std::nullopt;
    return *found;
}

void OrvexResearchSubmissionKeeper::keep(
    const QString &accountId, OrvexResearchKeptSubmission submission)
{
    _kept.insert(accountId, std::move(submission));
}

void OrvexResearchSubmissionKeeper::forget(const QString &accountId)
{
    _kept.remove(accountId);
}

} // namespace orvex
