/*
 * Builds the card with the table of all indices, grouped by category and narrowed by a filter. The
 * rows are built once from the current book, and each registers a handler that writes later quotes
 * into its existing widgets. This works as long as the same rows and figures are present, so the
 * card also registers a shape text that changes when they do. A wide-table scroll area keeps the
 * columns readable on narrow cards.
 */
#include "app/markets/indices/all_indices_card.h"

#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_widgets.h"
#include "app/ui/filled_box.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

// The fixed columns below add up to 680, which leaves 220 for the name, less any spacing.
constexpr int kTableMinWidth = 900;

// quoteRow() passes its cells in this order, one for each column, so a change here needs the same
// change there.
const QList<IndexHeadCell> kColumns {{QStringLiteral("Name"), 0},
    {QStringLiteral("Last"), 90, Qt::AlignRight}, {QStringLiteral("Chg %"), 80, Qt::AlignRight},
    {QStringLiteral("Day range"), 130}, {QStringLiteral("52-week range · 50D / 200D ticks"), 240},
    {QStringLiteral("In range"), 64, Qt::AlignRight},
    {QStringLiteral("vs 200D"), 76, Qt::AlignRight}};

// The figures of a table row that come and go with the quote.
struct QuoteRowFigures {
    // Positions within the day's and the year's range, and the distance from the 200-day average
    // in percent. An empty one is shown as a dash.
    std::optional<double> day;
    std::optional<double> year;
    std::optional<double> vs200;

    explicit QuoteRowFigures(const MarketIndexQuote &quote)
        : day(indexRangePosition(quote.price, quote.dayLow, quote.dayHigh)),
          year(indexRangePosition(quote.price, quote.yearLow, quote.yearHigh))
    {
        // Needs a quoted price and an average other than 0, which is the divisor. A price of 5500
        // against 5000 gives 10.
        if (isQuotedPrice(quote.price) && quote.avg200 && *quote.avg200 != 0)
            vs200 = (*quote.price / *quote.avg200 - 1) * 100;
    }
    // Tells which figures are present, not their values, so a mere price move leaves it the same.
    QString shape() const { return presenceShape({bool(day), bool(year), bool(vs200)}); }
    // Call it only when `year` is set. A position of 0.734 gives "73%".
    QString inRange() const { return QStringLiteral("%1%").arg(std::round(*year * 100)); }
};

IndexRangeFigures dayRange(const MarketIndexQuote &quote, double position)
{
    return {.position = position, .semanticLabel = quote.name + QStringLiteral(" day range")};
}

// Builds one row and registers its handler with `updates`. Figures the quote lacks get no widget,
// and their null pointers later tell the handler to leave them alone.
QWidget *quoteRow(IndexCardUpdates &updates, const MarketIndexQuote &quote)
{
    const QuoteRowFigures figures(quote);
    auto *name = new QWidget;
    auto *nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    StyledText *title = indexText(quote.name, &ink, 12, 500);
    nameRow->addWidget(title);
    nameRow->addWidget(indexText(quote.symbol, &muted, 11), 1);
    StyledText *value
        = indexText(formatIndexValue(quote.symbol, quote.price), &ink, 12, 500, Qt::AlignRight);
    auto *change = new ChangeLabel(changeOf(&quote), 2);
    IndexRangeBar *dayBar
        = figures.day ? new IndexRangeBar(dayRange(quote, *figures.day)) : nullptr;
    // yearRangeBar() is given `updates` itself; the handler below doesn't touch this bar.
    QWidget *yearBar = yearRangeBar(updates, &quote, {.ticks = true});
    StyledText *inRange
        = figures.year ? indexText(figures.inRange(), &muted, 11, 400, Qt::AlignRight) : nullptr;
    IndexPill *vs200 = figures.vs200 ? indexVsPill(*figures.vs200) : nullptr;
    // Captures the widget pointers by value and reads the figures from `now`, not from the quote
    // the row was built with. The row's widgets must therefore still exist when it runs.
    updates.forQuote(quote.symbol, [=](const MarketIndexQuote &now) {
        const QuoteRowFigures nowFigures(now);
        title->setText(now.name);
        value->setText(formatIndexValue(now.symbol, now.price));
        change->setPercent(changeOf(&now), 2);
        // A figure that comes or goes is caught by the card's shape before this runs.
        if (dayBar && nowFigures.day)
            dayBar->setFigures(dayRange(now, *nowFigures.day));
        if (inRange && nowFigures.year)
            inRange->setText(nowFigures.inRange());
        if (vs200 && nowFigures.vs200)
            setVsPercent(*vs200, *nowFigures.vs200);
    });
    return indexTableRow(QStringLiteral("indices-row-") + quote.symbol, 28, kColumns,
        {name, value, indexAlignedRight(change), dayBar ? dayBar : indexDash(),
            yearBar ? yearBar : indexDash(), inRange ? inRange : indexDash(Qt::AlignRight),
            vs200 ? indexAlignedRight(vs200) : indexDash(Qt::AlignRight)},
        true);
}

QWidget *groupRow(const QString &name)
{
    auto *row = new FilledBox(&paper);
    // Uses the name as it comes, while the visible text is in capitals.
    row->setObjectName(QStringLiteral("indices-table-group-") + name);
    row->setFixedHeight(22);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(indexText(name.toUpper(), &muted, 10.5, 600));
    return row;
}

// The table is as wide as the card but never narrower than its columns need.
class WideTable : public QScrollArea {
public:
    explicit WideTable(QWidget *table)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // resizeEvent() sets the table's size, so the scroll area must not do it too.
        setWidgetResizable(false);
        setWidget(table);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return {kTableMinWidth, widget()->sizeHint().height() + scrollBarRoom()};
    }
    // The width may shrink to 100, where the table scrolls sideways, but the full height is kept
    // because there is no vertical bar.
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // At 800 the table stays 900 wide and scrolls; at 1000 it fills the area.
        const int width = std::max(kTableMinWidth, viewport()->width());
        // heightForWidth() is -1 for a table whose height doesn't depend on its width; the size
        // hint is used then.
        widget()->resize(width,
            widget()->heightForWidth(width) > 0 ? widget()->heightForWidth(width)
                                                : widget()->sizeHint().height());
        // Fixing the height can cause another resize. It settles because the height follows from
        // the width and the table, so the next pass sets the same value.
        setFixedHeight(widget()->height() + scrollBarRoom());
        QScrollArea::resizeEvent(event);
    }

private:
    int scrollBarRoom() const
    {
        // Room for the horizontal bar, needed just when the area is narrower than the table's
        // minimum.
        return width() < kTableMinWidth ? horizontalScrollBar()->sizeHint().height() : 0;
    }
};

} // namespace

SectionCard *makeAllIndicesCard(
    const IndexBookRef &book, IndicesFilter filter, std::function<void(IndicesFilter)> onFilter)
{
    auto *updates = new IndexCardUpdates(book);
    // Joins category names, symbols and present figures in table order. A new index, another order
    // or a day range that disappears changes the text, while new prices don't. The filter is
    // captured by value, as the card keeps the one it was built with.
    updates->requireSame([filter](const IndexBook &each) {
        QStringList shape;
        for (const MarketIndexCategory *category : filteredCategories(each, filter)) {
            shape.append(category->name);
            for (const MarketIndexQuote &quote : category->indices)
                shape << quote.symbol << QuoteRowFigures(quote).shape();
        }
        return shape.join(QLatin1Char(' '));
    });
    // These pointers lead into *book and are used only while the card is being built.
    const QList<const MarketIndexCategory *> shown = filteredCategories(*book, filter);
    auto *table = new QWidget;
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indexTableHeader(kColumns));
    for (const MarketIndexCategory *category : shown) {
        column->addWidget(groupRow(category->name));
        for (const MarketIndexQuote &quote : category->indices)
            column->addWidget(quoteRow(*updates, quote));
    }
    column->addStretch(1);
    QList<IndexSegment> segments;
    for (IndicesFilter each : indicesFilters())
        segments.append({indicesFilterLabel(each), indicesFilterKey(each),
            indicesFilterLabel(each) + QStringLiteral(" indices")});
    // The control reports a position, which is looked up in indicesFilters(), and int(filter)
    // marks the current one. The enum's values must therefore match the order of that list.
    auto *card = new SectionCard(QStringLiteral("All indices"), new WideTable(table),
        {.subtitle = allIndicesSubtitle(shown),
            .trailing = indexSegmentedControl(
                segments, int(filter), [onFilter](int at) { onFilter(indicesFilters()[at]); }),
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-table"));
    // Comes last, when the card exists and all rows have registered their handlers.
    updates->attachTo(card);
    return card;
}

} // namespace orvex
