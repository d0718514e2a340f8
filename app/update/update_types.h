#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

enum class UpdateChannel { stable, beta };

// The channel's name as it goes to the host and into the preferences file.
ORVEX_APP_EXPORT QString updateChannelName(UpdateChannel channel);
// The channel named by the text, trimmed; nothing for any other text.
ORVEX_APP_EXPORT std::optional<UpdateChannel> tryParseUpdateChannel(
    const std::optional<QString> &text);

enum class UpdateErrorKind { network, verification, installation, unknown };

// The kind named exactly by the text; `unknown` for anything else.
ORVEX_APP_EXPORT UpdateErrorKind parseUpdateErrorKind(const std::optional<QString> &text);

// One build offered by the host.
struct ORVEX_APP_EXPORT UpdateCandidate {
    QString version;
    qint64 build = 0;
    QString notes;
    bool required = false;
    UpdateChannel channel = UpdateChannel::stable;

    bool operator==(const UpdateCandidate &) const = default;
    // "UpdateCandidate(<version>, <build>)".
    QString toString() const;
};

ORVEX_APP_EXPORT size_t qHash(const UpdateCandidate &candidate, size_t seed = 0);

} // namespace orvex
