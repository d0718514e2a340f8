/*
 * Answers two questions about an update state by testing which alternative the variant holds.
 */
#include "app/update/update_state.h"

namespace orvex {

bool isBusy(const UpdateState &state)
{
    return std::holds_alternative<UpdateChecking>(state)
        || std::holds_alternative<UpdateDownloading>(state)
        || std::holds_alternative<UpdateReadyToInstall>(state)
        || std::holds_alternative<UpdateInstalling>(state);
}

// Nothing is returned for UpdateInstalling, although it counts as busy, because that state carries
// no candidate.
std::optional<UpdateCandidate> candidateOf(const UpdateState &state)
{
    if (const auto *available = std::get_if<UpdateAvailable>(&state))
        return available->candidate;
    if (const auto *downloading = std::get_if<UpdateDownloading>(&state))
        return downloading->candidate;
    if (const auto *ready = std::get_if<UpdateReadyToInstall>(&state))
        return ready->candidate;
    return std::nullopt;
}

} // namespace orvex
