#pragma once

#include "app/app_export.h"

#include <QString>

class QWidget;

namespace orvex {

class Clock;
class OrvexApi;

// The page of an operations section (dashboard, model spend, top tickers, audit log, shared
// cache, host metrics) keyed "admin-section-<id>"; none for any other id. `poll` starts the host
// page's quiet refresh.
ORVEX_APP_EXPORT QWidget *buildAdminOpsSection(
    const QString &id, OrvexApi &api, Clock &clock, bool poll);

} // namespace orvex
