#pragma once

#include "app/app_export.h"
#include "app/ui/display_mode.h"
#include "app/ui/palette.h"

#include <QObject>

#include <optional>

namespace orvex {

// Where the chosen display mode is kept between runs (the shell's preferences file).
class ORVEX_APP_EXPORT DisplayModeStore {
public:
    virtual ~DisplayModeStore() = default;
    // The stored name; read from the file once, again only with `refresh`.
    virtual std::optional<QString> getDisplayModeName(bool refresh) = 0;
    virtual void setDisplayModeName(const QString &name) = 0;
};

// The display mode of one UI engine and the palette it selects. Publishing sets the current
// palette first and then emits changed(), so every listener already sees the new colours.
class ORVEX_APP_EXPORT DisplayController : public QObject {
    Q_OBJECT
public:
    DisplayController(
        DisplayModeStore &store, Brightness platformBrightness, QObject *parent = nullptr);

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

    DisplayModeStore &_store;
    DisplayMode _mode;
    Brightness _platformBrightness;
};

} // namespace orvex
