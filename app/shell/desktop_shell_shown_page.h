#pragma once

#include "app/app_export.h"

namespace orvex {

class DesktopShell;
class PageHost;

// The page on screen in the shell's page area, or none.
ORVEX_APP_EXPORT PageHost *shownPage(const DesktopShell &shell);

} // namespace orvex
