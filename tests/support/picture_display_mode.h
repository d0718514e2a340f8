#pragma once

#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode.h"

#include <QTemporaryDir>

namespace orvex::test {

// Widgets made while it lives paint in `mode`'s palette; for pictures taken in each mode.
struct PictureDisplayMode {
    explicit PictureDisplayMode(DisplayMode mode)
        : preferences(folder.filePath(QStringLiteral("prefs.json"))),
          display(preferences, Brightness::light)
    {
        display.setMode(mode);
    }

    QTemporaryDir folder;
    UiPreferences preferences;
    DisplayController display;
};

} // namespace orvex::test
