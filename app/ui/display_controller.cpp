#include "app/ui/display_controller.h"

#include "app/shell/ui_preferences.h"
#include "engine/engine.h"

namespace orvex {

DisplayController::DisplayController(
    UiPreferences &preferences, Brightness platformBrightness, QObject *parent)
    : QObject(parent),
      _preferences(preferences),
      _mode(parseDisplayMode(preferences.getDisplayModeName())),
      _platformBrightness(platformBrightness)
{
    setCurrentPalette(effectiveBrightness());
}

DisplayController &DisplayController::shared(engine::Engine &engine)
{
    if (auto *existing
        = engine.findChild<DisplayController *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    auto *preferences = engine.findChild<UiPreferences *>(QString(), Qt::FindDirectChildrenOnly);
    if (!preferences)
        preferences = new UiPreferences(UiPreferences::defaultFilePath(), &engine);
    return *new DisplayController(*preferences, Brightness::light, &engine);
}

Brightness DisplayController::effectiveBrightness() const
{
    switch (_mode) {
    case DisplayMode::dark:
        return Brightness::dark;
    case DisplayMode::light:
        return Brightness::light;
    case DisplayMode::automatic:
        break;
    }
    return _platformBrightness;
}

void DisplayController::setMode(DisplayMode mode)
{
    if (mode == _mode)
        return;
    _mode = mode;
    _preferences.setDisplayModeName(displayModeName(mode));
    publish();
}

void DisplayController::reloadFromPreferences()
{
    const DisplayMode stored = parseDisplayMode(_preferences.getDisplayModeName(true));
    if (stored == _mode)
        return;
    _mode = stored;
    publish();
}

void DisplayController::updatePlatformBrightness(Brightness brightness)
{
    if (brightness == _platformBrightness)
        return;
    _platformBrightness = brightness;
    if (_mode == DisplayMode::automatic)
        publish();
}

void DisplayController::publish()
{
    setCurrentPalette(effectiveBrightness());
    emit changed();
}

} // namespace orvex
