#pragma once

#include "app/app_export.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvex {

class StyledText;

// The admin detail views' building blocks.
// A label in a 130 px column (12, muted) beside its value, 6 px above and below.
ORVEX_APP_EXPORT QWidget *adminKvRow(const QString &label, QWidget *value);
// A 13 px value; "—" for nothing.
ORVEX_APP_EXPORT StyledText *adminValueText(const std::optional<QString> &text);
// A 13 px muted note that wraps.
ORVEX_APP_EXPORT StyledText *adminNote(const QString &text, const QString &key = {});
// An outcome line: negative for an error, positive otherwise.
ORVEX_APP_EXPORT StyledText *adminOutcome(const QString &text, bool error, const QString &key);
// A switch keyed `key` showing `on` (disabled unless `enabled`) and its label beside it; a click
// hands the asked-for value to `onToggle` and leaves the switch as it was until the owner
// refreshes.
ORVEX_APP_EXPORT QWidget *adminSwitchRow(const QString &key, bool on, bool enabled,
    StyledText *label, std::function<void(bool)> onToggle);
// A back button with an arrow ("All users", "All client flags").
ORVEX_APP_EXPORT QWidget *adminBackButton(const QString &label, const QString &key);

} // namespace orvex
