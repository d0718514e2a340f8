/*
 * Paints a table from a model and turns clicks, wheel turns and tooltip requests into signals,
 * scrolling or text. setModel() stores the model, empties the cache of cell looks and calls
 * layOut(), which derives the column widths, their offsets and the scroll range. Painting and hit
 * testing then share the same rect functions and scroll value, so what is drawn and what is
 * clicked stay aligned. The grid never changes its own selection or sorting: it emits a signal and
 * shows the result when a new model arrives.
 */
#include "app/panels/tables/panel_table_grid.h"

#include "app/panels/tables/panel_data_cell.h"
#include "app/panels/tables/panel_table_view.h"
#include "app/panels/tables/table_format.h"
#include "app/panels/tables/table_glyphs.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace orvex {

namespace {

// The three fixed columns must add up to kLeftWidth: 38 + 34 + 176 = 248. The menu strip is not
// added, because it lies inside the right end of a header.
constexpr int kCheckWidth = 38;
constexpr int kPositionWidth = 34;
constexpr int kCompanyWidth = 176;
constexpr int kMenuWidth = 26;

// Counts only rows present in the model, so selected ids without a row have no effect. With three
// rows, two selected give a partial check and three a full one. Zero is tested first, so an empty
// table reads as unchecked although 0 equals its row count.
Qt::CheckState allState(const PanelTableGridModel &model)
{
    qsizetype chosen = 0;
    for (const PanelTableRow &row : model.rows)
        chosen += model.selected.contains(row.id) ? 1 : 0;
    if (chosen == 0)
        return Qt::Unchecked;
    return chosen == model.rows.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void drawGlyph(QPainter &painter, const QRect &box, char32_t glyph, qreal size, const QColor &color)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(int(size));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, materialGlyph(glyph));
}

} // namespace

PanelTableGrid::PanelTableGrid(QWidget *parent)
    : QWidget(parent), _scroll(new QScrollBar(Qt::Horizontal, this))
{
    _scroll->setObjectName(QStringLiteral("panel-table-scroll"));
    // A repaint is enough after scrolling, because the rects subtract the scroll value each time
    // they are asked for.
    connect(_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PanelTableGrid::setModel(PanelTableGridModel model)
{
    _model = std::move(model);
    // One empty slot per cell, row after row; look() fills them on demand. Replacing them all here
    // is what keeps looks of the former model from being shown.
    _looks.assign(std::size_t(_model.rows.size() * _model.columns.size()), std::nullopt);
    layOut();
    updateGeometry();
    update();
}

int PanelTableGrid::rightWidth() const
{
    // The extra pixel is the dividing line between the fixed part and the value columns.
    return std::max(0, width() - kLeftWidth - 1);
}

int PanelTableGrid::contentWidth() const
{
    return _offsets.isEmpty() ? 0 : _offsets.last() + _widths.last();
}

int PanelTableGrid::gridHeight() const
{
    return kHeaderHeight + kRowHeight * int(_model.rows.size());
}

// Offsets are running sums of the widths: widths 120, 90 and 100 give offsets 0, 120 and 210 and a
// content width of 310. In a right part 250 px wide that leaves an overflow of 60, which becomes
// the scroll maximum. Setting the range also pulls a scroll value beyond it back inside. Must run
// after any change to the columns or the width.
void PanelTableGrid::layOut()
{
    _widths = tableColumnWidths(_model.columns, rightWidth());
    _offsets.clear();
    int x = 0;
    for (const int w : _widths) {
        _offsets.append(x);
        x += w;
    }
    const int overflow = std::max(0, contentWidth() - rightWidth());
    _scroll->setRange(0, overflow);
    _scroll->setPageStep(rightWidth());
    _scroll->setVisible(overflow > 0);
    const int barHeight = _scroll->sizeHint().height();
    // The bar sits under the last row, outside gridHeight(), so it covers no cells.
    _scroll->setGeometry(kLeftWidth + 1, gridHeight(), rightWidth(), barHeight);
}

QSize PanelTableGrid::sizeHint() const
{
    // isVisibleTo() tells whether the bar would show along with the grid, so the height is right
    // even before the grid itself is on screen.
    const int bar = _scroll->isVisibleTo(this) ? _scroll->sizeHint().height() : 0;
    return {kLeftWidth + 1 + 400, gridHeight() + bar};
}

QSize PanelTableGrid::minimumSizeHint() const
{
    return {kLeftWidth + 120, sizeHint().height()};
}

void PanelTableGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasVisible = _scroll->isVisibleTo(this);
    layOut();
    // The bar's height is part of the size hint, so the parent layout needs to hear only when the
    // bar appears or goes.
    if (wasVisible != _scroll->isVisibleTo(this))
        updateGeometry();
}

QRect PanelTableGrid::selectAllRect() const
{
    return {0, 0, kCheckWidth, kHeaderHeight};
}

QRect PanelTableGrid::checkboxRect(int row) const
{
    return {0, kHeaderHeight + row * kRowHeight, kCheckWidth, kRowHeight};
}

QRect PanelTableGrid::companyRect(int row) const
{
    return {
        kCheckWidth + kPositionWidth, kHeaderHeight + row * kRowHeight, kCompanyWidth, kRowHeight};
}

QRect PanelTableGrid::headerRect(int column) const
{
    // A negative column means the fixed company header, which does not move with the scroll bar.
    if (column < 0)
        return {kCheckWidth + kPositionWidth, 0, kCompanyWidth, kHeaderHeight};
    return {
        kLeftWidth + 1 + _offsets[column] - _scroll->value(), 0, _widths[column], kHeaderHeight};
}

QRect PanelTableGrid::menuRect(int column) const
{
    const QRect header = headerRect(column);
    // QRect::right() is the last pixel inside the rect, hence the + 1. A header at x 249 and 100
    // wide ends at 348, so its menu covers 323 to 348, exactly 26 px.
    return {header.right() - kMenuWidth + 1, 0, kMenuWidth, kHeaderHeight};
}

QRect PanelTableGrid::cellRect(int row, int column) const
{
    return {kLeftWidth + 1 + _offsets[column] - _scroll->value(), kHeaderHeight + row * kRowHeight,
        _widths[column], kRowHeight};
}

// Computes a cell's look on first use and keeps it for later paints and tooltips. With four
// columns, row 2 and column 1 use slot 2 * 4 + 1 = 9. Both indexes must be within the model, as
// nothing checks them here. The returned reference holds only until the next setModel().
const PanelCellLook &PanelTableGrid::look(int row, int column) const
{
    std::optional<PanelCellLook> &slot = _looks[std::size_t(row * _model.columns.size() + column)];
    if (!slot) {
        const PanelTableColumn &col = _model.columns[column];
        const auto recipe = _model.recipes.constFind(col.id);
        slot = panelCellLook(_model.rows[row].cell(col.id), col, _model.signColors,
            recipe == _model.recipes.cend() ? nullptr : &*recipe);
    }
    return *slot;
}

void PanelTableGrid::paintCheckbox(QPainter &painter, const QRect &area, Qt::CheckState state) const
{
    const QRectF box(area.center().x() - 7.5, area.center().y() - 7.5, 15, 15);
    // Antialiasing stays on when this returns, so paintLeft() turns it off again before drawing
    // its text.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(state == Qt::Unchecked ? muted() : accent(), 1.5));
    painter.setBrush(state == Qt::Unchecked ? QColor(Qt::transparent) : accent());
    painter.drawRoundedRect(box, 3, 3);
    if (state == Qt::Unchecked)
        return;
    painter.setPen(QPen(onAccent(), 2));
    if (state == Qt::PartiallyChecked) {
        painter.drawLine(box.center() - QPointF(4, 0), box.center() + QPointF(4, 0));
        return;
    }
    const QPointF c = box.center();
    painter.drawPolyline(
        QList<QPointF> {c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)});
}

void PanelTableGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // Turns the dirty area into a row range. An area from y 130 to 200 gives (130 - 42) / 40 = 2
    // and (200 - 42) / 40 = 3. A top edge inside the header would give a negative row, so it is
    // raised to 0; without rows the last row is at most -1 and the loops do not run.
    const int firstRow = std::max(0, (area.top() - kHeaderHeight) / kRowHeight);
    const int lastRow
        = std::min(int(_model.rows.size()) - 1, (area.bottom() - kHeaderHeight) / kRowHeight);
    // Header band and row lines across the whole width.
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), macSurface());
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), lineStrong());
    for (int r = firstRow; r <= lastRow; ++r) {
        const int top = kHeaderHeight + r * kRowHeight;
        // The selection tint fills the whole row and so has to be painted before the cells and the
        // left part, or it would cover their text.
        if (_model.selected.contains(_model.rows[r].id))
            painter.fillRect(QRect(0, top, width(), kRowHeight), faintTeal());
        painter.fillRect(QRect(0, top + kRowHeight - 1, width(), 1), line());
    }
    // The value columns go first, under a clip. The clip must be lifted before the divider and the
    // left part, which lie outside it.
    paintRight(painter, firstRow, lastRow);
    painter.setClipping(false);
    painter.fillRect(QRect(kLeftWidth, 0, 1, gridHeight()), line());
    paintLeft(painter, firstRow, lastRow);
}

void PanelTableGrid::paintLeft(QPainter &painter, int firstRow, int lastRow)
{
    painter.fillRect(QRect(0, kHeaderHeight, kLeftWidth, 0), surface());
    paintCheckbox(painter, selectAllRect(), allState(_model));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(textFont({.size = 12}));
    painter.setPen(muted());
    painter.drawText(
        QRect(kCheckWidth, 0, kPositionWidth, kHeaderHeight), Qt::AlignCenter, QStringLiteral("#"));
    const bool fixedSorted = std::any_of(_model.sorts.begin(), _model.sorts.end(),
        [](const TableSort &sort) { return sort.columnId == u"symbol"; });
    painter.setFont(textFont({.size = 12, .weight = 600}));
    painter.setPen(fixedSorted ? accent() : muted());
    painter.drawText(headerRect(-1).adjusted(10, 0, -kMenuWidth, 0),
        Qt::AlignVCenter | Qt::AlignLeft, _model.fixed.label);
    drawGlyph(painter, QRect(kLeftWidth - kMenuWidth, 0, kMenuWidth, kHeaderHeight),
        table_glyphs::moreVert, 16, muted());
    for (int r = firstRow; r <= lastRow; ++r) {
        const PanelTableRow &row = _model.rows[r];
        paintCheckbox(painter, checkboxRect(r),
            _model.selected.contains(row.id) ? Qt::Checked : Qt::Unchecked);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRect position(
            kCheckWidth, kHeaderHeight + r * kRowHeight, kPositionWidth, kRowHeight);
        painter.setFont(textFont({.size = 11.5}));
        painter.setPen(muted());
        // The number is the row's place in the present order, so it changes with sorting.
        painter.drawText(position, Qt::AlignCenter, QString::number(r + 1));
        const QRect company = companyRect(r).adjusted(8, 0, -8, 0);
        const bool named = _model.showsNames && !row.name.isEmpty();
        const QFont symbolFont = textFont({.size = 13, .weight = 700});
        painter.setFont(symbolFont);
        painter.setPen(ink());
        // A named row splits its 40 px in two lines of 16: the symbol takes y 4 to 20 and the name
        // starts at 21, leaving 3 px below. Without a name the symbol is centred in the full
        // height.
        const QRect symbolBox = named ? company.adjusted(0, 4, 0, -20) : company;
        painter.drawText(symbolBox, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(symbolFont).elidedText(row.symbol, Qt::ElideRight, company.width()));
        if (named) {
            const QFont nameFont = textFont({.size = 11});
            painter.setFont(nameFont);
            painter.setPen(muted());
            painter.drawText(company.adjusted(0, 21, 0, -3), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(nameFont).elidedText(row.name, Qt::ElideRight, company.width()));
        }
    }
}

void PanelTableGrid::paintRight(QPainter &painter, int firstRow, int lastRow)
{
    // Keeps a column that is scrolled partly out of view from painting over the fixed left part.
    painter.setClipRect(QRect(kLeftWidth + 1, 0, rightWidth(), height()));
    const int scroll = _scroll->value();
    const int view = rightWidth();
    for (int c = 0; c < _model.columns.size(); ++c) {
        // Skips columns wholly outside the view, so their looks are not computed either. At scroll
        // 150, a column at offset 0 with width 100 ends at 100 and is passed over.
        if (_offsets[c] + _widths[c] < scroll || _offsets[c] > scroll + view)
            continue;
        const PanelTableColumn &column = _model.columns[c];
        const bool numeric = column.kind == u"number";
        const QRect header = headerRect(c);
        // The column's place in the sort list, or -1 when the table is not sorted by it.
        qsizetype priority = -1;
        for (qsizetype i = 0; i < _model.sorts.size(); ++i)
            if (_model.sorts[i].columnId == column.id)
                priority = i;
        const QRect sortArea = header.adjusted(10, 0, -kMenuWidth, 0);
        QString label = compactTableHeader(column.label);
        const bool showUnit = !column.unit.isEmpty() && column.unit != u"%" && column.unit != u"×"
            && column.format != u"currency";
        const QFont labelFont = textFont({.size = 12, .weight = 600});
        const QFontMetrics metrics(labelFont);
        // Room for what follows the label: 15 px for the arrow, 10 more for the sort number when
        // there are several sorts, and 3 px plus the text width for a unit. The second of two
        // sorts without a unit thus reserves 25 px, and the label is elided to what remains.
        int reserved = 0;
        if (priority >= 0)
            reserved += 15 + (_model.sorts.size() >= 2 ? 10 : 0);
        if (showUnit)
            reserved += 3 + QFontMetrics(textFont({.size = 10})).horizontalAdvance(column.unit);
        label = metrics.elidedText(label, Qt::ElideRight, std::max(0, sortArea.width() - reserved));
        const int contentWidth = metrics.horizontalAdvance(label) + reserved;
        // For numbers the label, unit and arrow are pushed to the right as one group. With a right
        // edge of 400 and 80 px of content, x is 321 and the group's last pixel falls on 400.
        int x = numeric ? sortArea.right() - contentWidth + 1 : sortArea.left();
        painter.setFont(labelFont);
        painter.setPen(priority >= 0 ? accent() : muted());
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(label), kHeaderHeight),
            Qt::AlignVCenter | Qt::AlignLeft, label);
        x += metrics.horizontalAdvance(label);
        if (showUnit) {
            painter.setFont(textFont({.size = 10}));
            painter.setPen(muted());
            painter.drawText(
                QRect(x + 3, 0, 60, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft, column.unit);
            x += 3 + QFontMetrics(textFont({.size = 10})).horizontalAdvance(column.unit);
        }
        if (priority >= 0) {
            drawGlyph(painter, QRect(x, 0, 15, kHeaderHeight),
                _model.sorts[priority].direction == TableSortDirection::asc
                    ? table_glyphs::arrowUp
                    : table_glyphs::arrowDown,
                13, accent());
            if (_model.sorts.size() >= 2) {
                painter.setFont(textFont({.size = 9.5, .weight = 700}));
                painter.setPen(accent());
                painter.drawText(QRect(x + 15, 0, 10, kHeaderHeight),
                    Qt::AlignVCenter | Qt::AlignLeft, QString::number(priority + 1));
            }
        }
        drawGlyph(painter, menuRect(c), table_glyphs::moreVert, 16, muted());
        for (int r = firstRow; r <= lastRow; ++r)
            paintPanelCell(painter, cellRect(r, c), look(r, c), numeric, 13);
    }
}

// Changes the point into content coordinates before searching the columns: x 300 at scroll 60
// becomes 300 - 248 - 1 + 60 = 111, which lies in a first column 120 px wide. The left part, the
// divider, the area below the rows and the space right of the last column give none.
std::optional<std::pair<int, int>> PanelTableGrid::valueAt(const QPoint &point) const
{
    if (point.x() <= kLeftWidth || point.y() >= gridHeight())
        return std::nullopt;
    const int x = point.x() - kLeftWidth - 1 + _scroll->value();
    for (int c = 0; c < _offsets.size(); ++c)
        if (x >= _offsets[c] && x < _offsets[c] + _widths[c])
            return std::pair {
                c, point.y() < kHeaderHeight ? -1 : (point.y() - kHeaderHeight) / kRowHeight};
    return std::nullopt;
}

void PanelTableGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // This bound keeps the row index valid. Three rows end at y 162, and the last point inside,
    // 161, gives (161 - 42) / 40 = 2.
    if (at.y() >= gridHeight())
        return;
    const int row = at.y() < kHeaderHeight ? -1 : (at.y() - kHeaderHeight) / kRowHeight;
    if (at.x() < kLeftWidth) {
        if (row < 0) {
            if (selectAllRect().contains(at))
                Q_EMIT allToggled();
            else if (at.x() >= kLeftWidth - kMenuWidth)
                Q_EMIT menuRequested(_model.fixed.id, mapToGlobal(at));
            else if (at.x() >= kCheckWidth + kPositionWidth)
                Q_EMIT sortClicked(_model.fixed.id, shift);
        } else if (at.x() < kCheckWidth) {
            Q_EMIT rowToggled(_model.rows[row].id);
        } else if (at.x() >= kCheckWidth + kPositionWidth) {
            Q_EMIT companyOpened(row);
        }
        return;
    }
    const auto value = valueAt(at);
    if (!value)
        return;
    const auto [column, valueRow] = *value;
    if (valueRow < 0) {
        if (menuRect(column).contains(at))
            Q_EMIT menuRequested(_model.columns[column].id, mapToGlobal(at));
        else
            Q_EMIT sortClicked(_model.columns[column].id, shift);
        return;
    }
    const QRect cell = cellRect(valueRow, column);
    // The cell's rect goes out in screen coordinates, so a receiver can place something beside it
    // without knowing the grid's scroll position.
    Q_EMIT cellOpened(valueRow, column, QRect(mapToGlobal(cell.topLeft()), cell.size()));
}

void PanelTableGrid::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Only a mainly sideways movement scrolls the columns, at half the delta: 120 moves them by 60
    // px. Anything else is ignored so that a parent can use it for vertical scrolling.
    if (_scroll->isVisible() && std::abs(delta.x()) > std::abs(delta.y())) {
        _scroll->setValue(_scroll->value() - delta.x() / 2);
        event->accept();
        return;
    }
    event->ignore();
}

bool PanelTableGrid::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const auto value = valueAt(help->pos());
    // Nothing under the pointer here includes the whole left part, so any tooltip still open is
    // hidden.
    if (!value) {
        QToolTip::hideText();
        return true;
    }
    const auto [column, row] = *value;
    const QString label = _model.columns[column].label;
    QString text;
    // Row -1 is the header, so look() may be called only for rows from 0 up. In the header the
    // menu strip is tested before the sort text, in the same order as for clicks.
    if (row >= 0)
        text = look(row, column).tooltip;
    else if (menuRect(column).contains(help->pos()))
        text = label + QStringLiteral(" column options");
    else
        text = tableSortTooltip(label, _model.sorts, _model.columns[column].id);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, this);
    return true;
}

} // namespace orvex

#include "moc_panel_table_grid.cpp"
