#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

class DisplayController;
class SystemAppearance;

// The root of an engine's widgets. Follows the system brightness into the controller, and when
// the controller publishes it applies the theme and repaints every widget below it at once.
// While a widget below it paints, the current palette is this host's.
class ORVEX_APP_EXPORT DisplayModeHost : public QWidget {
    Q_OBJECT
public:
    DisplayModeHost(
        DisplayController &controller, SystemAppearance *system, QWidget *parent = nullptr);

    // Places `content` as the one child filling the host.
    void setContent(QWidget *content);
    DisplayController &controller() const { return _controller; }
    Brightness effectiveBrightness() const;

private:
    void applyTheme();

    DisplayController &_controller;
};

// Marks every widget below `root` for repainting, depth first.
ORVEX_APP_EXPORT void rebuildDescendants(QWidget *root);

} // namespace orvex
