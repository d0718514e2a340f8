#pragma once

#include "app/app_export.h"

#include <QString>

namespace orvex {

// The constant record of this build, sent to the backend and shown on the settings page.
struct ORVEX_APP_EXPORT BuildInfo {
    QString version;
    QString build;
    QString commit;
    QString builtAt;
    QString channel;

    // "0.1.1+4466": what every request names as its client version.
    QString clientVersion() const;
    // "OrvexTolvin 0.1.1 (4466)".
    QString display() const;

    static const BuildInfo &current();
};

} // namespace orvex
