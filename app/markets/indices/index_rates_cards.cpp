/*
 * Builds the Treasury curve card and the dollar and currency card from an index book, then keeps
 * both current in place. Each factory derives what can be shown, builds widgets for those parts
 * alone, and registers callbacks with an IndexCardUpdates that is attached to the card at the end.
 * The requireSame callbacks describe which curves, labels, quotes or rows are present, and the
 * refresh callbacks depend on that description when they dereference optional figures. The same
 * derivation helpers serve both the first build and later updates, so the two cannot drift apart.
 */
#include "app/markets/indices/index_rates_cards.h"

#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_view.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/flow_layout.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Halves the opacity of the strong line colour. It is computed on each call, so it follows the
// current palette.
QColor gridColour()
{
    QColor colour = lineStrong();
    colour.setAlphaF(0.5f);
    return colour;
}

// Pairs a drawable series with its label. The label appears in the legend and also identifies the
// curve in the card's requireSame string.
struct DrawnCurve {
    QString label;
    CurveSeries series;
};

// Leaves out curves with fewer than two points. Today's curve must stay last: CurveChart::plot
// highlights the final series, and curveLegend walks backwards to list it first.
QList<DrawnCurve> drawnCurves(const CurvePoints &points)
{
    QList<DrawnCurve> curves;
    if (points.avg200.size() >= 2)
        curves.append({QStringLiteral("200-day avg"), {points.avg200, &lineStrong, 1.25, false}});
    if (points.avg50.size() >= 2)
        curves.append({QStringLiteral("50-day avg"), {points.avg50, &muted, 1.25, true}});
    if (points.today.size() >= 2)
        curves.append({QStringLiteral("Today"), {points.today, &accent, 2, false}});
    return curves;
}

// Draws the yield curves with axis, maturity and value labels into a cached picture. New data
// enters through setCurves, which derives the axis again; painting only reads the stored state.
class CurveChart : public QWidget {
public:
    CurveChart(const QList<DrawnCurve> &curves, const QList<QPointF> &today)
    {
        setObjectName(QStringLiteral("indices-curve-chart"));
        setFixedHeight(150);
        setCurves(curves, today);
    }

    void setCurves(const QList<DrawnCurve> &curves, const QList<QPointF> &today)
    {
        // Points alone are compared, as a series also carries its colour and pen settings. Today's
        // points are compared separately because a single point is absent from the curves yet
        // still gets a value label.
        QList<QList<QPointF>> lines;
        for (const DrawnCurve &curve : curves)
            lines.append(curve.series.points);
        if (lines == _lines && today == _today)
            return;
        _curves = curves;
        _lines = lines;
        _today = today;
        setAccessibleName(curveSummary(today));
        // The axis must be derived from the new lines before the next paint, since plot() takes
        // its vertical limits and grid step from it.
        _axis = curveAxis(lines);
        _picture.invalidate();
        update();
    }

    CurvePlot plot() const
    {
        // Leaves 30 pixels on the left for axis labels and 20 of the fixed 150 below for
        // maturities. At width 400 the plot spans 30 to 386. The floor of 31 keeps it at least one
        // pixel wide in a very narrow widget.
        CurvePlot plot {.plot = QRectF(QPointF(30, 18), QPointF(std::max(width() - 14, 31), 130)),
            .yMin = _axis.yMin,
            .yMax = _axis.yMax,
            .gridStep = _axis.step,
            .gridColor = gridColour(),
            .dotBackground = surface()};
        for (const DrawnCurve &curve : _curves)
            plot.series.append(curve.series);
        // Matches the threshold in drawnCurves: with two or more points today's curve is present
        // and last. Otherwise no index is set, so an average is not highlighted in its place.
        if (_today.size() >= 2)
            plot.highlighted = int(plot.series.size()) - 1;
        return plot;
    }

protected:
    bool event(QEvent *event) override
    {
        // Curve, grid and text colours are part of the kept picture, so a palette change makes it
        // stale.
        if (event->type() == QEvent::PaletteChange)
            _picture.invalidate();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        _picture.draw(*this, painter, [this](QPainter &onPicture) { paintChart(onPicture); });
    }

private:
    void paintChart(QPainter &painter) const
    {
        const CurvePlot shown = plot();
        paintCurve(painter, shown);
        painter.setFont(textFont({10, 400}));
        painter.setPen(muted());
        // Counts the grid intervals, rounding away floating-point error. A range of 3 to 5 with
        // step 0.5 gives 4 intervals, and the inclusive loop draws 5 labels. Each value is
        // computed from its index so that errors do not build up.
        const int lines = int(std::round((_axis.yMax - _axis.yMin) / _axis.step));
        for (int i = 0; i <= lines; ++i) {
            const double value = _axis.yMin + i * _axis.step;
            // Only the vertical coordinate is used here; 0.25 merely supplies some maturity for
            // the conversion.
            const qreal y = curvePoint(shown, 0.25, value).y();
            // The text box ends at 26, four pixels short of the plot, and is centred on its grid
            // line. Steps below 1 need a decimal, otherwise 3.5 could not be told from a whole
            // number.
            painter.drawText(QRectF(0, y - 6, 26, 12), Qt::AlignRight | Qt::AlignVCenter,
                fixedDecimal(value, _axis.step >= 1 ? 0 : 1));
        }
        // Here only the horizontal coordinate matters. The labels span 134 to 148, between the
        // plot's bottom at 130 and the widget's at 150.
        for (const TreasuryTenor &tenor : treasuryTenors()) {
            const qreal x = curvePoint(shown, tenor.years, _axis.yMin).x();
            painter.drawText(
                QRectF(x - 16, 134, 32, 14), Qt::AlignHCenter | Qt::AlignTop, tenor.label);
        }
        painter.setFont(textFont({10, 700}));
        painter.setPen(ink());
        for (const QPointF &point : _today) {
            const QPointF at = curvePoint(shown, point.x(), point.y());
            // The first tenor sits near the axis: its value stays right of the axis labels.
            const qreal left = std::clamp(at.x() - 20, shown.plot.left() + 2, width() - 40.0);
            // The label sits 20 pixels above its point and is 12 tall, leaving 8 pixels between
            // them. A point at the plot's top, 18, would put it at -2, so it is held at 0.
            painter.drawText(QRectF(left, std::max(0.0, at.y() - 20), 40, 12), Qt::AlignCenter,
                fixedDecimal(point.y(), 2));
        }
    }

    QList<DrawnCurve> _curves;
    QList<QList<QPointF>> _lines;
    QList<QPointF> _today;
    CurveAxis _axis;
    IndexPaintCache _picture;
};

class LegendSample : public QWidget {
public:
    explicit LegendSample(CurveSeries series) : _series(std::move(series)) { setFixedSize(18, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(_series.color(), _series.width);
        // Qt measures dash patterns in pen widths, so dividing by the width gives dashes of 3
        // pixels: at 1.25, 2.4 units times 1.25 is 3.
        if (_series.dashed)
            pen.setDashPattern({3 / _series.width, 3 / _series.width});
        painter.setPen(pen);
        painter.drawLine(QPointF(0, 5), QPointF(18, 5));
    }

private:
    CurveSeries _series;
};

QWidget *curveLegend(const QList<DrawnCurve> &curves)
{
    auto *legend = new QWidget;
    auto *flow = new FlowLayout(legend, 12, 4);
    // Runs in reverse of the drawing order, so today's curve heads the legend.
    for (qsizetype i = curves.size() - 1; i >= 0; --i) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new LegendSample(curves[i].series));
        row->addWidget(indexText(curves[i].label, &muted, 10.5));
        flow->addWidget(item);
    }
    return legend;
}

// An empty member means that a figure needed for that spread is missing, which differs from a
// spread of zero. spreadRow selects one through a pointer to member.
struct CurveSpreads {
    std::optional<int> spread10y3m;
    std::optional<int> spread30y5y;
    std::optional<int> vs200;
};

CurveSpreads curveSpreads(const IndexBook &book)
{
    const MarketIndexQuote *tenYear = book[QStringLiteral("^TNX")];
    const std::optional<double> tenYearPrice = book.quotedPrice(QStringLiteral("^TNX"));
    // The three results follow the order of the struct's members. The ten-year quote is
    // dereferenced only when its price is present, which stands in for a null check on the
    // pointer.
    return {basisPoints(tenYearPrice, book.quotedPrice(QStringLiteral("^IRX"))),
        basisPoints(
            book.quotedPrice(QStringLiteral("^TYX")), book.quotedPrice(QStringLiteral("^FVX"))),
        basisPoints(tenYearPrice, tenYearPrice ? tenYear->avg200 : std::nullopt)};
}

// The member pointer chooses the figure, so one function serves all three spread rows.
QWidget *spreadRow(IndexCardUpdates &updates, const QString &key, const QString &label,
    std::optional<int> CurveSpreads::*spread)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    row->setFixedHeight(24);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->addWidget(indexText(label, &muted), 1);
    // Starts empty because show, called below, fills it through the same path that later updates
    // take.
    StyledText *value = indexText(QString(), &muted, 12, 500, Qt::AlignRight);
    cells->addWidget(value);
    const auto show = [value, spread](const IndexBook &book) {
        const std::optional<int> bp = curveSpreads(book).*spread;
        // Tests whether a value is present, not whether it is nonzero, so a spread of 0 keeps the
        // ink colour and only a missing one is muted.
        showIndexText(*value, formatBp(bp), bp ? &ink : &muted);
        return true;
    };
    show(*updates);
    updates.add(show);
    return row;
}

// What the dollar strip shows of a book; the parts without a figure are left out.
struct DxyFigures {
    // Points into the book, so it is valid only while that book lives. The order of these members
    // matters: they are initialised as declared, and position and caption read price, while
    // caption also reads points.
    const MarketIndexQuote *dxy;
    std::optional<double> price;
    std::optional<double> position;
    QList<IndexClosePoint> points;
    std::optional<QString> caption;

    explicit DxyFigures(const IndexBook &book)
        : dxy(book[QStringLiteral("DX-Y.NYB")]),
          price(dxy ? dxy->price : std::nullopt),
          position(dxy ? indexRangePosition(price, dxy->yearLow, dxy->yearHigh) : std::nullopt),
          points(dxy ? dxy->sparkline : QList<IndexClosePoint>()),
          caption(dxyCaption(price, points))
    {
    }
    // Encodes presence only. New prices leave it unchanged, while losing the quote, position,
    // sparkline or caption alters it.
    QString shape() const
    {
        return presenceShape({dxy != nullptr, bool(position), points.size() >= 2, bool(caption)});
    }
    QString value() const { return dxy ? formatIndexValue(dxy->symbol, price) : missingFigure(); }
    // Needs a position, so callers check it or hold the range label built under that check. A
    // position of 0.634 becomes 63.4 and shows as 63%.
    QString rangeText() const
    {
        return QStringLiteral("%1% of 52-week range").arg(std::round(*position * 100));
    }
};

QWidget *dxyStrip(IndexCardUpdates &updates)
{
    const DxyFigures figures(*updates);
    const auto &[dxy, price, position, points, caption] = figures;
    // Guards the callback at the end of this function: each optional widget exists exactly when
    // its figure did at build time, and this string holds that true for later books.
    updates.requireSame([](const IndexBook &book) { return DxyFigures(book).shape(); });
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *change = new QWidget;
    auto *changeRow = new QHBoxLayout(change);
    changeRow->setContentsMargins(0, 0, 0, 0);
    auto *changeLabel = new ChangeLabel(changeOf(dxy), 2);
    changeRow->addWidget(changeLabel);
    changeRow->addStretch(1);
    // Remains null without a position. The null goes into indexColumn with the other widgets, and
    // the update callback tests it too.
    StyledText *range = nullptr;
    if (position) {
        range = indexText(figures.rangeText(), &muted, 10.5);
        range->setObjectName(QStringLiteral("indices-dxy-range"));
    }
    StyledText *value = indexText(figures.value(), &ink, 16, 600);
    row->addWidget(indexColumn(
        {indexText(QStringLiteral("US Dollar Index"), &muted, 11, 600), value, change, range}, 3));
    IndexSparkline *spark = nullptr;
    if (points.size() >= 2) {
        spark = new IndexSparkline(
            points, 32, QStringLiteral("US Dollar Index, 6-month weekly closes"));
        spark->setObjectName(QStringLiteral("indices-dxy-spark"));
    }
    StyledText *captionText = nullptr;
    if (caption) {
        captionText = indexText(*caption, &muted, 10.5);
        captionText->setObjectName(QStringLiteral("indices-dxy-caption"));
    }
    row->addWidget(indexColumn({spark, captionText}, 4), 1);
    // Recomputes every figure from the new book and captures widget pointers only. Capturing the
    // figures above would freeze old values and keep a pointer into the earlier book.
    updates.add([=](const IndexBook &book) {
        const DxyFigures now(book);
        value->setText(now.value());
        changeLabel->setPercent(changeOf(now.dxy), 2);
        if (range)
            range->setText(now.rangeText());
        if (spark)
            spark->setCloses(now.points);
        if (captionText)
            captionText->setText(*now.caption);
        return true;
    });
    return strip;
}

// Used for the header and for every row, so the columns line up. Cells in pairTable must be listed
// in this order.
const QList<IndexHeadCell> kPairColumns {{QStringLiteral("Pair"), 0},
    {QStringLiteral("Last"), 56, Qt::AlignRight}, {QStringLiteral("Chg %"), 58, Qt::AlignRight},
    {QStringLiteral("52-week"), 64}};

// Leaves out the dollar index, which the strip above the table already shows. The pointers refer
// to quotes inside the book, so the list must not be kept beyond it. Without an FX category it is
// empty.
QList<const MarketIndexQuote *> fxPairs(const IndexBook &book)
{
    QList<const MarketIndexQuote *> pairs;
    if (const MarketIndexCategory *fx = book.category(QStringLiteral("FX")))
        for (const MarketIndexQuote &quote : fx->indices)
            if (quote.symbol != QLatin1String("DX-Y.NYB"))
                pairs.append(&quote);
    return pairs;
}

QWidget *pairTable(IndexCardUpdates &updates)
{
    // The string keeps the pairs' order as well as their symbols, so a reordered category also
    // counts as a change. Rows are never moved in place.
    updates.requireSame([](const IndexBook &book) {
        QStringList symbols;
        for (const MarketIndexQuote *pair : fxPairs(book))
            symbols.append(pair->symbol);
        return symbols.join(QLatin1Char(' '));
    });
    // The header is added regardless, so a book without pairs yields a table with the header
    // alone.
    QList<QWidget *> rows {indexTableHeader(kPairColumns)};
    for (const MarketIndexQuote *pair : fxPairs(*updates)) {
        auto *label = new QWidget;
        auto *labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(6);
        labelRow->addWidget(indexText(fxPairLabel(pair->symbol), &ink, 12, 600));
        StyledText *name = indexText(pair->name, &muted);
        labelRow->addWidget(name, 1);
        StyledText *value
            = indexText(formatIndexValue(pair->symbol, pair->price), &ink, 12, 500, Qt::AlignRight);
        auto *change = new ChangeLabel(changeOf(pair), 2);
        rows.append(indexTableRow(QStringLiteral("indices-fx-") + pair->symbol, 24, kPairColumns,
            {label, value, indexAlignedRight(change), yearRangeBar(updates, pair)}));
        // Each row refreshes from its own symbol's quote. The label made from the symbol needs no
        // update because the symbol is fixed for the row's lifetime.
        updates.forQuote(pair->symbol, [name, value, change](const MarketIndexQuote &now) {
            name->setText(now.name);
            value->setText(formatIndexValue(now.symbol, now.price));
            change->setPercent(changeOf(&now), 2);
        });
    }
    return indexColumn(rows);
}

} // namespace

SectionCard *makeTreasuryCurveCard(const IndexBookRef &book, IndexExplain explain)
{
    auto *updates = new IndexCardUpdates(book);
    const QString tenYearSymbol = QStringLiteral("^TNX");
    const CurvePoints points = treasuryCurvePoints(*book);
    const std::optional<QString> shape = curveShape(curveSpreads(*book).spread10y3m);
    const QList<DrawnCurve> curves = drawnCurves(points);
    // Curve labels stand for the curves on show, so with all three present the string starts
    // "200-day avg 50-day avg Today". If one average drops below two points its label goes and the
    // string differs. The last part covers the shape badge and the button's quote.
    updates->requireSame([tenYearSymbol](const IndexBook &each) {
        QStringList labels;
        for (const DrawnCurve &curve : drawnCurves(treasuryCurvePoints(each)))
            labels.append(curve.label);
        labels.append(presenceShape(
            {bool(curveShape(curveSpreads(each).spread10y3m)), each[tenYearSymbol] != nullptr}));
        return labels.join(QLatin1Char(' '));
    });

    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (shape) {
        IndexPill *badge = indexBadge(*shape);
        badge->setObjectName(QStringLiteral("indices-curve-shape"));
        row->addWidget(badge);
        updates->add([badge](const IndexBook &each) {
            // Only the presence of a shape is pinned, so the badge may change from one shape to
            // another in place. The dereference relies on that presence.
            badge->setText(*curveShape(curveSpreads(each).spread10y3m));
            return true;
        });
    }
    if ((*book)[tenYearSymbol])
        row->addWidget(indexExplainButton(
            *updates, tenYearSymbol, QStringLiteral("About the 10-year yield"), explain));

    QWidget *chart;
    // This message needs no update callback: once any curve can be drawn, its label alters the
    // requireSame string.
    if (curves.isEmpty()) {
        chart = new IndexBlock(
            indexText(QStringLiteral("Treasury yields unavailable"), &muted), false);
    } else {
        auto *plot = new CurveChart(curves, points.today);
        chart = new IndexBlock(indexColumn({plot, curveLegend(curves)}, 4), false, {10, 8, 10, 0});
        // Only the chart is refreshed. The legend holds labels and pen styles, which stay the same
        // as long as the set of curves does.
        updates->add([plot](const IndexBook &each) {
            const CurvePoints now = treasuryCurvePoints(each);
            plot->setCurves(drawnCurves(now), now.today);
            return true;
        });
    }
    QWidget *spreads = indexColumn({indexSubHeading(QStringLiteral("Spreads")),
        spreadRow(*updates, QStringLiteral("indices-spread-10y3m"), QStringLiteral("10Y – 3M"),
            &CurveSpreads::spread10y3m),
        spreadRow(*updates, QStringLiteral("indices-spread-30y5y"), QStringLiteral("30Y – 5Y"),
            &CurveSpreads::spread30y5y),
        spreadRow(*updates, QStringLiteral("indices-spread-10y200d"),
            QStringLiteral("10Y vs 200-day"), &CurveSpreads::vs200)});
    auto *card = new SectionCard(QStringLiteral("Treasury curve"),
        indexColumn({chart, new IndexBlock(spreads)}),
        {.subtitle = QStringLiteral("Yield by maturity, %"), .trailing = actions, .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-curve"));
    updates->attachTo(card);
    return card;
}

SectionCard *makeDollarFxCard(const IndexBookRef &book, IndexExplain explain)
{
    auto *updates = new IndexCardUpdates(book);
    const QString dollar = QStringLiteral("DX-Y.NYB");
    // The button exists only if the dollar quote does. That presence needs no requireSame of its
    // own here, as DxyFigures::shape already includes it.
    QWidget *info = (*book)[dollar]
        ? indexExplainButton(*updates, dollar, QStringLiteral("About the US Dollar Index"), explain)
        : nullptr;
    auto *card = new SectionCard(QStringLiteral("Dollar and FX"),
        indexColumn(
            {new IndexBlock(dxyStrip(*updates), false), new IndexBlock(pairTable(*updates))}),
        {.subtitle = QStringLiteral("DXY and majors"), .trailing = info, .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-fx"));
    // Comes last, after the strip and the table have registered their callbacks.
    updates->attachTo(card);
    return card;
}

} // namespace orvex
