/*
 * Maps ducking levels to their names and back through one table indexed by the enum value.
 */
#include "host/audio/live_audio_types.h"

#include <array>

namespace orvex::host {

namespace {
// The order must match DuckingLevel's enumerators, since a name's position becomes its level.
const std::array<QString, 4> kDuckingNames {
    QStringLiteral("default"), QStringLiteral("min"), QStringLiteral("mid"), QStringLiteral("max")};
} // namespace

std::optional<DuckingLevel> duckingLevelFromString(const QString &raw)
{
    for (std::size_t i = 0; i < kDuckingNames.size(); ++i)
        if (kDuckingNames[i] == raw)
            return DuckingLevel(i);
    return std::nullopt;
}

QString duckingLevelName(DuckingLevel level)
{
    return kDuckingNames[std::size_t(level)];
}

} // namespace orvex::host
