#pragma once

#include "host/updates/updater.h"

#include <QByteArray>
#include <QSet>

#include <optional>
#include <vector>

namespace orvex::host {

// The update feed: an RSS document whose items describe builds in the
// "urn:orvextolvin:appcast" namespace:
//   <item>
//     <title>…</title> <description>release notes</description>
//     <ot:version>4470</ot:version> <ot:shortVersionString>1.4.0</ot:shortVersionString>
//     <ot:channel>beta</ot:channel> (absent: the default channel)
//     <ot:criticalUpdate/> (present: the update is required)
//     <enclosure url="…" length="…" ot:edSignature="base64"/>
//   </item>
// Relative enclosure addresses are read against the feed's address.
namespace appcast {

inline const QString kNamespace = QStringLiteral("urn:orvextolvin:appcast");

// The items of the feed, or none when it is not such a document. Items without a version or an
// enclosure address are left out.
std::optional<std::vector<AppcastItem>> parse(const QByteArray &document, const QUrl &feedUrl);

// The newest item on an allowed channel (or the default one), when it is newer than
// `currentBuild` and is not `skippedVersion`.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem> &items,
    const QString &currentBuild, const QSet<QString> &allowedChannels,
    const QString &skippedVersion);

// Orders version texts by their numeric parts ("1.10" after "1.9", "4470" after "999"); a part
// that is not a number compares as text. Negative, zero or positive like a three-way compare.
int compareVersions(const QString &a, const QString &b);

} // namespace appcast
} // namespace orvex::host
