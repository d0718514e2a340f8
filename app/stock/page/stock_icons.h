#pragma once

#include "app/app_export.h"

namespace orvex {

// The glyph of the installed icon font for an icon the stock page names by its framework code
// point; code points the font has are kept.
ORVEX_APP_EXPORT char32_t stockIcon(char32_t codePoint);

} // namespace orvex
