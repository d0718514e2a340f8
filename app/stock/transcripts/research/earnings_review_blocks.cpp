/*
 * Provides the small layout pieces that the earnings review is assembled from: a tinted chip, a
 * heading, a framed box and a plain column. The functions return widgets without a parent, so the
 * caller takes them over by adding them to a layout.
 */
#include "app/stock/transcripts/research/earnings_review_blocks.h"

#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/framed_group.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace orvex::earnings_review_blocks {

ReviewChip::ReviewChip(const QString &label, ColorGetter color, char32_t icon) : _color(color)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    if (icon != 0)
        row->addWidget(new IconGlyph(researchIcon(icon), 13, color));
    row->addWidget(new StyledText(label, {11, 600}, color));
    // Maximum keeps the chip from growing wider than its content when a layout has room to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ReviewChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is asked for at each paint, so a repaint picks up whatever the getter returns by
    // then. Fill and border share it at 10% and 35% opacity.
    QColor fill = _color();
    fill.setAlphaF(0.1f);
    QColor border = _color();
    border.setAlphaF(0.35f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the one-pixel border inside the widget and on pixel centres: a 40
    // by 20 chip draws from 0.5, 0.5 to 39.5, 19.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

QWidget *heading(const QString &title, const QString &caption)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(2);
    column->addWidget(new StyledText(title, {14, 700}, &ink));
    if (!caption.isEmpty())
        column->addWidget(wrappedText(caption, {11.5}, &muted));
    return box;
}

// The gap is the bottom margin of an outer widget, so it lies outside the frame and travels with
// the box.
QWidget *paperBox(QWidget *content, int gapBelow)
{
    auto *outer = new QWidget;
    auto *outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, gapBelow);
    auto *box = new FramedGroup(&paper, 4);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(content);
    outerColumn->addWidget(box);
    return outer;
}

QVBoxLayout *stretchedColumn(QWidget *owner, QMargins margins)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    return column;
}

} // namespace orvex::earnings_review_blocks
