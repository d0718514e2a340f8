#pragma once

#include "app/app_export.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

// The save panel for a run's trades: proposes the name, writes the CSV as the server sent it to
// the chosen file, and gives its path; none when the user cancels.
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> saveStrategyLabTradesCsv(
    QString fileName, QString csv);

} // namespace orvex
