#pragma once

#include "app/app_export.h"

#include <QFont>
#include <QString>

namespace orvex {

// Icons are glyphs of the Material Icons font. Screens name them by the code points of the
// framework's own icon font; those that the installed font places elsewhere are mapped here.
ORVEX_APP_EXPORT QString materialGlyph(char32_t codePoint);
// Adds the icon font's file to the application's fonts, once per process. Adding a font empties
// every font cache of the process, so a program does it before it lays out any text.
ORVEX_APP_EXPORT void registerMaterialIconFont();
// The icon font at a size in logical pixels.
ORVEX_APP_EXPORT QFont materialIconFont(qreal size);

} // namespace orvex
