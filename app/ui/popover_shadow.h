#pragma once

#include "app/app_export.h"

class QWidget;

namespace orvex {

// The soft shadow under a card that floats over the page (menus and popovers), so that it
// reads as lifted above what it covers.
ORVEX_APP_EXPORT void addPopoverShadow(QWidget *card);

} // namespace orvex
