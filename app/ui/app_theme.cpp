/*
 * Turns the colour getters into the palettes and default font that standard Qt widgets use. The
 * palette is filled for the three colour groups first, then the disabled text roles are
 * overridden, and the tooltip colours are worked out on a copy and written back, so both returned
 * palettes agree on them.
 */
#include "app/ui/app_theme.h"

#include "app/ui/text_style.h"

namespace orvex {

// `brightness` picks only the tooltip colours; the other colours come from getters that take no
// argument, so the current palette has to match the value passed in.
AppTheme buildAppTheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, paper());
        palette.setColor(group, QPalette::WindowText, ink());
        palette.setColor(group, QPalette::Base, surface());
        palette.setColor(group, QPalette::AlternateBase, macSurface());
        palette.setColor(group, QPalette::Text, ink());
        palette.setColor(group, QPalette::Button, surface());
        palette.setColor(group, QPalette::ButtonText, ink());
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, onAccent());
        palette.setColor(group, QPalette::PlaceholderText, muted());
        palette.setColor(group, QPalette::Link, accent());
        palette.setColor(group, QPalette::Light, surface());
        palette.setColor(group, QPalette::Midlight, line());
        palette.setColor(group, QPalette::Mid, lineStrong());
        palette.setColor(group, QPalette::Dark, lineStrong());
        palette.setColor(group, QPalette::Shadow, lineStrong());
    }
    // These must follow the loop, which also writes `ink()` into the Disabled group and would undo
    // them.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    palette.setColor(QPalette::Disabled, QPalette::Text, muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted());

    // Tooltips: light text on a dark tip in the light theme, the reverse in the dark theme.
    QPalette toolTip = palette;
    toolTip.setColor(QPalette::ToolTipBase, dark ? QColor(0xE8E7E2) : QColor(0x5A5A5E));
    toolTip.setColor(QPalette::ToolTipText, dark ? QColor(Qt::black) : QColor(Qt::white));
    // Without a group argument, `setColor` sets the role for all groups.
    palette.setColor(QPalette::ToolTipBase, toolTip.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::ToolTipText, toolTip.color(QPalette::ToolTipText));

    return {palette, textFont(textRoleStyle(TextRole::bodyMedium)), toolTip};
}

} // namespace orvex
