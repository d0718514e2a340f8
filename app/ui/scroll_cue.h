#pragma once

#include "app/app_export.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace orvex {

// The cue at an edge of a sideways-scrolling strip that more lies that way: a fade over the
// strip's header and a round chevron button. Painted tables share it.
enum class ScrollCueSide { left, right };

inline constexpr qreal kScrollCueWidth = 34;

// The cue's box at one side of the strip's header.
ORVEX_APP_EXPORT QRectF scrollCueBox(const QRectF &header, ScrollCueSide side);
// The round button inside a cue box.
ORVEX_APP_EXPORT QRectF scrollCueDisc(const QRectF &box, ScrollCueSide side);
// The part of a header cell a label may use without any of the buttons covering it.
ORVEX_APP_EXPORT QRectF clearOfScrollCues(const QRectF &cell, const QList<QRectF> &discs);
ORVEX_APP_EXPORT void paintScrollCue(QPainter &painter, const QRectF &box, ScrollCueSide side);

} // namespace orvex
