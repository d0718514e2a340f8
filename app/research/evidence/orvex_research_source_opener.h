#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvex {

class UiPreferences;

// Opens a source address of a research view in the system's browser: only an address that
// safeChecklistUrl accepts, and only after the user confirmed it over `context`'s window unless
// they chose not to be asked again. Anything else opens nothing. Never throws.
ORVEX_APP_EXPORT QCoro::Task<> openOrvexResearchSourceUrl(
    QWidget *context, UiPreferences &preferences, QString address);

} // namespace orvex
