#pragma once

#include "app/update/update_types.h"

#include <QList>

#include <optional>

namespace orvex {

// The user's stored update choices and the builds that failed verification.
class UpdateSettings {
public:
    virtual ~UpdateSettings() = default;

    virtual std::optional<UpdateChannel> channel() const = 0;
    virtual void setChannel(UpdateChannel channel) = 0;
    // On unless stored as off.
    virtual bool autoDownload() const = 0;
    virtual void setAutoDownload(bool on) = 0;
    virtual QList<qint64> failedBuilds() const = 0;
    // Keeps the 20 highest.
    virtual void addFailedBuild(qint64 build) = 0;
};

} // namespace orvex
