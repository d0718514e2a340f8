/*
 * Converts update channels and error kinds between their enumerations and the names used outside,
 * and gives candidates a printable form and a hash.
 */
#include "app/update/update_types.h"

#include <QHash>

namespace orvex {

QString updateChannelName(UpdateChannel channel)
{
    return channel == UpdateChannel::beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

// Case matters: " beta " is accepted after trimming, "Beta" is not.
std::optional<UpdateChannel> tryParseUpdateChannel(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString name = text->trimmed();
    if (name == QLatin1String("stable"))
        return UpdateChannel::stable;
    if (name == QLatin1String("beta"))
        return UpdateChannel::beta;
    return std::nullopt;
}

UpdateErrorKind parseUpdateErrorKind(const std::optional<QString> &text)
{
    // An empty optional equals none of these names, so a missing kind ends up as unknown.
    if (text == QLatin1String("network"))
        return UpdateErrorKind::network;
    if (text == QLatin1String("verification"))
        return UpdateErrorKind::verification;
    if (text == QLatin1String("installation"))
        return UpdateErrorKind::installation;
    return UpdateErrorKind::unknown;
}

QString UpdateCandidate::toString() const
{
    return QStringLiteral("UpdateCandidate(%1, %2)").arg(version).arg(build);
}

// Hashes the same five fields that the defaulted equality compares, so equal candidates get equal
// hashes; a new field belongs here too.
size_t qHash(const UpdateCandidate &candidate, size_t seed)
{
    return qHashMulti(seed, candidate.version, candidate.build, candidate.notes, candidate.required,
        int(candidate.channel));
}

} // namespace orvex
