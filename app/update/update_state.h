#pragma once

#include "app/app_export.h"
#include "app/update/update_types.h"

#include <optional>
#include <variant>

namespace orvex {

struct UpdateIdle {
    bool operator==(const UpdateIdle &) const = default;
};
struct UpdateChecking {
    bool operator==(const UpdateChecking &) const = default;
};
struct UpdateUpToDate {
    bool operator==(const UpdateUpToDate &) const = default;
};
struct UpdateAvailable {
    UpdateCandidate candidate;
    bool operator==(const UpdateAvailable &) const = default;
};
struct UpdateDownloading {
    UpdateCandidate candidate;
    // 0.0 … 1.0; none while the size is not known.
    std::optional<double> fraction;
    bool operator==(const UpdateDownloading &) const = default;
};
struct UpdateReadyToInstall {
    UpdateCandidate candidate;
    bool operator==(const UpdateReadyToInstall &) const = default;
};
struct UpdateInstalling {
    bool operator==(const UpdateInstalling &) const = default;
};
struct UpdateError {
    UpdateErrorKind kind = UpdateErrorKind::unknown;
    bool operator==(const UpdateError &) const = default;
};

using UpdateState = std::variant<UpdateIdle, UpdateChecking, UpdateUpToDate, UpdateAvailable,
    UpdateDownloading, UpdateReadyToInstall, UpdateInstalling, UpdateError>;

// No check starts while one of these holds.
ORVEX_APP_EXPORT bool isBusy(const UpdateState &state);
// The build an offer, a download or a staged update is about.
ORVEX_APP_EXPORT std::optional<UpdateCandidate> candidateOf(const UpdateState &state);

} // namespace orvex
