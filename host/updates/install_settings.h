#pragma once

#include "host/updates/updater.h"

#include <QString>

#include <optional>

namespace orvex::host {

// The settings file installed beside the executable: a JSON object whose text values
// "OTChannel" (the build's channel), "SUFeedURL" (the update feed) and "SUPublicEDKey" (the
// Base64 Ed25519 key that signs updates) configure updates. A missing file, key or a value that
// is not text reads as empty.
struct InstallSettings {
    QString channel;
    QString feedUrl;
    QString publicKey;

    static InstallSettings read(const QString &path);
    // The file's place: beside the running executable.
    static QString defaultPath();

    // The feed when the settings pass every check: the build's channel is "stable" or "beta",
    // the feed is https (or http on this machine's loopback), the key decodes to 32 bytes.
    std::optional<UpdateFeed> updateFeed() const;
};

} // namespace orvex::host
