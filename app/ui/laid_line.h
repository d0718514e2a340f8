#pragma once

#include "app/app_export.h"

#include <QSizeF>
#include <QStaticText>

class QFont;
class QPainter;
class QRectF;
class QString;

namespace orvex {

// A one-line text cut to its box and laid out once, so that frames only place it.
struct LaidLine {
    QStaticText text;
    QSizeF size;
    // Cut with an ellipsis: the whole text belongs in a tooltip.
    bool elided = false;
};

// Lays out `text` in `font`, cut with an ellipsis when it is wider than `width`.
ORVEX_APP_EXPORT LaidLine layOutLine(const QString &text, const QFont &font, qreal width);

// Draws a laid line centred in the height of `box`, at its left or right edge; the painter holds
// the font it was laid out in.
ORVEX_APP_EXPORT void placeLine(
    QPainter &painter, const LaidLine &line, const QRectF &box, bool right);

} // namespace orvex
