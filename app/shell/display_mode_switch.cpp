/*
 * Draws the display mode switch and keeps it in step with the display controller. A click sets the
 * controller's mode, and refresh then derives the checked button from the controller, as it also
 * does when the mode changes elsewhere. The button list holds no modes: a button and its table
 * entry are matched by index.
 */
#include "app/shell/display_mode_switch.h"

#include "app/ui/display_controller.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

namespace {

struct ModeButton {
    DisplayMode mode;
    char32_t glyph;
    const char *tooltip;
};

// The order here is both the order of the buttons in the row and the index by which refresh
// matches them.
constexpr ModeButton kButtons[] {
    {DisplayMode::automatic, 0xE1AB, "Auto (matches your Mac)"},
    {DisplayMode::light, 0xE518, "Light"},
    {DisplayMode::dark, 0xE51C, "Dark"},
};

class ModeSwitchButton : public QAbstractButton {
public:
    ModeSwitchButton(const ModeButton &button) : _glyph(button.glyph)
    {
        setObjectName(QStringLiteral("display-mode-switch-") + displayModeName(button.mode));
        setToolTip(QString::fromUtf8(button.tooltip));
        setAccessibleName(displayModeLabel(button.mode) + QStringLiteral(" display mode"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(32, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The box is painted before the glyph so that the glyph lies on top.
        if (isChecked()) {
            QPainterPath box;
            // The half-pixel inset keeps the one-pixel outline inside the widget and on whole
            // pixels: a 32 by 24 button gets a box from 0.5 to 31.5 across and 0.5 to 23.5 down.
            box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter.fillPath(box, surface());
            painter.setPen(line());
            painter.drawPath(box);
        }
        painter.setPen(isChecked() ? accent() : muted());
        painter.setFont(materialIconFont(14));
        painter.drawText(rect(), Qt::AlignCenter, materialGlyph(_glyph));
    }

private:
    char32_t _glyph;
};

} // namespace

DisplayModeSwitch::DisplayModeSwitch(DisplayController &display, QWidget *parent)
    : QWidget(parent), _display(display)
{
    setObjectName(QStringLiteral("display-mode-switch"));
    auto *row = new QHBoxLayout(this);
    // Three buttons of 32 by 24, no spacing and margins of 2 make the switch 100 by 28.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (const ModeButton &button : kButtons) {
        auto *item = new ModeSwitchButton(button);
        // setChecked does not emit clicked, so the refresh in here cannot start this handler
        // again.
        connect(item, &QAbstractButton::clicked, this, [this, mode = button.mode] {
            _display.setMode(mode);
            // Choosing the mode already set changes nothing but the button's own toggle.
            refresh();
        });
        row->addWidget(item);
        _buttons.append(item);
    }
    connect(&display, &DisplayController::changed, this, &DisplayModeSwitch::refresh);
    refresh();
}

void DisplayModeSwitch::refresh()
{
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(kButtons[i].mode == _display.mode());
}

void DisplayModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(box, macSurface());
    painter.setPen(line());
    painter.drawPath(box);
}

} // namespace orvex

#include "moc_display_mode_switch.cpp"
