/*
 * Shows the price-history card and keeps it in step with the chart controller it creates. Range
 * chips, the overlays panel, the compare dialog and the remove icons act on the controller, and
 * the card never changes chart data itself. The controller answers with two signals: changed leads
 * to refresh, which redoes headline, chips, legends and the visible page, while hoverChanged only
 * rewrites the read-out line. The refresh methods use widgets made in the constructor, so the
 * signals are connected, the first refresh run and loading started only after everything is built.
 */
#include "app/stock/chart/stock_chart.h"

#include "app/models/number_format.h"
#include "app/stock/chart/chart_ranges.h"
#include "app/stock/chart/compare_dialog.h"
#include "app/stock/chart/overlays_panel.h"
#include "app/stock/chart/price_chart_area.h"
#include "app/stock/chart/price_painter.h"
#include "app/stock/chart/stock_chart_view.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_actions.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

namespace orvex {

namespace {

// A range chip: ink when selected, faded when its range lacks history.
const KitChipLook kRangeChipLook {.foreground = &ink,
    .selectedFill = &ink,
    .selectedForeground = &surface,
    .fillInset = {1, 2, 1, 2},
    .disabledForeground = &muted,
    .disabledOpacity = 0.4};

// A coloured chip with a dot, a label, a change and an optional close icon.
QWidget *legendChip(const QColor &color, const QString &label, std::optional<double> change,
    std::function<void()> onRemove)
{
    // An empty onRemove gives a chip without a close icon, as for the main symbol and the
    // benchmarks.
    auto *chip = new QWidget;
    chip->setAutoFillBackground(true);
    QPalette palette = chip->palette();
    palette.setColor(QPalette::Window, faintTeal());
    chip->setPalette(palette);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto *dot = new QWidget;
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px").arg(color.name()));
    row->addWidget(dot);
    row->addWidget(new StyledText(label, {12, 600}, &ink));
    // No change is shown muted, and zero counts as a gain: 0.0 is drawn in the positive colour,
    // -0.1 in the negative one.
    row->addWidget(new StyledText(chart::legendChangeText(change), {12, 600},
        !change ? &muted : (*change >= 0 ? &positive : &negative)));
    if (onRemove) {
        auto *close = new KitIconButton(0xE5CD, &muted);
        close->setObjectName(QStringLiteral("chart-compare-remove-") + label);
        QObject::connect(close, &QAbstractButton::clicked, chip, std::move(onRemove));
        row->addWidget(close);
    }
    return chip;
}

// A swatch and a label of the bottom legend.
QWidget *legendItem(const QColor &color, bool round, const QString &label)
{
    auto *item = new QWidget;
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *swatch = new QWidget;
    swatch->setFixedSize(7, 7);
    swatch->setStyleSheet(
        QStringLiteral("background:%1;border-radius:%2px").arg(color.name()).arg(round ? 3 : 0));
    row->addWidget(swatch);
    row->addWidget(new StyledText(label, {11, 400}, &muted));
    return item;
}

// Empties a legend before it is rebuilt. takeAt hands the item over, and deleting a layout item
// does not delete its widget, so both are deleted, the widget first because it is reached through
// the item. The loop ends when nothing is left at index 0.
void clearFlow(FlowLayout *flow)
{
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// A null trailing widget leaves its place out. With a recipe the controller neither reads nor
// saves the user's chart preferences.
StockChart::StockChart(const StockCardContext &context, const QString &symbol, QString currency,
    QWidget *trailing, std::optional<StockChartRecipe> recipe, QWidget *parent)
    : QWidget(parent),
      _api(context.api),
      _chart(new StockChartController(
          context.api, symbol, std::move(recipe), context.chartRanges, this)),
      _currency(std::move(currency))
{
    setObjectName(QStringLiteral("stock-chart"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 16);
    column->setSpacing(0);

    auto *top = new QWidget;
    auto *topFlow = new FlowLayout(top, 16, 10);
    auto *title = new QWidget;
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(new StyledText(QStringLiteral("Price history"), {15, 600}, &ink));
    _headlineChip = new QWidget;
    _headlineChip->setObjectName(QStringLiteral("chart-headline-chip"));
    _headlineChip->setAutoFillBackground(true);
    auto *chipRow = new QHBoxLayout(_headlineChip);
    chipRow->setContentsMargins(8, 4, 8, 4);
    _headline = new StyledText({}, {12, 600}, &positive);
    _headline->setObjectName(QStringLiteral("chart-headline"));
    chipRow->addWidget(_headline);
    titleRow->addWidget(_headlineChip);
    topFlow->addWidget(title);

    auto *toolbar = new QWidget;
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    auto *ranges = new FramedGroup(nullptr, 6);
    auto *rangeRow = new QHBoxLayout(ranges);
    rangeRow->setContentsMargins(2, 0, 2, 0);
    rangeRow->setSpacing(0);
    // refreshChips pairs chip and range by position, so the chips are appended in the order of
    // chartRanges, with none left out.
    for (const QString &range : chart::chartRanges()) {
        auto *chip = new KitChip(range, kRangeChipLook);
        chip->setObjectName(QStringLiteral("chart-range-") + range);
        chip->setFixedHeight(26);
        chip->setFixedWidth(QFontMetrics(textFont({11, 600})).horizontalAdvance(range) + 16);
        connect(
            chip, &QAbstractButton::clicked, this, [this, range] { _chart->selectRange(range); });
        _rangeChips.append(chip);
        rangeRow->addWidget(chip);
    }
    tools->addWidget(ranges);
    tools->addSpacing(10);
    _overlays = new KitButton(KitButton::Kind::outlined, QStringLiteral("Overlays ▾"));
    _overlays->setObjectName(QStringLiteral("chart-overlays"));
    _overlays->setFixedButtonHeight(28);
    connect(_overlays, &QAbstractButton::clicked, this, &StockChart::openOverlays);
    tools->addWidget(_overlays);
    tools->addSpacing(6);
    _compare = new KitButton(KitButton::Kind::outlined, QStringLiteral("Compare"));
    _compare->setObjectName(QStringLiteral("chart-compare"));
    _compare->setGlyph(0xE145, 14);
    _compare->setFixedButtonHeight(28);
    connect(_compare, &QAbstractButton::clicked, this, &StockChart::openCompare);
    tools->addWidget(_compare);
    if (QWidget *window = SectionWindowAction::button(this)) {
        tools->addSpacing(4);
        tools->addWidget(window);
    }
    if (trailing) {
        tools->addSpacing(4);
        tools->addWidget(trailing);
    }
    _toolbarScroll = new QScrollArea;
    _toolbarScroll->setObjectName(QStringLiteral("chart-toolbar"));
    _toolbarScroll->setFrameShape(QFrame::NoFrame);
    _toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _toolbarScroll->viewport()->setAutoFillBackground(false);
    _toolbarScroll->setWidget(toolbar);
    topFlow->addWidget(_toolbarScroll);
    column->addWidget(top);

    _compareLegend = new QWidget;
    _compareLegendLayout = new FlowLayout(_compareLegend, 12, 8);
    column->addSpacing(12);
    column->addWidget(_compareLegend);

    _status = new StyledText({}, {11, 400}, &muted);
    _status->setObjectName(QStringLiteral("chart-status"));
    // The height is fixed so that switching between the hover read-out and the resting text does
    // not move the chart below.
    _status->setFixedHeight(24);
    column->addWidget(_status);
    column->addSpacing(6);

    auto *area = new QWidget;
    // The pages of the stack share this height, so the card keeps its size whether it is loading,
    // failed, empty or drawn.
    area->setFixedHeight(PriceChartArea::kHeight);
    _area = new QStackedLayout(area);
    _progress = new StyledText(QStringLiteral("Loading…"), {11, 400}, &muted);
    static_cast<StyledText *>(_progress)->setAlignment(Qt::AlignCenter);
    _empty = new EmptyState(0xE6E1, QStringLiteral("History unavailable"),
        QStringLiteral("The Go API returned too few prices for this period. Try another range."));
    _empty->setObjectName(QStringLiteral("chart-empty"));
    _canvas = new PriceChartArea(*_chart);
    _area->addWidget(_progress);
    _area->addWidget(_empty);
    _area->addWidget(_canvas);
    column->addWidget(area);
    column->addSpacing(8);

    auto *bottom = new QWidget;
    auto *bottomFlow = new FlowLayout(bottom, 14, 6);
    _legend = new QWidget;
    _legendLayout = new FlowLayout(_legend, 14, 4);
    bottomFlow->addWidget(_legend);
    _meta = new StyledText({}, {11, 400}, &muted);
    _meta->setObjectName(QStringLiteral("chart-meta"));
    bottomFlow->addWidget(_meta);
    column->addWidget(bottom);

    connect(_chart, &StockChartController::changed, this, &StockChart::refresh);
    connect(_chart, &StockChartController::hoverChanged, this, &StockChart::refreshHover);
    refresh();
    _chart->start();
}

void StockChart::setSymbol(const QString &symbol, QString currency)
{
    // The new currency is stored before update, which can emit changed and so lead to a refresh
    // that prints it in the status line. Passing no recipe makes the controller drop one it had.
    _currency = std::move(currency);
    _chart->update(symbol, std::nullopt);
}

QColor StockChart::mainColor() const
{
    // The colour follows the change over the shown range, by the same rule as in refresh: -0.5
    // gives the negative colour, while zero or no change at all gives the positive one.
    const auto headline
        = chart::headlineChange(_chart->range(), _chart->prices(), _chart->previousClose());
    return !headline.change || *headline.change >= 0 ? positive() : negative();
}

void StockChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, rect());
}

void StockChart::refresh()
{
    const auto headline
        = chart::headlineChange(_chart->range(), _chart->prices(), _chart->previousClose());
    const bool gain = !headline.change || *headline.change >= 0;
    // During a load the chip is hidden, because the headline would still be worked out from the
    // earlier prices.
    _headlineChip->setVisible(!_chart->loading() && headline.change.has_value());
    _headline->setText(chart::headlineText(headline));
    _headline->setColor(gain ? &positive : &negative);
    QPalette palette = _headlineChip->palette();
    palette.setColor(QPalette::Window, gain ? positiveSurface() : negativeSurface());
    _headlineChip->setPalette(palette);

    refreshChips();
    refreshLegends();

    if (_failure) {
        _area->removeWidget(_failure);
        delete _failure;
    }
    // The order decides which page wins: loading, then an error, then too few prices, then the
    // canvas. A load that keeps the prices on screen does not report loading, so the canvas stays
    // up. paintPriceChart draws nothing with fewer than two prices, so a single price shows the
    // empty page.
    if (_chart->loading()) {
        _area->setCurrentWidget(_progress);
    } else if (_chart->error()) {
        _failure = new FailurePanel(*_chart->error(), [this] { _chart->load(); });
        _failure->setObjectName(QStringLiteral("chart-failure"));
        _area->addWidget(_failure);
        _area->setCurrentWidget(_failure);
    } else if (_chart->prices().size() < 2) {
        _area->setCurrentWidget(_empty);
    } else {
        _area->setCurrentWidget(_canvas);
    }
    // A new load clears the hover index and emits only changed, so the read-out must be renewed
    // here or it would keep describing the earlier point.
    refreshHover();
}

void StockChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToolbar();
}

// Sizes the scroll area to the toolbar, or to the card where that is narrower. The 20 pixels are
// the column's left and right margins of 10. A card 500 wide leaves 480: a toolbar of 300 gets 300
// and no bar, while one of 620 gets 480 and extra height, so that the horizontal bar does not take
// room from the buttons. adjustSize comes first so that a changed label is measured at its new
// width.
void StockChart::fitToolbar()
{
    QWidget *toolbar = _toolbarScroll->widget();
    toolbar->adjustSize();
    const int available = std::max(0, contentsRect().width() - 20);
    const bool scrolling = toolbar->width() > available;
    _toolbarScroll->setFixedSize(std::min(toolbar->width(), available),
        toolbar->height()
            + (scrolling ? _toolbarScroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void StockChart::refreshChips()
{
    const QStringList &ranges = chart::chartRanges();
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        _rangeChips[i]->setSelected(ranges[i] == _chart->range());
        _rangeChips[i]->setEnabled(_chart->isRangeAvailable(ranges[i]) && !_chart->loading());
    }
    const ChartOverlayPrefs &o = _chart->overlays();
    // Volume and the comparison symbols are not counted, so S&P 500, SMA 20 and volume together
    // give "Overlays (2)". With none on, the number is left out.
    const int on = int(o.showSp500) + int(o.showNasdaq) + int(o.showSma20) + int(o.showSma50)
        + int(o.showSma200) + int(o.showEma) + int(o.showWma) + int(o.showBollinger);
    _overlays->setText(QStringLiteral("Overlays")
        + (on > 0 ? QStringLiteral(" (%1)").arg(on) : QString()) + QStringLiteral(" ▾"));
    // Intraday loads fetch no indicators or benchmarks, so both buttons are locked there. Compare
    // is also locked at the limit that addComparison enforces itself.
    _overlays->setEnabled(!_chart->isIntraday());
    _compare->setEnabled(
        !_chart->isIntraday() && o.compareSymbols.size() < StockChartController::kMaxComparisons);
    // The count changes the width of the Overlays button, so the toolbar must be measured again.
    fitToolbar();
}

void StockChart::refreshLegends()
{
    const QColor main = mainColor();
    clearFlow(_compareLegendLayout);
    const bool compareMode = _chart->isCompareMode();
    _compareLegend->setVisible(compareMode);
    if (compareMode) {
        _compareLegendLayout->addWidget(
            legendChip(main, _chart->symbol(), calculateGrowth(_chart->prices()), {}));
        const ChartOverlayPrefs &o = _chart->overlays();
        if (o.showSp500 && !_chart->sp500Series().isEmpty())
            _compareLegendLayout->addWidget(legendChip(chart::sp500Color(),
                QStringLiteral("S&P 500"), calculateGrowth(_chart->sp500Series()), {}));
        if (o.showNasdaq && !_chart->nasdaqSeries().isEmpty())
            _compareLegendLayout->addWidget(legendChip(chart::nasdaqColor(),
                QStringLiteral("NASDAQ"), calculateGrowth(_chart->nasdaqSeries()), {}));
        // The chips come from the chosen symbols, not from the loaded series, so a symbol whose
        // request failed still has a chip and can be removed. The position k picks the colour, and
        // runLoad stores the series in this same order.
        for (qsizetype k = 0; k < o.compareSymbols.size(); ++k) {
            const QString symbol = o.compareSymbols[k];
            QList<PricePoint> series;
            for (const auto &[name, points] : _chart->compareSeries()) {
                if (name == symbol)
                    series = points;
            }
            _compareLegendLayout->addWidget(legendChip(chart::compareColor(int(k)), symbol,
                calculateGrowth(series), [this, symbol] { _chart->removeComparison(symbol); }));
        }
    }

    clearFlow(_legendLayout);
    _legendLayout->addWidget(legendItem(main, true,
        compareMode                ? _chart->symbol()
            : _chart->isIntraday() ? QStringLiteral("Intraday price")
                                   : QStringLiteral("Daily closing price")));
    if (_chart->overlays().showVolume)
        _legendLayout->addWidget(legendItem(line(), false, QStringLiteral("Volume")));
    if (_chart->overlays().showBollinger && !compareMode && !_chart->isIntraday())
        _legendLayout->addWidget(
            legendItem(QColor(0x94A3B8), false, QStringLiteral("Bollinger Bands")));

    bool anyUnavailable = false;
    for (const QString &range : chart::chartRanges())
        anyUnavailable = anyUnavailable || !_chart->isRangeAvailable(range);
    QStringList meta;
    const QString start
        = chart::dataStartText(_chart->firstDataDate(), _chart->isIntraday(), anyUnavailable);
    if (!start.isEmpty())
        meta.append(start);
    meta.append(_chart->loading() ? QStringLiteral("Loading…")
                                  : QStringLiteral("%1 sessions").arg(_chart->prices().size()));
    _meta->setText(meta.join(QStringLiteral("   ")));
}

void StockChart::refreshHover()
{
    const std::optional<int> hover = _chart->hoverIndex();
    const auto &prices = _chart->prices();
    // The index is checked against the current prices: index 120 with 90 prices falls through to
    // the resting text, as does no hover at all. The flags passed to hoverText are matched by
    // position, so their order must stay daily, compare, SMA 20, 50, 200, band.
    if (hover && *hover < prices.size()) {
        const ChartOverlayPrefs &o = _chart->overlays();
        _status->setText(chart::hoverText(prices[*hover], _chart->indicators(),
            {!_chart->isIntraday(), _chart->isCompareMode(), o.showSma20, o.showSma50, o.showSma200,
                o.showBollinger}));
        _status->setColor(&ink);
        return;
    }
    _status->setText(
        chart::chartStatusText(_chart->isCompareMode(), _chart->isIntraday(), _currency));
    _status->setColor(&muted);
}

void StockChart::openOverlays()
{
    // A second click on the button closes an open panel. The QPointer turns null once the panel is
    // destroyed, and the next click then opens a new one.
    if (_overlaysPanel)
        _overlaysPanel->close();
    else
        _overlaysPanel = OverlaysPanel::open(_overlays, *_chart);
}

void StockChart::openCompare()
{
    // The dialog may report a pick after the card is gone, so the callback holds a QPointer and
    // does nothing when it is null. Duplicates and a full list are turned away in addComparison.
    QPointer<StockChart> self(this);
    showCompareSearchDialog(this, _api, _chart->symbol(), _chart->overlays().compareSymbols,
        [self](const QString &symbol) {
            if (self)
                self->_chart->addComparison(symbol);
        });
}

} // namespace orvex

#include "moc_stock_chart.cpp"
