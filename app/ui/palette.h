#pragma once

#include "app/app_export.h"

#include <QColor>

namespace orvex {

enum class Brightness { light, dark };

// One of the two fixed colour sets of the application. Widgets never keep these colours: they
// ask the getters below each time they paint, so a palette switch reaches every widget.
struct ORVEX_APP_EXPORT AppPalette {
    Brightness brightness;
    QColor ink;
    QColor muted;
    QColor paper;
    QColor surface;
    QColor canvas;
    QColor macSurface;
    QColor line;
    QColor lineStrong;
    QColor accent;
    QColor onAccent;
    QColor faintTeal;
    QColor positive;
    QColor negative;
    QColor positiveSurface;
    QColor negativeSurface;
    QColor warningAmber;
    QColor warningSurface;
    QColor warningBorder;
    QColor errorSurface;
    QColor errorBorder;
    QColor neutralGrey;

    static const AppPalette &light();
    static const AppPalette &dark();
    static const AppPalette &of(Brightness brightness);
};

// The palette widgets read while they paint. Light until a display controller publishes.
ORVEX_APP_EXPORT const AppPalette &currentPalette();
ORVEX_APP_EXPORT void setCurrentPalette(Brightness brightness);

// Colour getters of the current palette.
ORVEX_APP_EXPORT QColor ink();
ORVEX_APP_EXPORT QColor muted();
ORVEX_APP_EXPORT QColor paper();
ORVEX_APP_EXPORT QColor surface();
ORVEX_APP_EXPORT QColor canvas();
ORVEX_APP_EXPORT QColor macSurface();
ORVEX_APP_EXPORT QColor line();
ORVEX_APP_EXPORT QColor lineStrong();
ORVEX_APP_EXPORT QColor accent();
ORVEX_APP_EXPORT QColor onAccent();
ORVEX_APP_EXPORT QColor faintTeal();
ORVEX_APP_EXPORT QColor positive();
ORVEX_APP_EXPORT QColor negative();
ORVEX_APP_EXPORT QColor positiveSurface();
ORVEX_APP_EXPORT QColor negativeSurface();
ORVEX_APP_EXPORT QColor warningAmber();
ORVEX_APP_EXPORT QColor warningSurface();
ORVEX_APP_EXPORT QColor warningBorder();
ORVEX_APP_EXPORT QColor errorSurface();
ORVEX_APP_EXPORT QColor errorBorder();
ORVEX_APP_EXPORT QColor neutralGrey();

// The dark colour while the dark palette is current, else the light one. Colours that exist only
// in code are chosen this way where they are used.
ORVEX_APP_EXPORT QColor pick(const QColor &light, const QColor &dark);
// Track of range bars.
ORVEX_APP_EXPORT QColor rangeTrack();

// A colour read at paint time: one of the getters above, or a lambda around `pick`.
using ColorGetter = QColor (*)();

} // namespace orvex
