/*
 * Holds the light and dark colour sets and a pointer to the one in use. setCurrentPalette() moves
 * the pointer, and the colour getters read through it on each call. Switching repaints nothing by
 * itself, so the widgets have to be updated separately. The pointer has no lock, so switching and
 * reading belong on the same thread.
 */
#include "app/ui/palette.h"

namespace orvex {

namespace {

// fromRgb() ignores the alpha byte, so a six-digit value is fully opaque: 0x0D786A becomes red 13,
// green 120, blue 106.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// The values follow the field order of AppPalette: after the brightness, the first is `ink` and
// the ninth `accent`. The colours share one type, so swapped lines or a field inserted in the
// middle still compile and land on the wrong names.
const AppPalette kLight {
    Brightness::light,
    rgb(0x17171A),
    rgb(0x6B6B6F),
    rgb(0xF7F7F6),
    rgb(0xFFFFFF),
    rgb(0xE9E9E6),
    rgb(0xF5F5F7),
    rgb(0xE3E3E0),
    rgb(0xD6D6D2),
    rgb(0x0D786A),
    rgb(0xFFFFFF),
    rgb(0xE7F2EF),
    rgb(0x157A4D),
    rgb(0xC22E2E),
    rgb(0xE7F5EE),
    rgb(0xFBEAEA),
    rgb(0x9A6700),
    rgb(0xFFFBEB),
    rgb(0xFCD34D),
    rgb(0xFFF1F2),
    rgb(0xFECDD3),
    rgb(0xB9B9BD),
};

// Same order as kLight. A field added at the end of AppPalette needs a value in both sets, or it
// is left an invalid QColor.
const AppPalette kDark {
    Brightness::dark,
    rgb(0xE8E7E2),
    rgb(0x9A9D98),
    rgb(0x111413),
    rgb(0x171A19),
    rgb(0x0A0C0B),
    rgb(0x1C201E),
    rgb(0x2C3230),
    rgb(0x3A403D),
    rgb(0x3DBBA6),
    rgb(0x06201C),
    rgb(0x173530),
    rgb(0x4CC38A),
    rgb(0xF27470),
    rgb(0x163626),
    rgb(0x3A1D1F),
    rgb(0xE2AE4A),
    rgb(0x2E2410),
    rgb(0x7A5C18),
    rgb(0x3A1D21),
    rgb(0x5E2B31),
    rgb(0x575B58),
};

const AppPalette *gCurrent = &kLight;

} // namespace

const AppPalette &AppPalette::light()
{
    return kLight;
}
const AppPalette &AppPalette::dark()
{
    return kDark;
}
const AppPalette &AppPalette::of(Brightness brightness)
{
    return brightness == Brightness::dark ? kDark : kLight;
}

// The reference stays with the palette it was taken from, so ask again after a switch.
const AppPalette &currentPalette()
{
    return *gCurrent;
}
void setCurrentPalette(Brightness brightness)
{
    gCurrent = &AppPalette::of(brightness);
}

QColor ink()
{
    return gCurrent->ink;
}
QColor muted()
{
    return gCurrent->muted;
}
QColor paper()
{
    return gCurrent->paper;
}
QColor surface()
{
    return gCurrent->surface;
}
QColor canvas()
{
    return gCurrent->canvas;
}
QColor macSurface()
{
    return gCurrent->macSurface;
}
QColor line()
{
    return gCurrent->line;
}
QColor lineStrong()
{
    return gCurrent->lineStrong;
}
QColor accent()
{
    return gCurrent->accent;
}
QColor onAccent()
{
    return gCurrent->onAccent;
}
QColor faintTeal()
{
    return gCurrent->faintTeal;
}
QColor positive()
{
    return gCurrent->positive;
}
QColor negative()
{
    return gCurrent->negative;
}
QColor positiveSurface()
{
    return gCurrent->positiveSurface;
}
QColor negativeSurface()
{
    return gCurrent->negativeSurface;
}
QColor warningAmber()
{
    return gCurrent->warningAmber;
}
QColor warningSurface()
{
    return gCurrent->warningSurface;
}
QColor warningBorder()
{
    return gCurrent->warningBorder;
}
QColor errorSurface()
{
    return gCurrent->errorSurface;
}
QColor errorBorder()
{
    return gCurrent->errorBorder;
}
QColor neutralGrey()
{
    return gCurrent->neutralGrey;
}

QColor pick(const QColor &light, const QColor &dark)
{
    return gCurrent->brightness == Brightness::dark ? dark : light;
}

// Chosen through pick() because AppPalette has no field for it.
QColor rangeTrack()
{
    return pick(rgb(0xDEDEDB), rgb(0x2F3532));
}

} // namespace orvex
