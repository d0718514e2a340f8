/*
 * Lays out a frame's title and chip as plain layout items and draws them with the frame's own
 * painter. The header layout gives each item its box, paint() draws into those boxes, and a
 * changed text must be followed by invalidating the row, since no widget is there to report a new
 * size. The header owns the row and the row owns both items, so the heading must not be used once
 * the header is gone.
 */
#include "app/panels/page/panel_frame_heading.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/styled_lines.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>

#include <cmath>

namespace orvex {

// One line of text with padding around it, sized and placed as a one-line text widget in a
// widget of that padding would be. An optional one takes no room while it has no text.
class PaintedLineItem : public QLayoutItem {
public:
    PaintedLineItem(const QString &text, const TextStyle &style, QMargins padding,
        Qt::Alignment alignment = {}, bool optional = false)
        : QLayoutItem(alignment), _lines(text, style), _padding(padding), _optional(optional)
    {
    }

    StyledLines &lines() { return _lines; }
    const StyledLines &lines() const { return _lines; }
    // The box inside the padding.
    QRect textBox() const { return _box.marginsRemoved(_padding); }
    QRect box() const { return _box; }

    QSize sizeHint() const override
    {
        return {_lines.naturalWidth() + _padding.left() + _padding.right(), height()};
    }
    // The padding alone, so a long title does not keep the frame from narrowing; its text is
    // elided instead.
    QSize minimumSize() const override { return {_padding.left() + _padding.right(), height()}; }
    // Taller only where aligned; the height is the text's.
    QSize maximumSize() const override
    {
        // An aligned item may be given the whole row height, which setGeometry() then centres its
        // text in.
        return {QWIDGETSIZE_MAX, alignment() & Qt::AlignVertical_Mask ? QLAYOUTSIZE_MAX : height()};
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // The box layout gives an empty item no spacing either, so a missing label leaves no gap.
    bool isEmpty() const override { return _optional && _lines.text().isEmpty(); }
    // As high as its text, centred in the row.
    void setGeometry(const QRect &rect) override
    {
        const int height = std::min(rect.height(), this->height());
        // Text 18 high in a row of 30 gets 6 above and 6 below.
        _box = QRect(rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height);
    }
    QRect geometry() const override { return _box; }

private:
    int height() const
    {
        // Rounded up so the line fits whole: an advance of 14.3 gives 15, and the chip's padding
        // of 2 + 2 makes it 19.
        return int(std::ceil(_lines.lineAdvance())) + _padding.top() + _padding.bottom();
    }

    StyledLines _lines;
    QMargins _padding;
    bool _optional;
    QRect _box;
};

PanelFrameHeading::PanelFrameHeading(QBoxLayout *header, const QString &title, const QString &label)
    : _row(new QHBoxLayout)
{
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(8);
    _title = new PaintedLineItem(title, {.size = 14, .weight = 600, .letterSpacing = -0.2}, {});
    _chip = new PaintedLineItem(
        {}, {.size = 11, .weight = 600}, {6, 2, 6, 2}, Qt::AlignVCenter, true);
    _row->addItem(_title);
    _row->addItem(_chip);
    _row->addStretch(1);
    header->insertLayout(0, _row, 1);
    setLabel(label);
}

void PanelFrameHeading::setTitle(const QString &title)
{
    _title->lines().setText(title);
    _row->invalidate();
}

void PanelFrameHeading::setLabel(const QString &label)
{
    // Without a label the text stays empty, not a lone #, so that isEmpty() hides the chip.
    _chip->lines().setText(label.isEmpty() ? QString() : u'#' + label);
    _row->invalidate();
}

QRect PanelFrameHeading::area() const
{
    return _row->geometry();
}

QRect PanelFrameHeading::titleBox() const
{
    return _title->box();
}

bool PanelFrameHeading::titleElided() const
{
    return _title->lines().elidedAt(_title->box().width());
}

void PanelFrameHeading::paint(QPainter &painter) const
{
    painter.setPen(ink());
    _title->lines().paint(painter, _title->box(), Qt::AlignLeft | Qt::AlignVCenter);
    if (_chip->isEmpty())
        return;
    paintBox(painter, QRectF(_chip->box()), faintTeal(), Qt::transparent, 3);
    painter.setPen(accent());
    _chip->lines().paint(painter, _chip->textBox(), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace orvex
