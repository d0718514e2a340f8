#pragma once

#include "app/app_export.h"
#include "app/ui/display_mode.h"
#include "app/ui/palette.h"

#include <QList>
#include <QWidget>

class QPainter;

namespace orvex {

class DisplayController;
class StyledText;

// The miniature application window in one palette, drawn in a 160-unit-wide space.
ORVEX_APP_EXPORT void paintDisplayPreview(
    QPainter &painter, const QRectF &box, const AppPalette &palette);

// The status line under the mode cards.
ORVEX_APP_EXPORT QString displayModeStatus(DisplayMode mode, Brightness platform);

// Three cards, auto, light and dark, each with a painted preview; the controller's mode is
// selected and a tap chooses another.
class ORVEX_APP_EXPORT DisplayModePicker : public QWidget {
    Q_OBJECT
public:
    explicit DisplayModePicker(DisplayController &display, QWidget *parent = nullptr);

private:
    void refresh();

    DisplayController &_display;
    QList<QWidget *> _cards;
    StyledText *_status;
};

} // namespace orvex
