#pragma once

#include "app/app_export.h"

#include <QDateTime>

namespace orvex {

// US Eastern time's offset from UTC at `instant`: -4 from 2:00 local on the second Sunday of
// March to 2:00 local on the first Sunday of November, -5 otherwise. The rule is written out so
// that the answer does not depend on the machine's time-zone data.
ORVEX_APP_EXPORT int newYorkOffsetHours(const QDateTime &instant);

} // namespace orvex
