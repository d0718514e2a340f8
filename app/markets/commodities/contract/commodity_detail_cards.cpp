/*
 * Builds and lays out the cards of a commodity contract page from the state a
 * CommodityDetailController holds. A call to refresh reads the controller, rebuilds the cards
 * through small helpers that each return a finished widget, and swaps them in through replace. The
 * chart, positioning and seasonality cards are remade only when their key changes, while the
 * others are remade on each refresh. The surviving cards are then grouped by rows, and arrange
 * measures or places those groups. Clicks go back to the controller or to the callback that opens
 * another contract, so the cards hold no market state of their own.
 */
#include "app/markets/commodities/contract/commodity_detail_cards.h"

#include "app/markets/commodities/commodity_math.h"
#include "app/markets/commodities/commodity_widgets.h"
#include "app/markets/commodities/contract/commodity_detail_view.h"
#include "app/markets/commodities/contract/commodity_stat_cards.h"
#include "app/models/number_format.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Pixels between cards, used by arrange both down the stack and between two cards that share a
// row.
constexpr int kGap = 8;
const TextStyle kRowStyle {12};
const TextStyle kValueStyle {12, 500};
const TextStyle kSmallStyle {11};
const TextStyle kHeadStyle {10, 600, 0.6};

// The key becomes the object name of the finished card, so each caller has to pass a distinct one
// for the card to be found by name.
QWidget *card(const QString &key, const QString &title, QWidget *body, const QString &subtitle = {})
{
    auto *made = new SectionCard(title, body, {.subtitle = subtitle, .padding = {10, 10, 10, 10}});
    made->setObjectName(key);
    return made;
}

// Clears the margins and spacing that the style would add, so callers decide each gap themselves
// with addSpacing or row margins.
QVBoxLayout *column(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A label at the left and a value at the right, 6 px above and below.
QWidget *valueRow(const QString &key, const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(new StyledText(label, kRowStyle, muted), 1);
    // Blank text and text that is already the missing figure are treated alike and drawn muted. A
    // value of " USD " is shown as "USD" in ink, while "  " becomes the missing figure.
    const bool missing = value.trimmed().isEmpty() || value == missingFigure();
    auto *shown = new StyledText(
        missing ? missingFigure() : value.trimmed(), kValueStyle, missing ? &muted : &ink);
    shown->setObjectName(key + QStringLiteral("-value"));
    layout->addWidget(shown);
    return row;
}

// Works from the year's low and high only after rangeUsable accepts the quote. Otherwise the
// position stays empty, both ends show the missing figure and no bar is added, but the card itself
// still appears.
QWidget *rangeCard(const CommodityQuote &quote)
{
    auto *body = new QWidget;
    auto *layout = column(body);
    const bool usable = rangeUsable(quote);
    const std::optional<double> position
        = usable ? rangePosition(quote.price, quote.yearLow, quote.yearHigh) : std::nullopt;
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *percent = new StyledText(formatRangePosition(position), TextStyle {14, 600, -0.2}, ink);
    percent->setObjectName(QStringLiteral("commodity-range-position"));
    auto *drawdown = new StyledText(drawdownText(quote), kSmallStyle, muted);
    drawdown->setObjectName(QStringLiteral("commodity-range-drawdown"));
    top->addWidget(percent);
    top->addWidget(drawdown, 1);
    layout->addLayout(top);
    // The position can be empty even for a usable range, since rangePosition returns an optional.
    // The bar then goes, while the low and high below it remain.
    if (position) {
        layout->addSpacing(10);
        layout->addWidget(new CommodityRangeBar(position,
            averageTicks(quote.priceAvg50, quote.priceAvg200, quote.yearLow, quote.yearHigh)));
    }
    layout->addSpacing(8);
    auto *ends = new QHBoxLayout;
    auto *low = new StyledText(
        usable ? formatCommodityPrice(quote.yearLow) : missingFigure(), TextStyle {10}, muted);
    low->setObjectName(QStringLiteral("commodity-range-low"));
    auto *high = new StyledText(
        usable ? formatCommodityPrice(quote.yearHigh) : missingFigure(), TextStyle {10}, muted);
    high->setObjectName(QStringLiteral("commodity-range-high"));
    ends->addWidget(low);
    ends->addStretch(1);
    ends->addWidget(high);
    layout->addLayout(ends);
    return card(QStringLiteral("commodity-range-card"), QStringLiteral("52-week range"), body,
        QStringLiteral("0 = 52-week low, 100 = high"));
}

// With chip set, only the percent is used and the text is ignored. Without it, only the text is
// used, and it must equal missingFigure() exactly to be drawn muted.
QWidget *complexValue(const QString &text, std::optional<double> percent, bool chip)
{
    if (chip)
        return new ChangeLabel(percent, 2);
    auto *shown = new StyledText(text, kValueStyle, text == missingFigure() ? &muted : &ink);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return shown;
}

// Lays out one line per ComplexRow with two value cells: the contract's own figure, then the
// median of its complex. The list passed in is the one complexSet builds, so its size, which goes
// into the subtitle, counts the open contract as well.
QWidget *complexCard(const CommodityQuote &quote, const QString &category,
    const QList<CommodityQuote> &complex, int settleWeekday)
{
    auto *body = new QWidget;
    auto *layout = column(body);
    auto *head = new QHBoxLayout;
    head->addStretch(1);
    for (const QString &title : {quote.symbol, category + QStringLiteral(" median")}) {
        auto *text = new StyledText(title, kHeadStyle, muted);
        text->setAlignment(Qt::AlignRight);
        // The heading cells and the value boxes below share this 96 px width. Changing one without
        // the other would move the titles off their columns.
        text->setFixedWidth(96);
        head->addWidget(text);
    }
    layout->addLayout(head);
    layout->addSpacing(10);
    for (const ComplexRow &row : complexRows(quote, complex)) {
        auto *line = new QWidget;
        line->setObjectName(row.key);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 6, 0, 6);
        cells->addWidget(new StyledText(row.label, kRowStyle, ink), 1);
        for (const auto &[text, percent] :
            {std::pair {row.value, row.valuePercent}, std::pair {row.median, row.medianPercent}}) {
            // The fixed-width box holds a leading stretch, which pushes a chip or a text to the
            // right edge whatever its own width is.
            auto *box = new QWidget;
            box->setFixedWidth(96);
            auto *inner = new QHBoxLayout(box);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addStretch(1);
            inner->addWidget(complexValue(text, percent, row.chips));
            cells->addWidget(box);
        }
        layout->addWidget(line);
    }
    return card(QStringLiteral("commodity-complex-card"), QStringLiteral("Within its complex"),
        body, complexSubtitle(category, int(complex.size()), settleWeekday));
}

// A sibling contract that opens its own page.
class SiblingRow : public QWidget {
public:
    // The open callback is kept for the life of the row and called without a check, so it must not
    // be empty.
    SiblingRow(const CommodityQuote &quote, std::function<void()> open) : _open(std::move(open))
    {
        setObjectName(QStringLiteral("related-") + quote.symbol);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new StyledText(commodityDisplayName(quote), kRowStyle, ink));
        names->addWidget(new StyledText(quote.symbol, kSmallStyle, muted));
        row->addLayout(names, 1);
        row->addWidget(new StyledText(formatCommodityPrice(quote.price), kValueStyle, ink));
        // The unit is optional, so both the 4 px gap and the label are left out when there is
        // none.
        if (quote.unit) {
            row->addSpacing(4);
            row->addWidget(new StyledText(*quote.unit, kSmallStyle, muted));
        }
        row->addSpacing(8);
        row->addWidget(new ChangeLabel(quote.changePercent, 2));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release rather than press, and only while the pointer is still inside the row,
        // so dragging off before letting go cancels the click. Both rect() and pos() are in the
        // row's own coordinates.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            _open();
    }

private:
    std::function<void()> _open;
};

} // namespace

// Makes no cards yet; they appear with the first refresh that finds a quote. The controller and
// clock are held by reference and must outlive this widget. An empty makeChart is allowed and
// leaves the chart out.
CommodityDetailCards::CommodityDetailCards(CommodityDetailController &controller, Clock &clock,
    MakeChart makeChart, std::function<void(const Stock &)> openStock, QWidget *parent)
    : CommodityCardStack(parent),
      _controller(controller),
      _clock(clock),
      _makeChart(std::move(makeChart)),
      _openStock(std::move(openStock))
{
}

// Removes the old card at once and takes ownership of the new one as a child. Passing null just
// empties the slot, which is how a card is hidden. The QPointer clears itself if the widget is
// destroyed elsewhere, so the delete then acts on null and does nothing.
void CommodityDetailCards::replace(QPointer<QWidget> &slot, QWidget *made)
{
    delete slot.data();
    slot = made;
    if (made) {
        made->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        made->show();
    }
}

// Brings the stack in line with the controller's present state. It does nothing before the first
// quote, so everything below may rely on one being there. The layout is redone once at the end,
// after all slots are settled.
void CommodityDetailCards::refresh()
{
    const CommodityDetailController &state = _controller;
    if (!state.quote())
        return;
    const CommodityQuote &quote = *state.quote();
    const ChartOverlayPrefs &overlays = state.overlays();
    // Sums up the overlay choices as one string: the 50 day average on, the 200 day off and A and
    // B compared gives "1/0/A,B". The compare symbols have to be part of it, or adding one would
    // leave the old chart standing.
    const QString chartKey = QStringLiteral("%1/%2/%3")
                                 .arg(overlays.showSma50 ? 1 : 0)
                                 .arg(overlays.showSma200 ? 1 : 0)
                                 .arg(overlays.compareSymbols.join(u','));
    // A price update alone leaves the key unchanged, so polling doesn't rebuild the chart. The key
    // starts out empty while a built key has at least its two slashes, so the first refresh with a
    // quote makes the chart.
    if (_makeChart && _chartOverlays != chartKey) {
        _chartOverlays = chartKey;
        auto *toggles = new QWidget;
        auto *row = new QHBoxLayout(toggles);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (const auto &[key, label, on] :
            {std::tuple {"chart-ma50", "50D", state.overlays().showSma50},
                std::tuple {"chart-ma200", "200D", state.overlays().showSma200}}) {
            auto *toggle = new KitButton(KitButton::Kind::outlined, QString::fromLatin1(label));
            toggle->setObjectName(QString::fromLatin1(key));
            toggle->setMinimumSize(40, 24);
            if (on) {
                toggle->setColors(&faintTeal, &ink);
                toggle->setBorderColor(&accent);
            }
            const bool fifty = QLatin1String(key) == QLatin1String("chart-ma50");
            // The target state is fixed when the button is made. That holds because a changed
            // average alters chartKey, which replaces the whole card, buttons included.
            const bool next = !on;
            connect(toggle, &QAbstractButton::clicked, this, [this, fifty, next] {
                _controller.setOverlays(fifty ? ChartOverlayPrefs::Changes {.showSma50 = next}
                                              : ChartOverlayPrefs::Changes {.showSma200 = next});
            });
            row->addWidget(toggle);
        }
        auto *chartCard = new QWidget;
        chartCard->setObjectName(QStringLiteral("commodity-chart-card"));
        // A currency that is missing and one that is empty both fall back to USD, and the optional
        // is dereferenced only on the branch where it holds text. The toggles are handed to the
        // chart maker to place.
        column(chartCard)->addWidget(_makeChart(state.symbol(),
            quote.currency.value_or(QString()).isEmpty() ? QStringLiteral("USD") : *quote.currency,
            state.overlays(), toggles));
        replace(_chart, chartCard);
    }
    replace(_range, rangeCard(quote));
    // The settlement weekday follows the time of the loaded list when there is one, so the
    // subtitle matches the figures shown rather than the moment of drawing.
    const FuturesSession session = futuresSessionAt(state.listAsOf().value_or(_clock.now()));
    const std::optional<QList<CommodityQuote>> complex = state.complexSet();
    replace(_complex,
        complex ? complexCard(quote, state.category(), *complex, session.settleWeekday) : nullptr);

    // Pairs the status with whether data is present. A load passes through the loading status
    // before it is ready, so new data gives a new pair and a new card, while an ordinary quote
    // refresh leaves the card alone. The remembered value starts empty and so differs from the
    // first pair, even one without a status.
    const std::pair cotShown {state.cotStatus(), state.cot().has_value()};
    if (_shownCot != cotShown) {
        _shownCot = cotShown;
        replace(_cot,
            state.cotStatus() ? new CommodityCotCard(
                *state.cotStatus(), state.cot(), [this] { _controller.loadCot(); })
                              : nullptr);
    }
    // Follows the same scheme as the positioning card: an empty status removes the card, and the
    // callback lets the card ask for another load.
    const std::pair seasonalShown {state.seasonalityStatus(), state.seasonality().has_value()};
    if (_shownSeasonality != seasonalShown) {
        _shownSeasonality = seasonalShown;
        replace(_seasonality,
            state.seasonalityStatus() ? new CommoditySeasonalityCard(*state.seasonalityStatus(),
                state.seasonality(), [this] { _controller.loadSeasonality(); })
                                      : nullptr);
    }

    // Stays null when the controller has no record for this contract, and the replace below then
    // removes the card.
    QWidget *related = nullptr;
    if (const std::optional<RelatedContracts> record = state.related()) {
        auto *body = new QWidget;
        auto *layout = column(body);
        int siblings = 0;
        for (const QString &symbol : record->siblings)
            if (const std::optional<CommodityQuote> sibling = state.listQuote(symbol)) {
                // Copied so that the click handler owns its quote. The next list the controller
                // loads replaces its entries, and the row may be clicked long after that.
                const CommodityQuote shown = *sibling;
                layout->addWidget(new SiblingRow(shown, [this, shown] {
                    _openStock(Stock(Stock::Fields {.symbol = shown.symbol,
                        .name = commodityDisplayName(shown),
                        .price = shown.price,
                        .change = shown.change,
                        .changePercent = shown.changePercent,
                        .kind = StockKind::commodity}));
                }));
                ++siblings;
            }
        // The gap separates two groups, so it is added only when both exist. Siblings that the
        // list doesn't hold were skipped and aren't counted: three named but none listed gives no
        // gap.
        if (siblings > 0 && !record->spreads.isEmpty())
            layout->addSpacing(10);
        // Gives the spread rows their leg prices from the loaded list. A symbol that isn't listed
        // and a listed one without a price both come back empty.
        const auto priceOf = [&state](const char *symbol) -> Price {
            const std::optional<CommodityQuote> found
                = state.listQuote(QString::fromLatin1(symbol));
            return found ? found->price : std::nullopt;
        };
        for (const SpreadRow &spread : relatedSpreadRows(record->spreads, priceOf))
            layout->addWidget(valueRow(
                QStringLiteral("related-spread-") + spread.id, spread.label, spread.value));
        related = card(
            QStringLiteral("commodity-related-card"), QStringLiteral("Related contracts"), body);
    }
    replace(_related, related);

    auto *facts = new QWidget;
    auto *factRows = column(facts);
    for (const auto &[key, label, value] :
        {std::tuple {"fact-category", "Category", state.category()},
            std::tuple {"fact-unit", "Unit", quote.unit.value_or(QString())},
            std::tuple {"fact-trade-month", "Trade month", quote.tradeMonth.value_or(QString())},
            std::tuple {"fact-exchange", "Exchange", quote.exchange.value_or(QString())},
            std::tuple {"fact-currency", "Currency", quote.currency.value_or(QString())}})
        factRows->addWidget(valueRow(QString::fromLatin1(key), QString::fromLatin1(label), value));
    replace(_facts,
        card(QStringLiteral("commodity-facts-card"), QStringLiteral("Contract facts"), facts));
    // Has to follow the last replace, since rows() reads the slots as they stand at that moment.
    relayout();
}

// Fixes the order of the cards from top to bottom. Null slots are dropped and a row left empty
// vanishes, so without a complex card the range stands in a row of one.
QList<QList<QWidget *>> CommodityDetailCards::rows() const
{
    QList<QList<QWidget *>> rows;
    const auto add = [&rows](std::initializer_list<QWidget *> cards) {
        QList<QWidget *> row;
        for (QWidget *each : cards)
            if (each)
                row.append(each);
        if (!row.isEmpty())
            rows.append(row);
    };
    add({_chart.data()});
    add({_range.data(), _complex.data()});
    add({_cot.data()});
    add({_seasonality.data()});
    add({_related.data(), _facts.data()});
    return rows;
}

// Judges by the present geometry, so the answer means something only once the cards have been
// placed. A null card gives false, and so does comparing a card with itself, since x is then
// equal.
bool CommodityDetailCards::sideBySide(const QWidget *first, const QWidget *second) const
{
    return first && second && std::abs(first->y() - second->y()) == 0 && first->x() != second->x();
}

// With place false it only measures, and with place true it also sets the geometry. Both passes
// must come to the same total, or the height reserved for the stack would not match the cards in
// it.
int CommodityDetailCards::arrange(int width, bool place) const
{
    const DetailGrid grid = detailGrid(width);
    int y = 0;
    for (const QList<QWidget *> &row : rows()) {
        // A row with a single card takes the full width even on a wide grid, through the loop
        // below.
        if (grid.wide && row.size() == 2) {
            const QList<int> widths {grid.half, grid.half};
            // Both cards in the row get the same height, so the taller one decides: at half width,
            // 120 and 90 px advance y by 120 plus the gap of 8.
            y += (place ? placeEqualHeightRow(row, widths, QPoint(0, y), kGap)
                        : std::max(
                            heightAtWidth(row[0], grid.half), heightAtWidth(row[1], grid.half)))
                + kGap;
            continue;
        }
        for (QWidget *each : row) {
            const int height = heightAtWidth(each, width);
            if (place)
                each->setGeometry(0, y, width, height);
            y += height + kGap;
        }
    }
    // Each row added a gap after itself, so the last one is taken off. Rows of 100 and 50 px bring
    // y to 166 and return 158, and no rows at all give 0 instead of -8.
    return std::max(0, y - kGap);
}

} // namespace orvex

#include "moc_commodity_detail_cards.cpp"
