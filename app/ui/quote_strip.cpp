/*
 * Lays out keyed cells in a row that either stretches to the band's width or scrolls sideways. New
 * cells and resizes both end in relayout(), which works from the widget's width and the ordered
 * list of cells to set the height, the row and each cell's place. The hairlines are not drawn as
 * lines: the band is painted in the line colour and shows through the gaps between the cells.
 */
#include "app/ui/quote_strip.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kCellWidth = 96;
constexpr int kCellHeight = 36;

class CellBox : public QWidget {
public:
    CellBox()
        : _label(new StyledText({}, {10, 600, 0.6, 1.2}, &muted)),
          _value(new StyledText({}, {12, 600, 0, 1.2}, &ink))
    {
        setFixedHeight(kCellHeight);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(_label);
        column->addWidget(_value);
        column->addStretch(1);
    }

    void display(const QuoteCell &cell)
    {
        _label->setText(cell.label.toUpper());
        _value->setText(cell.value);
    }

protected:
    // Covers the whole cell, so that the line colour behind the row is left visible only in the
    // gaps.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surface()); }

private:
    StyledText *_label;
    StyledText *_value;
};

} // namespace

QuoteStrip::QuoteStrip(const QList<QuoteCell> &cells, QWidget *parent)
    : QWidget(parent), _scroll(new QScrollArea(this)), _row(new QWidget)
{
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setWidget(_row);
    _scroll->setAttribute(Qt::WA_TranslucentBackground);
    _scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the row's background filling on; a filled row would
    // hide the hairlines.
    _row->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCells(cells);
}

void QuoteStrip::setCells(const QList<QuoteCell> &cells)
{
    _ordered.clear();
    for (const QuoteCell &cell : cells) {
        // The cast holds because the maker passed here is the one place that puts widgets into
        // _cells, and it makes a CellBox.
        auto *box
            = static_cast<CellBox *>(_cells.take(QStringLiteral("quote-cell-") + cell.id, [this] {
                  auto *created = new CellBox;
                  created->setParent(_row);
                  return created;
              }));
        box->display(cell);
        // A child added to a parent that is already visible stays hidden until it is shown.
        box->show();
        _ordered << box;
    }
    _cells.finish();
    relayout();
}

int QuoteStrip::naturalWidth(int cellCount)
{
    return cellCount <= 0 ? 0 : cellCount * kCellWidth + (cellCount - 1);
}

bool QuoteStrip::scrolls() const
{
    // The 2 px are the border, one on each side: five cells need 484, so a width of 486 holds them
    // and 485 scrolls.
    return qMax(0, width() - 2) < naturalWidth(int(_ordered.size()));
}

QSize QuoteStrip::sizeHint() const
{
    return {naturalWidth(int(_ordered.size())) + 2, kCellHeight + 2};
}

void QuoteStrip::resizeEvent(QResizeEvent *)
{
    relayout();
}

void QuoteStrip::relayout()
{
    const int inner = qMax(0, width() - 2);
    const int count = int(_ordered.size());
    const bool scrolling = inner < naturalWidth(count);
    const int rowWidth = scrolling ? naturalWidth(count) : inner;
    // Set before the scroll area's geometry, which reads height(). The resize event this may send
    // runs relayout() again, but the height depends on width and count alone, so the second pass
    // settles on the same value.
    setFixedHeight(
        kCellHeight + 2 + (scrolling ? _scroll->horizontalScrollBar()->sizeHint().height() : 0));
    _scroll->setGeometry(1, 1, inner, height() - 2);
    _row->resize(rowWidth, kCellHeight);
    // Equal shares when stretched; the remainder goes to the first cells.
    const int gaps = qMax(0, count - 1);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // Three cells in 300 px share 298 after two gaps, giving 100, 99 and 99. With no cells the
        // loop is not entered, so nothing is divided by zero.
        const int width = scrolling
            ? kCellWidth
            : (rowWidth - gaps) / count + (i < (rowWidth - gaps) % count ? 1 : 0);
        _ordered[i]->setGeometry(x, 0, width, kCellHeight);
        x += width + 1;
    }
}

void QuoteStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), line(), line(), 3);
}

} // namespace orvex

#include "moc_quote_strip.cpp"
