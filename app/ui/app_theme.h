#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QFont>
#include <QPalette>

namespace orvex {

// What standard Qt widgets need to look like the kit: their palette roles and the default font.
// Kit widgets paint themselves from the colour getters instead.
struct AppTheme {
    QPalette palette;
    QFont font;
    QPalette toolTipPalette;
};

// Built from the current palette.
ORVEX_APP_EXPORT AppTheme buildAppTheme(Brightness brightness);

} // namespace orvex
