#pragma once

#include "app/app_export.h"
#include "app/ui/display_mode.h"
#include "app/ui/palette.h"

#include <QObject>

namespace orvex::engine {
class Engine;
}

namespace orvex {

class UiPreferences;

// The display mode of one UI engine and the palette it selects. Publishing sets the current
// palette first and then emits changed(), so every listener already sees the new colours.
class ORVEX_APP_EXPORT DisplayController : public QObject {
    Q_OBJECT
public:
    DisplayController(
        UiPreferences &preferences, Brightness platformBrightness, QObject *parent = nullptr);

    // The engine's one controller, created on first access over the engine's preferences (a
    // UiPreferences child of the engine, made on the default file when there is none) and the
    // light platform brightness until a DisplayModeHost reports the system's.
    static DisplayController &shared(engine::Engine &engine);

    DisplayMode mode() const { return _mode; }
    Brightness platformBrightness() const { return _platformBrightness; }
    // Dark for the dark mode, light for light, the platform's for auto.
    Brightness effectiveBrightness() const;
    const AppPalette &palette() const { return AppPalette::of(effectiveBrightness()); }

    void setMode(DisplayMode mode);
    void reloadFromPreferences();
    void updatePlatformBrightness(Brightness brightness);

signals:
    void changed();

private:
    void publish();

    UiPreferences &_preferences;
    DisplayMode _mode;
    Brightness _platformBrightness;
};

} // namespace orvex
