/*
 * Draws the futures board: a fixed header row over one section per complex, with a row per
 * contract. On each apply the card compares the groups and symbols with those of the last build,
 * rebuilds the rows only if they differ, and then hands every quote to its row through a lookup by
 * symbol. A row rewrites its cells in place and asks for repaints only where the shown value
 * changed, which keeps frequent polls cheap. Taps and group choices leave through the callbacks
 * given to the constructor.
 */
#include "app/markets/commodities/commodity_board_cards.h"

#include "app/markets/commodities/commodity_math.h"
#include "app/models/number_format.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kHeaderStyle {10, 600, 0.6};
const TextStyle kBoardNameStyle {12, 600};
const TextStyle kBoardSymbolStyle {10.5};
const TextStyle kCellStyle {12};
// The fixed columns and spacings add up to 660 and the side margins to 20, so at this width 220 px
// remain for the name column.
constexpr int kBoardMinWidth = 900;

// Whether the text shown changed.
bool changeText(StyledText &text, const QString &shown)
{
    if (text.text() == shown)
        return false;
    text.setText(shown);
    return true;
}

// Compares the formatted text, not the number, so a move too small to show at two decimals does
// not count as a change.
bool changePercent(ChangeLabel &chip, Price percent)
{
    const QString before = chip.text();
    chip.setPercent(percent, 2);
    return chip.text() != before;
}

} // namespace

// One contract of the board, updated in place on each poll.
class BoardRow : public QWidget {
public:
    // Set by the card after construction; while it is empty, taps do nothing.
    std::function<void()> onTap;

    // Builds the cells empty; apply fills them. The widths and spacings here have to match those
    // in headerRow, or the titles would drift away from their columns.
    explicit BoardRow(const QString &symbol)
        : _name(new StyledText({}, kBoardNameStyle, ink)),
          _symbol(new StyledText({}, kBoardSymbolStyle, muted)),
          _last(new StyledText({}, kCellStyle, ink)),
          _change(new ChangeLabel(std::nullopt, 2)),
          _day(new CommodityRangeBar(std::nullopt)),
          _year(new CommodityRangeBar(std::nullopt)),
          _inRange(new StyledText({}, kCellStyle, ink)),
          _vs200(new ChangeLabel(std::nullopt, 2))
    {
        setObjectName(QStringLiteral("commodity-") + symbol);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(26);
        _day->setDashWhenMissing(true);
        _year->setDashWhenMissing(true);
        auto *row = new QHBoxLayout(this);
        // The bottom margin of 1 keeps the cells clear of the hairline drawn in the last pixel
        // row.
        row->setContentsMargins(10, 0, 10, 1);
        row->setSpacing(0);
        auto *name = new QHBoxLayout;
        name->setSpacing(6);
        name->addWidget(_name);
        name->addWidget(_symbol, 1);
        _name->setMinimumWidth(20);
        _symbol->setMinimumWidth(20);
        row->addLayout(name, 1);
        // Wraps each widget in a box of the column's full width. The box is the widget's parent,
        // and repaintBoxIf relies on that to find the area to repaint.
        const auto cell = [row](QWidget *widget, int width, Qt::Alignment alignment) {
            auto *box = new QWidget;
            box->setFixedWidth(width);
            auto *inner = new QHBoxLayout(box);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addWidget(widget, 0, alignment | Qt::AlignVCenter);
            row->addWidget(box);
        };
        _last->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _inRange->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell(_last, 84, Qt::AlignRight);
        cell(_change, 76, Qt::AlignRight);
        row->addSpacing(8);
        // The bar is 8 px narrower than its column and aligned left, which leaves space before the
        // next cell; the 52-week bar below does the same.
        _day->setFixedWidth(112);
        cell(_day, 120, Qt::AlignLeft);
        row->addSpacing(8);
        _year->setFixedWidth(212);
        cell(_year, 220, Qt::AlignLeft);
        cell(_inRange, 64, Qt::AlignRight);
        cell(_vs200, 80, Qt::AlignRight);
    }

    void apply(const CommodityQuote &quote)
    {
        // Kept whole so that a tap opens the contract with the figures of the latest poll.
        _quote = quote;
        _name->setText(commodityDisplayName(quote));
        _symbol->setText(
            quote.unit ? quote.symbol + QStringLiteral(" · ") + *quote.unit : quote.symbol);
        // Computed once for both the 52-week bar and the "In range" figure, so the two cannot
        // disagree.
        const std::optional<double> year
            = rangePosition(quote.price, quote.yearLow, quote.yearHigh);
        const Price distance = distanceFrom200Day(quote.price, quote.priceAvg200);
        // A poll moves every price. Changed cells repaint as boxes the row's height: the
        // window's repaint region then stays a band per group of rows instead of one per text,
        // chip and bar height, and merging it costs less than the pixels.
        repaintBoxIf(_last, changeText(*_last, formatCommodityPrice(quote.price)));
        repaintBoxIf(_change, changePercent(*_change, quote.changePercent));
        repaintBoxIf(_day, _day->setRange(rangePosition(quote.price, quote.dayLow, quote.dayHigh)));
        repaintBoxIf(_year,
            _year->setRange(year,
                averageTicks(quote.priceAvg50, quote.priceAvg200, quote.yearLow, quote.yearHigh)));
        repaintBoxIf(_inRange, changeText(*_inRange, formatRangePosition(year)));
        // The distance is a fraction and the label takes a percentage: 0.053 is passed as 5.3. A
        // missing distance stays missing instead of turning into zero.
        repaintBoxIf(
            _vs200, changePercent(*_vs200, distance ? Price(*distance * 100) : std::nullopt));
    }

    const CommodityQuote &quote() const { return _quote; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the row, so dragging off the row before letting go
        // cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onTap)
            onTap();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), line());
    }

private:
    // The area is in the row's coordinates: the box gives the horizontal extent and the row the
    // full height. It has to be a direct child of the row for box->x() to be right.
    void repaintBoxIf(QWidget *cell, bool changed)
    {
        if (changed) {
            const QWidget *box = cell->parentWidget();
            update(box->x(), 0, box->width(), height());
        }
    }

    StyledText *_name;
    StyledText *_symbol;
    StyledText *_last;
    ChangeLabel *_change;
    CommodityRangeBar *_day;
    CommodityRangeBar *_year;
    StyledText *_inRange;
    ChangeLabel *_vs200;
    CommodityQuote _quote;
};

namespace {

QWidget *headerRow()
{
    auto *header = new QWidget;
    header->setFixedHeight(22);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    // A width of 0 marks the stretching column, used for the name; the others are fixed. The
    // titles go through fromUtf8 because one of them holds a non-ASCII character.
    const auto column = [row](const char *title, int width, bool right) {
        auto *text = new StyledText(QString::fromUtf8(title), kHeaderStyle, muted);
        text->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (width > 0)
            text->setFixedWidth(width);
        row->addWidget(text, width > 0 ? 0 : 1);
    };
    column("Name", 0, false);
    column("Last", 84, true);
    column("Chg %", 76, true);
    row->addSpacing(8);
    column("Day range", 120, false);
    row->addSpacing(8);
    column("52-week range · 50D / 200D ticks", 220, false);
    column("In range", 64, true);
    column("vs 200D", 80, true);
    return header;
}

QWidget *groupRow(const QString &group)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("category-") + group);
    row->setFixedHeight(22);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(new StyledText(group, kHeaderStyle, muted));
    return row;
}

} // namespace

// The header row and _rows share one column inside _table, so the titles scroll sideways together
// with the cells, and rebuildRows can empty _rows without touching the header.
FuturesBoardCard::FuturesBoardCard(
    OpenQuote open, std::function<void(const QString &group)> onSelect, QWidget *parent)
    : CommodityCardFrame(
        QStringLiteral("commodities-board"), QStringLiteral("All futures"), parent),
      _open(std::move(open)),
      _onSelect(std::move(onSelect)),
      _scroll(new QScrollArea),
      _table(new QWidget),
      _rows(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(_table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerRow());
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    column->addLayout(_rows);
    // With a resizable scroll area the table fills a wide viewport, but it stops shrinking at this
    // width and the horizontal scroll bar takes over.
    _table->setMinimumWidth(kBoardMinWidth);
    _scroll->setObjectName(QStringLiteral("futures-board-scroll"));
    _scroll->setWidget(_table);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    _table->setAutoFillBackground(false);
    setContent(_scroll, 0);
}

int FuturesBoardCard::tableWidth() const
{
    return _table->width();
}

// The order matters: the rows are rebuilt before the quotes are applied, so each symbol in groups
// has a row by the time it is looked up.
void FuturesBoardCard::apply(const QList<QuoteGroup> &groups, const QString &selected)
{
    int count = 0;
    QStringList structure;
    for (const QuoteGroup &group : groups) {
        count += int(group.second.size());
        // The mark sets a group's name apart from the symbols, so a contract moving between
        // groups, a reordering or a new group all change the list. Prices are not part of it, so
        // an ordinary poll keeps the existing rows.
        structure.append(QLatin1Char('#') + group.first);
        for (const CommodityQuote &quote : group.second)
            structure.append(quote.symbol);
    }
    setSubtitle(boardSubtitle(count));
    // The segmented control is replaced only when the selection differs, so polls leave it alone.
    // Its callback turns the index back into a name using its own copy of options, and that name
    // comes back here as selected.
    if (selected != _selected) {
        _selected = selected;
        QStringList options {QStringLiteral("All")};
        options += commodityComplexes();
        setTrailing(new CommoditySegmented(QStringLiteral("futures-filter"),
            QStringLiteral("Group"), options, int(options.indexOf(selected)),
            [this, options](int index) { _onSelect(options.value(index)); }));
    }
    if (structure != _structure) {
        _structure = structure;
        rebuildRows(groups);
    }
    for (const QuoteGroup &group : groups)
        for (const CommodityQuote &quote : group.second)
            _bySymbol.value(quote.symbol)->apply(quote);
    // The scroll area is as tall as the table; the table scrolls only sideways.
    _scroll->setFixedHeight(_table->sizeHint().height()
        + (_scroll->horizontalScrollBar()->isVisible() ? _scroll->horizontalScrollBar()->height()
                                                       : 0));
}

void FuturesBoardCard::rebuildRows(const QList<QuoteGroup> &groups)
{
    // Deleting a layout item does not delete its widget, so both are deleted. Group rows and
    // contract rows share this layout and go together.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The map holds plain pointers to the rows just deleted, so it has to be emptied before it is
    // filled again.
    _bySymbol.clear();
    for (const QuoteGroup &group : groups) {
        _rows->addWidget(groupRow(group.first));
        for (const CommodityQuote &quote : group.second) {
            auto *row = new BoardRow(quote.symbol);
            // Reads the quote at the moment of the tap, not when the row is built, so it carries
            // the last applied prices. The row owns this callback, so the captured pointer lives
            // as long as the callback does.
            row->onTap = [this, row] { _open(row->quote()); };
            _rows->addWidget(row);
            _bySymbol.insert(quote.symbol, row);
        }
    }
}

} // namespace orvex

#include "moc_commodity_board_cards.cpp"
