#include "app/markets/indices/all_indices_card.h"

#include "app/markets/indices/index_widgets.h"
#include "app/ui/filled_box.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr int kTableMinWidth = 900;

const QList<IndexHeadCell> kColumns {{QStringLiteral("Name"), 0},
    {QStringLiteral("Last"), 90, Qt::AlignRight}, {QStringLiteral("Chg %"), 80, Qt::AlignRight},
    {QStringLiteral("Day range"), 130}, {QStringLiteral("52-week range · 50D / 200D ticks"), 240},
    {QStringLiteral("In range"), 64, Qt::AlignRight},
    {QStringLiteral("vs 200D"), 76, Qt::AlignRight}};

QWidget *alignedRight(QWidget *child)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(child);
    return cell;
}

QWidget *quoteRow(const MarketIndexQuote &quote)
{
    const bool quoted = isQuotedPrice(quote.price);
    const std::optional<double> day = indexRangePosition(quote.price, quote.dayLow, quote.dayHigh);
    const std::optional<double> year
        = indexRangePosition(quote.price, quote.yearLow, quote.yearHigh);
    std::optional<double> vs200;
    if (quoted && quote.avg200 && *quote.avg200 != 0)
        vs200 = (*quote.price / *quote.avg200 - 1) * 100;
    auto *name = new QWidget;
    auto *nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    nameRow->addWidget(indexText(quote.name, &ink, 12, 500));
    nameRow->addWidget(indexText(quote.symbol, &muted, 11), 1);
    QWidget *dayBar = day
        ? new IndexRangeBar(*day, {}, {}, {}, quote.name + QStringLiteral(" day range"))
        : indexDash();
    QWidget *yearBar = yearRangeBar(&quote, {.ticks = true});
    return indexTableRow(QStringLiteral("indices-row-") + quote.symbol, 28, kColumns,
        {name,
            indexText(formatIndexValue(quote.symbol, quote.price), &ink, 12, 500, Qt::AlignRight),
            indexChangeCell(changeOf(&quote)), dayBar, yearBar ? yearBar : indexDash(),
            year ? indexText(
                QStringLiteral("%1%").arg(std::round(*year * 100)), &muted, 11, 400, Qt::AlignRight)
                 : indexDash(Qt::AlignRight),
            vs200 ? alignedRight(indexVsPill(*vs200)) : indexDash(Qt::AlignRight)},
        true);
}

QWidget *groupRow(const QString &name)
{
    auto *row = new FilledBox(&paper);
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
        setWidgetResizable(false);
        setWidget(table);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return {kTableMinWidth, widget()->sizeHint().height() + scrollBarRoom()};
    }
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        const int width = std::max(kTableMinWidth, viewport()->width());
        widget()->resize(width,
            widget()->heightForWidth(width) > 0 ? widget()->heightForWidth(width)
                                                : widget()->sizeHint().height());
        setFixedHeight(widget()->height() + scrollBarRoom());
        QScrollArea::resizeEvent(event);
    }

private:
    int scrollBarRoom() const
    {
        return width() < kTableMinWidth ? horizontalScrollBar()->sizeHint().height() : 0;
    }
};

} // namespace

SectionCard *makeAllIndicesCard(
    const IndexBookRef &book, IndicesFilter filter, std::function<void(IndicesFilter)> onFilter)
{
    const QList<const MarketIndexCategory *> shown = filteredCategories(*book, filter);
    auto *table = new QWidget;
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indexTableHeader(kColumns));
    for (const MarketIndexCategory *category : shown) {
        column->addWidget(groupRow(category->name));
        for (const MarketIndexQuote &quote : category->indices)
            column->addWidget(quoteRow(quote));
    }
    column->addStretch(1);
    QList<IndexSegment> segments;
    for (IndicesFilter each : indicesFilters())
        segments.append({indicesFilterLabel(each), indicesFilterKey(each),
            indicesFilterLabel(each) + QStringLiteral(" indices")});
    auto *card = new SectionCard(QStringLiteral("All indices"), new WideTable(table),
        {.subtitle = allIndicesSubtitle(shown),
            .trailing = indexSegmentedControl(
                segments, int(filter), [onFilter](int at) { onFilter(indicesFilters()[at]); }),
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-table"));
    return card;
}

} // namespace orvex
