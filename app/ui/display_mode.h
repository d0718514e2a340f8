#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// The user's choice of colours; the stored text of a mode is its name ("auto", "light", "dark").
enum class DisplayMode { automatic, light, dark };

ORVEX_APP_EXPORT QString displayModeName(DisplayMode mode);
ORVEX_APP_EXPORT QString displayModeLabel(DisplayMode mode);
ORVEX_APP_EXPORT QString displayModeDescription(DisplayMode mode);
// The mode of that name; auto for anything else, also for no name.
ORVEX_APP_EXPORT DisplayMode parseDisplayMode(const std::optional<QString> &name);

} // namespace orvex
