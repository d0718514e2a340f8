/*
 * Builds the widgets of the benchmark, spread and mover cards and refreshes them from quotes.
 * Benchmark cells are built with their card, spread tiles on the first apply, and mover rows as
 * symbols appear; later applies change text, visibility and geometry on the widgets already there.
 * Figures arrive as optionals, and helpers such as those in commodity_math turn them into text or
 * a range position. A click on a cell or row hands the quote it last received to the card's open
 * callback. One static table supplies both the spread tiles and the dialog that explains them.
 */
#include "app/markets/commodities/commodity_cards.h"

#include "app/markets/commodities/commodity_math.h"
#include "app/models/number_format.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/metric_tile.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

const TextStyle kComplexStyle {10, 600, 0.6};
const TextStyle kSmallStyle {10};
const TextStyle kNameStyle {12, 600};
const TextStyle kPriceStyle {15, 600};
const TextStyle kRowStyle {12};
const TextStyle kFormulaNameStyle {12, 600};
constexpr int kInfoIcon = 0xE88E;

// The close line scaled between its extremes, the area under it at 10 % and a dot at the end.
class BenchmarkSparkline : public QWidget {
public:
    // The same 40 px as the dash that replaces the chart, so the cell keeps its height when one
    // gives way to the other.
    BenchmarkSparkline() { setFixedHeight(40); }

    // Keeps only the closes, since x positions come from the index and not from the dates. An
    // unchanged list returns early and costs no repaint.
    void setPoints(const QList<BenchmarkPoint> &points)
    {
        QList<double> closes;
        for (const BenchmarkPoint &point : points)
            closes.append(point.close);
        if (closes == _closes)
            return;
        _closes = closes;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // One point makes no line, and the x step divides by size minus one, which would be zero.
        if (_closes.size() < 2)
            return;
        const auto [low, high] = std::minmax_element(_closes.begin(), _closes.end());
        // A flat series has a spread of zero; dividing by 1 instead puts the whole line on the
        // bottom edge.
        const double span = *high - *low > 0 ? *high - *low : 1;
        // The inset leaves room for the end dot, whose radius is 2.5 px.
        const QRectF box = QRectF(rect()).adjusted(1, 3, -3, -3);
        QPainterPath path;
        // Points are spaced evenly, and y is flipped because widget coordinates grow downwards.
        // Closes 10, 20, 15 land at 0, 1/2 and 1 of the width and at 0, 1 and 1/2 of the height
        // above the bottom.
        for (qsizetype i = 0; i < _closes.size(); ++i) {
            const QPointF point(box.left() + box.width() * double(i) / double(_closes.size() - 1),
                box.bottom() - box.height() * (_closes[i] - *low) / span);
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A copy is taken down to the baseline for the fill. The original stays an open line, so
        // the stroke has no sides and its current position is still the last close, where the dot
        // goes.
        QPainterPath area = path;
        area.lineTo(box.right(), box.bottom());
        area.lineTo(box.left(), box.bottom());
        QColor fill = accent();
        fill.setAlphaF(0.10f);
        painter.fillPath(area, fill);
        painter.setPen(QPen(accent(), 1.5));
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawEllipse(path.currentPosition(), 2.5, 2.5);
    }

private:
    QList<double> _closes;
};

QHBoxLayout *spacedRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

// A row that opens its quote when clicked.
class TappableRow : public QWidget {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the click, and a row without a callback ignores it.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onTap)
            onTap();
    }
};

} // namespace

class BenchmarkCell : public TappableRow {
public:
    explicit BenchmarkCell(const QString &symbol)
        : _complex(new StyledText({}, kComplexStyle, muted)),
          _symbol(new StyledText(symbol, kSmallStyle, muted)),
          _name(new StyledText({}, kNameStyle, ink)),
          _price(new StyledText({}, kPriceStyle, ink)),
          _change(new ChangeLabel(std::nullopt, 2)),
          _sparkline(new BenchmarkSparkline),
          _chartDash(commodityDash()),
          _period(new StyledText({}, kSmallStyle, muted)),
          _relation(new StyledText({}, kSmallStyle, muted)),
          _low(new StyledText({}, kSmallStyle, muted)),
          _high(new StyledText({}, kSmallStyle, muted)),
          _range(new CommodityRangeBar(std::nullopt)),
          _rangeGap(new QWidget)
    {
        setObjectName(QStringLiteral("hero-") + symbol);
        setCursor(Qt::PointingHandCursor);
        _sparkline->setObjectName(QStringLiteral("sparkline-") + symbol);
        _chartDash->setFixedHeight(40);
        // The labels are created without a parent; adding them to this layout tree makes the cell
        // own them.
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        auto *top = spacedRow();
        top->addWidget(_complex, 1);
        top->addWidget(_symbol);
        column->addLayout(top);
        column->addWidget(_name);
        auto *prices = spacedRow();
        prices->addWidget(_price, 1);
        prices->addWidget(_change);
        column->addLayout(prices);
        column->addWidget(_sparkline);
        column->addWidget(_chartDash);
        auto *relation = spacedRow();
        relation->addWidget(_period);
        relation->addStretch(1);
        relation->addWidget(_relation);
        column->addLayout(relation);
        column->addWidget(_range);
        column->addWidget(_rangeGap);
        _rangeGap->setFixedHeight(11);
        auto *range = spacedRow();
        range->addWidget(_low);
        range->addStretch(1);
        range->addWidget(_high);
        column->addLayout(range);
    }

    void apply(const BenchmarkCellData &cell, BenchmarkPeriod period)
    {
        CommodityQuote quote = cell.quote.value_or(CommodityQuote {});
        // Without a quote the symbol stands in for the name, and a click then passes on this
        // placeholder quote.
        if (!cell.quote)
            quote.symbol = quote.name = cell.symbol;
        _quote = quote;
        _complex->setText(cell.complex.toUpper());
        _name->setText(commodityDisplayName(quote));
        _price->setText(formatCommodityPrice(quote.price));
        _change->setPercent(quote.changePercent, 2);
        // Two points are the least the sparkline can draw. Exactly one of the chart and the dash
        // is shown.
        const bool chart = cell.points.size() >= 2;
        _sparkline->setVisible(chart);
        _chartDash->setVisible(!chart);
        _sparkline->setPoints(cell.points);
        _sparkline->setAccessibleName(
            QStringLiteral("%1 %2 daily settles").arg(cell.symbol, periodPhrase(period)));
        _period->setText(periodLabel(period));
        _relation->setText(relationTo200Day(quote.price, quote.priceAvg200));
        _low->setText(formatCommodityPrice(quote.yearLow));
        _high->setText(formatCommodityPrice(quote.yearHigh));
        applyRange(quote);
    }

    const CommodityQuote &quote() const { return _quote; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surface()); }

private:
    void applyRange(const CommodityQuote &quote)
    {
        const std::optional<double> position
            = rangePosition(quote.price, quote.yearLow, quote.yearHigh);
        _range->setRange(position,
            averageTicks(quote.priceAvg50, quote.priceAvg200, quote.yearLow, quote.yearHigh));
        // Without a position an 11 px gap stands in for the bar.
        _range->setVisible(position.has_value());
        _rangeGap->setVisible(!position);
    }

    StyledText *_complex;
    StyledText *_symbol;
    StyledText *_name;
    StyledText *_price;
    ChangeLabel *_change;
    BenchmarkSparkline *_sparkline;
    QWidget *_chartDash;
    StyledText *_period;
    StyledText *_relation;
    StyledText *_low;
    StyledText *_high;
    CommodityRangeBar *_range;
    QWidget *_rangeGap;
    CommodityQuote _quote;
};

BenchmarksCard::BenchmarksCard(
    OpenQuote open, std::function<void(BenchmarkPeriod)> onPeriodChanged, QWidget *parent)
    : CommodityCardFrame(
        QStringLiteral("commodities-benchmarks"), QStringLiteral("Benchmarks"), parent),
      _open(std::move(open)),
      _onPeriodChanged(std::move(onPeriodChanged))
{
    QList<QWidget *> tiles;
    // Cells are created in benchmarkSymbols() order and stay in it, so apply can match its data to
    // them by index.
    for (const QString &symbol : benchmarkSymbols()) {
        auto *cell = new BenchmarkCell(symbol);
        // The quote is read when the tap happens, so it is the last one applied.
        cell->onTap = [this, cell] { _open(cell->quote()); };
        _cells.append(cell);
        tiles.append(cell);
    }
    setContent(new MetricTileGrid(tiles, int(tiles.size())), 10);
}

void BenchmarksCard::apply(const QList<BenchmarkCellData> &cells, BenchmarkPeriod period)
{
    // The stored period starts empty, so the first apply gets in here and builds the subtitle and
    // the switch. Later polls with the same period leave the switch alone.
    if (_period != period) {
        _period = period;
        setSubtitle(QStringLiteral("One contract per complex · %1 daily settles")
                        .arg(periodPhrase(period)));
        // The segment index is cast straight to the enum and back, so the labels below must stand
        // in the enum's numeric order. The handler only reports the choice; the cells change when
        // apply is called with the new period.
        const auto changed = [this](int index) { _onPeriodChanged(BenchmarkPeriod(index)); };
        setTrailing(
            new CommoditySegmented(QStringLiteral("benchmark-period"), QStringLiteral("Period"),
                {periodLabel(BenchmarkPeriod::oneMonth), periodLabel(BenchmarkPeriod::sixMonths),
                    periodLabel(BenchmarkPeriod::oneYear)},
                int(period), changed));
    }
    // Data is matched by position, not by symbol, so it must come in the order of
    // benchmarkSymbols(). Extra data is ignored, and cells without data keep what they showed.
    for (qsizetype i = 0; i < cells.size() && i < _cells.size(); ++i)
        _cells[i]->apply(cells[i], period);
}

struct SpreadTile {
    // Becomes the object name of the tile.
    const char *key;
    const char *label;
    const char *caption;
    const char *formula;
};

// SpreadsCard::apply pairs its values with these rows by index, so a spread added, removed or
// moved here needs the same change there. The formulas are only text for the dialog and must be
// kept in step with the calculations in commodity_math by hand.
const SpreadTile kSpreadTiles[] {
    {"spread-brent-wti", "Brent \u2013 WTI", "Per barrel · seaborne premium",
        "BZ \u2212 CL, in $/bbl"},
    {"spread-crack-321", "3-2-1 crack", "Refining margin, $/bbl",
        "(2 × RB × 42 + HO × 42 \u2212 3 × CL) / 3, in $/bbl (RB and HO are $/gal, 42 gal to the "
        "barrel)"},
    {"spread-gold-silver", "Gold / silver", "Ounces of silver per ounce of gold", "GC / SI"},
    {"spread-copper-gold", "Copper / gold", "×1,000 · growth vs. safety", "HG / GC × 1000"},
    {"spread-soy-crush", "Soybean crush", "Board crush, $/bu",
        "ZM × 0.022 + ZL × 0.11 \u2212 ZS / 100, in $/bu (ZM is $/short ton, ZL ¢/lb, ZS ¢/bu; a "
        "bushel yields 44 lb of meal and 11 lb of oil)"},
    {"spread-cattle-crush", "Cattle crush", "Feeding margin, $/head",
        "LE × 12.5 \u2212 GF × 7.5 \u2212 ZC / 100 × 50, in $/head (LE and GF are ¢/lb, ZC ¢/bu; a "
        "750 lb feeder fed 50 bu of corn to 1,250 lb)"},
};

SpreadsCard::SpreadsCard(QWidget *parent)
    : CommodityCardFrame(
        QStringLiteral("commodities-spreads"), QStringLiteral("Key spreads"), parent),
      _content(new QVBoxLayout),
      _body(new QWidget)
{
    setSubtitle(QStringLiteral("Relationships traders watch"));
    auto *info = new KitIconButton(kInfoIcon, muted);
    info->setObjectName(QStringLiteral("spreads-info"));
    info->setToolTip(QStringLiteral("About these spreads"));
    connect(info, &QAbstractButton::clicked, this, [this] { openSpreadsExplanation(this); });
    setTrailing(info);
    _content->setContentsMargins(0, 0, 0, 0);
    _body->setLayout(_content);
    setContent(_body, 10);
}

void SpreadsCard::apply(const CommoditySpreads &spreads)
{
    const QStringList values {formatDollarSpread(spreads.brentWti),
        formatDollarSpread(spreads.crack), formatGoldSilverRatio(spreads.goldSilver),
        formatCopperGoldRatio(spreads.copperGold), formatDollarSpread(spreads.soyCrush),
        formatDollarSpread(spreads.cattleCrush)};
    setNote(spreadsNote(spreads.brentWti, spreads.crack));
    // The tiles are built once, on the first apply; until then the body is empty.
    if (_tiles.isEmpty()) {
        QList<QWidget *> tiles;
        for (const SpreadTile &tile : kSpreadTiles) {
            auto *widget = new MetricTile(QString::fromUtf8(tile.label), {},
                {.upperCaseLabel = false, .caption = QString::fromUtf8(tile.caption)});
            widget->setObjectName(QString::fromLatin1(tile.key));
            // Keeps the value label and not the tile, because only the value changes later. The
            // lookup relies on MetricTile giving that label this object name.
            _tiles.append(widget->findChild<StyledText *>(QStringLiteral("metric-tile-value")));
            tiles.append(widget);
        }
        _content->addWidget(new MetricTileGrid(tiles, 2));
    }
    // The values change in place on every poll.
    for (qsizetype i = 0; i < values.size() && i < _tiles.size(); ++i)
        _tiles[i]->setText(values[i]);
}

void openSpreadsExplanation(QWidget *context)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("spreads-explanation"));
    body->setFixedWidth(360);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SpreadTile &tile : kSpreadTiles) {
        column->addWidget(new StyledText(QString::fromUtf8(tile.label), kFormulaNameStyle, ink));
        auto *formula = new StyledText(QString::fromUtf8(tile.formula), kRowStyle, ink);
        // The longer formulas need several lines at a width of 360.
        formula->setMaxLines(6);
        column->addWidget(formula);
        column->addSpacing(8);
    }
    openDialogFrame(context,
        {.title = QStringLiteral("About these spreads"),
            .body = body,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 420});
}

// A loss or gain bar at 75 % opacity in the colours of the palette shown.
class MoverBar : public QWidget {
public:
    // Repaints only when the side changes; a new length or place is a geometry change, which Qt
    // repaints itself.
    void setLoss(bool loss)
    {
        if (loss == _loss)
            return;
        _loss = loss;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor colour = _loss ? negative() : positive();
        colour.setAlphaF(0.75f);
        QPainter(this).fillRect(rect(), colour);
    }

private:
    bool _loss = false;
};

// One mover: the name, a bar growing from the centre (losses left, gains right) and the value.
class MoverRow : public TappableRow {
public:
    explicit MoverRow(const QString &symbol)
        : _name(new StyledText({}, kRowStyle, ink)),
          _bars(new QWidget),
          _value(new StyledText({}, TextStyle {12, 600}, muted))
    {
        setObjectName(QStringLiteral("mover-") + symbol);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(18);
        // The bar gets a parent but no layout, as its x and width come from the data; placeBar
        // sets them.
        _bar = new MoverBar;
        _bar->setParent(_bars);
        _bar->setObjectName(QStringLiteral("mover-bar-") + symbol);
        // Fixed widths for the name and the value leave each row the same bar area, so the centres
        // line up down the list.
        _name->setFixedWidth(96);
        _value->setFixedWidth(52);
        _value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(_name);
        row->addWidget(_bars, 1);
        row->addWidget(_value);
    }

    // Says whether the bar or the value changed.
    bool apply(const CommodityQuote &quote, double scale)
    {
        // Stored first because placeBar reads both, below and again on each resize.
        _quote = quote;
        _scale = scale;
        _name->setText(commodityDisplayName(quote));
        const QString valueBefore = _value->text();
        // isVisibleTo(this) asks about the bar's own state even while the page is hidden. A hidden
        // bar counts as an empty rectangle, so a bar that appears or goes away is reported as a
        // change.
        const QRect barBefore = _bar->isVisibleTo(this) ? _bar->geometry() : QRect();
        _value->setText(moverValueText(quote.changePercent));
        // Rounded to hundredths of a percent like moversCounts: a change of 0.004 is muted here
        // and flat there, while 0.006 is a gain in both.
        const double hundredths = quote.changePercent && std::isfinite(*quote.changePercent)
            ? std::round(*quote.changePercent * 100)
            : 0;
        _value->setColor(hundredths > 0 ? &positive : hundredths < 0 ? &negative : &muted);
        placeBar();
        return _value->text() != valueBefore
            || (_bar->isVisibleTo(this) ? _bar->geometry() : QRect()) != barBefore;
    }

    // The bar and the value, where the list holds the row.
    QRect movingPart() const
    {
        // Spans the row's full height from the left edge of the bar area, leaving out the name.
        // With a 96 px name and 6 px spacing it starts at x = 102. Adding pos() turns row
        // coordinates into those of the list.
        return QRect(_bars->x(), 0, width() - _bars->x(), height()).translated(pos());
    }

    const CommodityQuote &quote() const { return _quote; }

protected:
    void resizeEvent(QResizeEvent *) override { placeBar(); }

private:
    void placeBar()
    {
        const std::optional<double> change = _quote.changePercent;
        // A scale of 0 means that no mover has a change other than zero, and it would be a
        // division by zero below.
        const bool drawn = change && std::isfinite(*change) && _scale > 0;
        _bar->setVisible(drawn);
        if (!drawn)
            return;
        // Half the area stands for the largest change. With a scale of 4 and an area 200 px wide,
        // a change of -2 has a length of 50 and runs from 50 to 100; +2 runs from 100 to 150.
        const double half = _bars->width() / 2.0;
        const int length = int(std::round(std::abs(*change) / _scale * half));
        const int centre = int(std::round(half));
        const int top = (_bars->height() - 8) / 2;
        _bar->setGeometry(*change < 0 ? centre - length : centre, top, length, 8);
        _bar->setLoss(*change < 0);
    }

    StyledText *_name;
    QWidget *_bars;
    MoverBar *_bar;
    StyledText *_value;
    CommodityQuote _quote;
    // The largest absolute change in the whole list, handed in by MoversCard::apply.
    double _scale = 0;
};

MoversCard::MoversCard(OpenQuote open, QWidget *parent)
    : CommodityCardFrame(QStringLiteral("commodities-movers"), QStringLiteral("Movers"), parent),
      _open(std::move(open)),
      _rows(new QVBoxLayout)
{
    auto *list = new QWidget;
    list->setLayout(_rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(12);
    setContent(list, 10);
}

void MoversCard::apply(const QList<CommodityQuote> &movers, const QString &subtitle)
{
    setSubtitle(subtitle);
    double scale = 0;
    // One scale for the whole list makes bar lengths comparable between rows. Changes of 3 and -4
    // give 4; missing and non-finite ones are left out.
    for (const CommodityQuote &quote : movers)
        if (quote.changePercent && std::isfinite(*quote.changePercent))
            scale = std::max(scale, std::abs(*quote.changePercent));
    QHash<QString, QPointer<MoverRow>> kept;
    QRect changed;
    for (qsizetype i = 0; i < movers.size(); ++i) {
        const CommodityQuote &quote = movers[i];
        // Taking the row out of the old map means that what remains there after the loop are the
        // rows the new list dropped.
        MoverRow *row = _bySymbol.take(quote.symbol);
        if (!row) {
            row = new MoverRow(quote.symbol);
            row->onTap = [this, row] { _open(row->quote()); };
            row->apply(quote, scale);
        } else if (row->apply(quote, scale)) {
            changed |= row->movingPart();
        }
        // Moved to its place in the new order.
        if (_rows->indexOf(row) != i) {
            // Slots 0 to i are settled after each pass, so dropped rows end up behind them. A new
            // row is not in the layout yet, and removing it does nothing.
            _rows->removeWidget(row);
            _rows->insertWidget(int(i), row);
        }
        kept.insert(quote.symbol, row);
    }
    // Deleting a widget also takes it out of its layout. The QPointer is null if the row was
    // destroyed earlier, and deleting null does nothing.
    for (const QPointer<MoverRow> &gone : std::as_const(_bySymbol))
        delete gone.data();
    _bySymbol = kept;
    // A poll moves every mover: their bars and values repaint as one column, which keeps the
    // window's repaint region a rectangle here instead of bands per row and per height.
    _rows->parentWidget()->update(changed);
}

} // namespace orvex

#include "moc_commodity_cards.cpp"
