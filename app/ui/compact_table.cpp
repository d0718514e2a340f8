/*
 * Builds the table from child widgets: a header, a hairline, then one line per row, with a detail
 * box below a row that has one. Header and rows hold their own copy of the column list and place
 * cells through the same helpers, so columns line up without shared state. Height is derived from
 * width: a row measures its cells at their column widths and asks the layout again when its width
 * changes. With a minimum width the body sits in a scroll area, which each resize of the table
 * sets up anew. The tag, score bar and arrow are self-painted cells that rely on size policy, size
 * hint or minimum size to be placed well.
 */
#include "app/ui/compact_table.h"

#include "app/models/decimal_text.h"
#include "app/ui/box_painting.h"
#include "app/ui/hairline.h"
#include "app/ui/material_icons.h"
#include "app/ui/styled_text.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

// Measuring and placing a row must both take this off each side, or text would wrap at another
// width than it was measured for.
constexpr int kPadding = 10;
// Has to equal the gap in compact_table_layout.cpp: the widths are computed with that gap taken
// out, and placeCells adds this one back between cells.
constexpr int kCellGap = 8;
const TextStyle kHeaderStyle {10, 600, 0.6};
const TextStyle kTagStyle {10, 700, 0.4, 1.2};

// A cell's height at a width. Cells of a fixed size without a size hint (arrows) keep that size,
// so that they are centred like the text beside them.
int cellHeight(const QWidget *cell, int width)
{
    // A plain widget without a layout has a size hint of -1, so for NavArrow this is qMax(14, -1)
    // = 14.
    return qMax(cell->minimumHeight(),
        cell->hasHeightForWidth() ? cell->heightForWidth(width) : cell->sizeHint().height());
}

// Places the cells of one line (header or row) by the column widths, centred vertically.
void placeCells(
    const QList<QWidget *> &cells, const QList<CompactColumn> &columns, const QRect &area)
{
    const QList<int> widths = compactCellWidths(columns, area.width());
    int x = area.left();
    // The shorter list ends the loop, so a cell without a column is left unplaced.
    for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
        QWidget *cell = cells[i];
        const int height = qMin(area.height(), cellHeight(cell, widths[i]));
        // Fixed-size cells (tags, arrows) keep their own width, aligned like their column.
        int width = widths[i];
        int left = x;
        // A 40 wide tag in a 100 wide column that starts at 10 stays at 10, or moves to 70 when
        // the column is numeric. A tag wider than its column is cut to the column's width.
        if (cell->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
            width = qMin(width, qMax(cell->minimumWidth(), cell->sizeHint().width()));
            if (i < columns.size() && columns[i].numeric)
                left = x + widths[i] - width;
        }
        cell->setGeometry(left, area.top() + (area.height() - height) / 2, width, height);
        // Steps by the column's width, not by the narrowed cell's, so a small tag does not pull
        // the next columns to the left.
        x += widths[i] + kCellGap;
    }
}

// The tallest cell at the widths placeCells will use for the same line width; 0 for a line without
// cells.
int cellsHeight(const QList<QWidget *> &cells, const QList<CompactColumn> &columns, int width)
{
    const QList<int> widths = compactCellWidths(columns, width);
    int height = 0;
    for (int i = 0; i < cells.size() && i < widths.size(); ++i)
        height = qMax(height, cellHeight(cells[i], widths[i]));
    return height;
}

class HeaderLine : public QWidget {
public:
    // The labels are children of the header, which deletes them; the list only keeps them in
    // column order for placeCells.
    explicit HeaderLine(const QList<CompactColumn> &columns) : _columns(columns)
    {
        setObjectName(QStringLiteral("compact-table-header"));
        setFixedHeight(22);
        for (const auto &column : columns) {
            auto *text = new StyledText(column.label.toUpper(), kHeaderStyle, &muted, this);
            text->setAlignment(
                (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            _labels << text;
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        placeCells(_labels, _columns, rect().adjusted(kPadding, 0, -kPadding, 0));
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), paper()); }

private:
    QList<CompactColumn> _columns;
    QList<QWidget *> _labels;
};

// One data row. It adopts the cells it is given, tells the layout its height for a width, and
// handles hover and taps itself.
class RowLine : public QWidget {
public:
    RowLine(const QList<CompactColumn> &columns, const CompactTableRow &row, bool bottomBorder)
        : _columns(columns),
          _cells(row.cells),
          _onTap(row.onTap),
          _selected(row.selected),
          _bottomBorder(bottomBorder)
    {
        if (!row.key.isEmpty())
            setObjectName(row.key);
        for (int i = 0; i < _cells.size(); ++i) {
            // Reparenting makes the row the owner of the cell, so a cell must not be null and can
            // belong to one row only.
            _cells[i]->setParent(this);
            // Text is stretched over the whole column and so needs its own alignment; cells with a
            // fixed policy are moved to the right by placeCells instead.
            if (auto *text = qobject_cast<StyledText *>(_cells[i]);
                text && i < columns.size() && columns[i].numeric)
                text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (_onTap) {
            setCursor(Qt::PointingHandCursor);
            // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse()
            // test in paintEvent depends on.
            setAttribute(Qt::WA_Hover);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The 8 are the 4 px insets above and below that resizeEvent applies. Cells 16 high give
        // 24, raised to 28; cells 32 high give 40.
        return qMax(28, cellsHeight(_cells, _columns, width - 2 * kPadding) + 8);
    }
    // Asks for no width of its own; the height is the one for the current width.
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The height follows the width: wrapped cells need the layout to ask again.
        if (event->oldSize().width() != width())
            updateGeometry();
        // Runs on height changes too, as cells are centred in the height. The bottom border takes
        // one more pixel, so a 28 high row leaves 19 for its cells with a border and 20 without.
        placeCells(_cells, _columns,
            rect().adjusted(kPadding, 4, -kPadding, -4 - (_bottomBorder ? 1 : 0)));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (_selected || (_onTap && underMouse()))
            painter.fillRect(rect(), faintTeal());
        if (_bottomBorder)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the row and released there does not count as a tap. Releases
        // on a cell arrive here too, unless the cell accepts them as NavArrow does.
        if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            _onTap();
    }

private:
    QList<CompactColumn> _columns;
    QList<QWidget *> _cells;
    // Empty for a row that cannot be tapped: no hand cursor, no hover tint, and releases do
    // nothing.
    std::function<void()> _onTap;
    bool _selected;
    bool _bottomBorder;
};

class DetailBox : public QWidget {
public:
    DetailBox(QWidget *detail, bool bottomBorder) : _bottomBorder(bottomBorder)
    {
        setObjectName(QStringLiteral("compact-table-detail"));
        auto *layout = new QVBoxLayout(this);
        // The margins keep the detail widget off the pixel rows where paintEvent draws the
        // hairlines; a child would otherwise paint over them.
        layout->setContentsMargins(0, 1, 0, bottomBorder ? 1 : 0);
        layout->addWidget(detail);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), surface());
        painter.fillRect(QRect(0, 0, width(), 1), line());
        if (_bottomBorder)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }

private:
    bool _bottomBorder;
};

} // namespace

// Takes over the cells and detail widgets of the rows, so the same row list cannot fill a second
// table.
CompactTable::CompactTable(const QList<CompactColumn> &columns, const QList<CompactTableRow> &rows,
    std::optional<int> minWidth, QWidget *parent)
    : QWidget(parent), _minWidth(minWidth), _table(new QWidget)
{
    _table->setObjectName(QStringLiteral("compact-table-body"));
    auto *column = new QVBoxLayout(_table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderLine(columns));
    column->addWidget(new Hairline);
    for (int i = 0; i < rows.size(); ++i) {
        const bool last = i == rows.size() - 1;
        const CompactTableRow &row = rows[i];
        // Exactly one hairline separates neighbours. A row with a detail draws none, because the
        // box draws its own top line, and the last line of the table has none below it.
        column->addWidget(new RowLine(columns, row, !last && !row.detail));
        if (row.detail)
            column->addWidget(new DetailBox(row.detail, !last));
    }

    // Spare height goes below the last row.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!minWidth) {
        layout->addWidget(_table);
        layout->addStretch(1);
        return;
    }
    // Created only with a minimum width; resizeEvent takes a null pointer here as the sign that
    // nothing has to be adjusted.
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("compact-table-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Vertical scrolling is not needed, since resizeEvent fixes the area's height to that of its
    // content.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the viewport, so the table fills the area when there is more room
    // than its minimum width.
    _scroll->setWidgetResizable(true);
    // This wrapper carries the bottom margin that separates the table from the scroll bar, leaving
    // the table's own layout without margins.
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(_table);
    _scroll->setWidget(inner);
    layout->addWidget(_scroll);
    layout->addStretch(1);
}

// The cell has no parent until a row adopts it. RowLine right-aligns text in numeric columns by
// itself, so the numeric option matters for text placed elsewhere.
StyledText *CompactTable::text(const QString &text, const CompactTextOptions &options)
{
    auto *cell = new StyledText(
        text, {12, options.strong ? 600 : 400, 0, 4.0 / 3.0}, options.color ? options.color : &ink);
    cell->setMaxLines(options.maxLines);
    cell->setAlignment((options.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return cell;
}

int CompactTable::tableWidth() const
{
    return _table->width();
}

bool CompactTable::scrolls() const
{
    // Computed by the same function as in resizeEvent rather than stored, so the two cannot
    // disagree for a given width.
    return compactTableFit(width(), _minWidth).scrolls;
}

void CompactTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!_scroll)
        return;
    const CompactTableFit fit = compactTableFit(width(), _minWidth);
    _scroll->setHorizontalScrollBarPolicy(
        fit.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    _scroll->widget()->layout()->setContentsMargins(0, 0, 0, fit.scrolls ? 8 : 0);
    // The minimum is what makes the content wider than the viewport. It goes back to 0 when the
    // table fits, so that the table can shrink again.
    _table->setMinimumWidth(fit.scrolls ? fit.width : 0);
    // Room for the table and, while scrolling, the 8 px margin and the bar: a 100 high table with
    // a 14 high bar gives 122.
    _scroll->setFixedHeight(_table->sizeHint().height()
        + (fit.scrolls ? 8 + _scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

CompactTag::CompactTag(
    const QString &text, ColorGetter color, ColorGetter background, QWidget *parent)
    : QWidget(parent),
      _text(text),
      _color(color ? color : &muted),
      _background(background ? background : &paper)
{
    // The fixed policy is what placeCells looks for to keep the tag at its own width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CompactTag::sizeHint() const
{
    // Measured with the font paintEvent draws with, then rounded up so the text is not cut: an
    // advance of 31.2 becomes 32, plus 4 px on either side makes 40.
    const qreal width = QFontMetricsF(textFont(kTagStyle)).horizontalAdvance(_text);
    return {int(std::ceil(width)) + 8, int(std::ceil(lineAdvance(kTagStyle))) + 2};
}

void CompactTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The getters are called at each paint, so a repaint after a palette change picks up the new
    // colours.
    QColor border = _color();
    border.setAlphaF(0.35f);
    paintBox(painter, QRectF(rect()), _background(), border, 2);
    painter.setFont(textFont(kTagStyle));
    painter.setPen(_color());
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

CompactScoreBar::CompactScoreBar(std::optional<double> score, ColorGetter barColor, QWidget *parent)
    : QWidget(parent), _score(score), _barColor(barColor)
{
    // 30 for the score text, 6 for the gap and at least 12 for the bar; the size hint gives the
    // bar 60.
    setMinimumSize(30 + 6 + 12, 16);
}

QSize CompactScoreBar::sizeHint() const
{
    return {30 + 6 + 60, 16};
}

double CompactScoreBar::fillFraction(std::optional<double> score)
{
    // NaN has to be caught here, as std::clamp would let it through. A score of 73.5 gives 0.735,
    // 140 gives 1 and -5 gives 0.
    if (!score || !std::isfinite(*score))
        return 0;
    return std::clamp(*score / 100.0, 0.0, 1.0);
}

QString CompactScoreBar::scoreText(std::optional<double> score)
{
    if (!score || !std::isfinite(*score))
        return QStringLiteral("—");
    // Not clamped: 140 fills the bar but is still written as 140.
    return fixedDecimal(*score, 1);
}

void CompactScoreBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The 36 are the 30 px text and the 6 px gap. A widget narrower than that gets an empty bar
    // instead of a negative width.
    const qreal barWidth = qMax(0, width() - 36);
    const QRectF bar(0, (height() - 4) / 2.0, barWidth, 4);
    paintBox(painter, bar, line(), Qt::transparent, 2);
    const double fill = fillFraction(_score);
    if (fill > 0) {
        // The clip rounds the fill's outer ends like the track, while the end of a partial fill
        // stays straight. It must be undone before the score is drawn, which lies outside the bar
        // and would be clipped away.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(bar, 2, 2);
        painter.setClipPath(clip);
        painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() * fill, 4), _barColor());
        painter.restore();
    }
    const TextStyle style {12, 600, 0, 4.0 / 3.0};
    painter.setFont(textFont(style));
    painter.setPen(ink());
    painter.drawText(QRectF(width() - 30, 0, 30, height()), Qt::AlignRight | Qt::AlignVCenter,
        scoreText(_score));
}

NavArrow::NavArrow(std::function<void()> onTap, const QString &tooltip, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap))
{
    setFixedSize(14, 14);
    // setFixedSize leaves the size policy alone, so it is set as well; without it placeCells would
    // not align the arrow like its column.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
}

void NavArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(materialIconFont(14));
    painter.setPen(_hovered ? accent() : muted());
    painter.drawText(rect(), Qt::AlignCenter, materialGlyph(0xF57A));
}

void NavArrow::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    // The flag alone changes nothing on screen; the glyph gets its new colour with the repaint.
    update();
    QWidget::enterEvent(event);
}

void NavArrow::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void NavArrow::mouseReleaseEvent(QMouseEvent *event)
{
    // Stops the release from reaching the row below, whose own tap would otherwise run as well.
    event->accept();
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        _onTap();
}

} // namespace orvex

#include "moc_compact_table.cpp"
