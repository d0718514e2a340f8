#pragma once

#include <QRect>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QPainter;

namespace orvex {

class PaintedLineItem;

// The title of a widget's frame and its "#label" chip, laid out in the frame's header as text
// widgets would be but painted by the frame: a canvas shown again has fewer widgets to show.
class PanelFrameHeading {
public:
    // Takes the room `header` leaves beside its buttons, as its first item.
    PanelFrameHeading(QBoxLayout *header, const QString &title, const QString &label);

    void setTitle(const QString &title);
    void setLabel(const QString &label);

    // Where a double-click toggles focus mode.
    QRect area() const;
    QRect titleBox() const;
    // Cut short with an ellipsis at its width.
    bool titleElided() const;
    void paint(QPainter &painter) const;

private:
    QHBoxLayout *_row;
    PaintedLineItem *_title;
    PaintedLineItem *_chip;
};

} // namespace orvex
