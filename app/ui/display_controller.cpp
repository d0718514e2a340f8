/*
 * Combines the stored mode with the platform's brightness into one effective brightness. Each
 * change goes through a setter that ignores equal values, so listeners are not told about changes
 * that are none.
 */
#include "app/ui/display_controller.h"

namespace orvex {

DisplayController::DisplayController(
    DisplayModeStore &store, Brightness platformBrightness, QObject *parent)
    : QObject(parent),
      _store(store),
      _mode(parseDisplayMode(store.getDisplayModeName(false))),
      _platformBrightness(platformBrightness)
{
    // Set directly, without a signal, as nothing can be connected yet.
    setCurrentPalette(effectiveBrightness());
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
    // Stored before publishing, so a listener that reads the store finds the new mode.
    _store.setDisplayModeName(displayModeName(mode));
    publish();
}

void DisplayController::reloadFromPreferences()
{
    const DisplayMode stored = parseDisplayMode(_store.getDisplayModeName(true));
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
    // A fixed mode only remembers the brightness, ready for a later switch to automatic.
    if (_mode == DisplayMode::automatic)
        publish();
}

void DisplayController::publish()
{
    setCurrentPalette(effectiveBrightness());
    emit changed();
}

} // namespace orvex

#include "moc_display_controller.cpp"
