#pragma once

#include "app/app_export.h"

#include <QFont>
#include <QString>

namespace orvex {

// Size in logical pixels, weight 100-900, letter spacing in pixels, line height as a factor of
// the size (0: the font's own line spacing), upright unless italic.
struct TextStyle {
    qreal size = 12;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 0;
    bool italic = false;

    bool operator==(const TextStyle &) const = default;
};

// "Helvetica Neue" where installed, else its metric twin Liberation Sans.
ORVEX_APP_EXPORT QString uiFontFamily();
ORVEX_APP_EXPORT QFont textFont(const TextStyle &style);
// Distance between baselines of the style's lines.
ORVEX_APP_EXPORT qreal lineAdvance(const TextStyle &style);

// The theme's text roles.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

ORVEX_APP_EXPORT TextStyle textRoleStyle(TextRole role);

} // namespace orvex
