/*
 * Works out where a scroll cue and its button sit and paints them. The cue box is cut from the
 * header, the disc is placed inside that box, and the room left for a label is the cell minus the
 * discs that overlap it.
 */
#include "app/ui/scroll_cue.h"

#include "app/ui/material_icons.h"
#include "app/ui/palette.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace orvex {

namespace {
constexpr qreal kDiscMargin = 4;
}

QRectF scrollCueBox(const QRectF &header, ScrollCueSide side)
{
    const qreal left
        = side == ScrollCueSide::left ? header.left() : header.right() - kScrollCueWidth;
    return {left, header.top(), kScrollCueWidth, header.height()};
}

QRectF scrollCueDisc(const QRectF &box, ScrollCueSide side)
{
    // The disc is at most 20 across and otherwise leaves 1 free above and below: a 28-high box
    // gives 20, a 16-high box gives 14.
    const qreal size = std::min<qreal>(20, box.height() - 2);
    const qreal left
        = side == ScrollCueSide::left ? box.left() + kDiscMargin : box.right() - kDiscMargin - size;
    return {left, box.center().y() - size / 2, size, size};
}

QRectF clearOfScrollCues(const QRectF &cell, const QList<QRectF> &discs)
{
    QRectF room = cell;
    for (const QRectF &disc : discs) {
        if (disc.right() <= room.left() || disc.left() >= room.right())
            continue;
        // The disc takes away the side its centre lies on. A cell from 0 to 100 with a disc from
        // 76 to 96 ends at 72. The clamps leave an empty room, not a negative one, when a disc
        // covers it all.
        if (disc.center().x() >= room.center().x())
            room.setRight(std::max(room.left(), disc.left() - kDiscMargin));
        else
            room.setLeft(std::min(room.right(), disc.right() + kDiscMargin));
    }
    return room;
}

void paintScrollCue(QPainter &painter, const QRectF &box, ScrollCueSide side)
{
    const bool left = side == ScrollCueSide::left;
    QLinearGradient fade(left ? box.left() : box.right(), 0, left ? box.right() : box.left(), 0);
    QColor outer = paper();
    outer.setAlphaF(0.95f);
    QColor inner = paper();
    inner.setAlphaF(0);
    fade.setColorAt(0, outer);
    fade.setColorAt(1, inner);
    painter.save();
    painter.fillRect(box, fade);
    const QRectF disc = scrollCueDisc(box, side);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(surface());
    // Half a unit of inset keeps the 1-wide outline inside the disc's rectangle.
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(materialIconFont(14 * disc.height() / 20));
    painter.setPen(ink());
    painter.drawText(disc, Qt::AlignCenter, materialGlyph(left ? 0xE5CB : 0xE5CC));
    painter.restore();
}

} // namespace orvex
