/*
 * Draws the table in one pass down the rows, using text lines already laid out and stored per row
 * and per period. statementRowLook turns a row type into colours and weights, and paintEvent
 * combines that look with the row lists, the hover row and the scroll bar's value. The rows, Y/Y
 * and prepared texts share one row index, and the prepared cells and header labels share the
 * period index, so these lists must change together. Later fills cover earlier ones, which makes
 * the order of painting matter.
 */
#include "app/stock/financials/statements_table.h"

#include "app/ui/scroll_cue.h"
#include "app/ui/text_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// How the statements table paints: the fixed label and Y/Y columns, the scrolling periods and
// their header, the scroll cues over both ends.
namespace orvex {

namespace {

void hairline(QPainter &painter, qreal x0, qreal x1, qreal y, const QColor &color)
{
    painter.fillRect(QRectF(x0, y, x1 - x0, 1), color);
}

} // namespace

// The colours are getters rather than values, so the palette is read when a row is painted. A
// primary row matches a subtotal except for lighter values, 500 against 600, and subIndent2 mutes
// only its label.
StatementRowLook statementRowLook(StatementRowType type)
{
    switch (type) {
    case StatementRowType::sectionHeader:
        return {&muted, 700, &muted, 700};
    case StatementRowType::total:
        return {&accent, 700, &accent, 700};
    case StatementRowType::subtotal:
        return {&ink, 600, &ink, 600};
    case StatementRowType::primary:
        return {&ink, 600, &ink, 500};
    case StatementRowType::sub:
        return {&ink, 400, &ink, 400};
    case StatementRowType::subIndent2:
        return {&muted, 400, &ink, 400};
    }
    // Reached only by a value outside the listed types, which gets the look of a sub row.
    return {&ink, 400, &ink, 400};
}

void StatementsTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const StatementTableMetrics &m = _metrics;
    const qreal height = tableHeight();
    const QRectF frame(0, 0, width(), height);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 4, 4);
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(frame, surface());
    const qreal left = leftWidth();
    const qreal pad = m.cellPadding;
    const QColor lineColor = line();

    // The fixed part: header cell, then one label and Y/Y cell per row.
    painter.fillRect(QRectF(0, 0, left, m.columnHeaderHeight), paper());
    hairline(painter, 0, left, m.columnHeaderHeight - 1, lineColor);
    const QRectF yoyBox(left - m.yoyWidth, 0, m.yoyWidth - pad, m.columnHeaderHeight);
    painter.setFont(_headerFont);
    painter.setPen(muted());
    placeLine(
        painter, _lineItemHeader, QRectF(pad, 0, yoyBox.left() - pad, m.columnHeaderHeight), false);
    placeLine(painter, _yoyHeader, yoyBox, true);

    const QRectF area(periodAreaX(), 0, std::max<qreal>(0, width() - periodAreaX()), height);
    const int offset = _bar->value();
    // Only periods that touch the visible area are painted. With periods 100 wide, an offset of
    // 250 and an area 300 wide, first is 2 and last is at most 6, so columns 2 to 5 are drawn and
    // column 2 starts 50 left of the area.
    const int first = std::max(0, int(offset / m.periodWidth));
    const int last
        = std::min(int(_periods.size()), int(std::ceil((offset + area.width()) / m.periodWidth)));
    const auto columnX = [&](int column) { return area.left() + column * m.periodWidth - offset; };

    qreal y = m.columnHeaderHeight;
    for (int i = 0; i < _rows.size(); ++i) {
        const StatementRowDef &row = _rows[i];
        const qreal rowHeight = m.rowHeight(row.type);
        const bool section = row.type == StatementRowType::sectionHeader;
        const bool total = row.type == StatementRowType::total;
        // Hover wins over the tint of a total row, and an empty _hoverRow equals no index.
        const QColor fill = section || _hoverRow == i ? paper() : total ? faintTeal() : surface();
        const StatementRowLook look = statementRowLook(row.type);
        painter.fillRect(QRectF(0, y, width(), rowHeight), fill);
        hairline(painter, 0, width(), y + rowHeight - 1, lineColor);
        // This lies on the total row's own top pixel, just below the rule that ends the row above.
        if (total)
            hairline(painter, 0, width(), y, accent());
        const RowTexts &texts = _prepared[i];
        const qreal labelLeft = pad + m.indentOf(row.type);
        painter.setFont(texts.labelFont);
        painter.setPen(look.label());
        placeLine(painter, texts.label, QRectF(labelLeft, y, 0, rowHeight), false);
        if (!section) {
            painter.setFont(texts.yoyFont);
            painter.setPen(_yoy[i].color());
            placeLine(painter, texts.yoy, QRectF(left - m.yoyWidth, y, m.yoyWidth - pad, rowHeight),
                true);
            painter.save();
            // Partly scrolled cells would otherwise run over the label and Y/Y columns.
            // Intersecting keeps the rounded clip in force as well.
            painter.setClipRect(area, Qt::IntersectClip);
            painter.setFont(texts.valueFont);
            painter.setPen(look.value());
            for (int column = first; column < last; ++column) {
                const QRectF cell(columnX(column) + pad, y, m.periodWidth - 2 * pad, rowHeight);
                placeLine(painter, texts.cells[column], cell, true);
            }
            painter.restore();
        }
        y += rowHeight;
    }

    // The period header row over the scrolling columns.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(QRectF(area.left(), 0, area.width(), m.columnHeaderHeight), paper());
    hairline(painter, area.left(), area.right(), m.columnHeaderHeight - 1, lineColor);
    painter.setFont(_headerFont);
    painter.setPen(muted());
    for (int column = first; column < last; ++column) {
        // A label beside a scroll button moves clear of it, cut shorter when it must.
        const QRectF box = headerLabelBox(column);
        const LaidLine &prepared = _preparedLabels[column];
        placeLine(painter,
            prepared.size.width() <= box.width()
                ? prepared
                : layOutLine(_labels[column], _headerFont, box.width()),
            box, true);
    }
    // The cues come after the labels so that they lie on top, and inside the same clip so that
    // they cannot reach the fixed columns.
    if (_canScrollLeft)
        paintScrollCue(painter, cueBox(Overlay::left), ScrollCueSide::left);
    if (_canScrollRight)
        paintScrollCue(painter, cueBox(Overlay::right), ScrollCueSide::right);
    painter.restore();
    // The row fills span the full width, so this divider has to follow them. It takes the one
    // pixel between leftWidth() and periodAreaX().
    painter.fillRect(QRectF(left, 0, 1, height), lineColor);
    painter.restore();
    // The border is stroked once the rounded clip is gone, so the clip cannot shave its edge. The
    // half-pixel inset centres the one-wide pen on the outermost pixels.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace orvex
