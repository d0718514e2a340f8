#include "app/markets/indices/index_rates_cards.h"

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

QColor gridColour()
{
    QColor colour = lineStrong();
    colour.setAlphaF(0.5f);
    return colour;
}

struct DrawnCurve {
    QString label;
    CurveSeries series;
};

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

class CurveChart : public QWidget {
public:
    CurveChart(QList<DrawnCurve> curves, const QList<QPointF> &today)
        : _curves(std::move(curves)), _today(today)
    {
        setObjectName(QStringLiteral("indices-curve-chart"));
        setAccessibleName(curveSummary(today));
        setFixedHeight(150);
        QList<QList<QPointF>> lines;
        for (const DrawnCurve &curve : _curves)
            lines.append(curve.series.points);
        _axis = curveAxis(lines);
    }

    CurvePlot plot() const
    {
        CurvePlot plot {.plot = QRectF(QPointF(30, 18), QPointF(std::max(width() - 14, 31), 130)),
            .yMin = _axis.yMin,
            .yMax = _axis.yMax,
            .gridStep = _axis.step,
            .gridColor = gridColour(),
            .dotBackground = surface()};
        for (const DrawnCurve &curve : _curves)
            plot.series.append(curve.series);
        if (_today.size() >= 2)
            plot.highlighted = int(plot.series.size()) - 1;
        return plot;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const CurvePlot shown = plot();
        paintCurve(painter, shown);
        painter.setFont(textFont({10, 400}));
        painter.setPen(muted());
        const int lines = int(std::round((_axis.yMax - _axis.yMin) / _axis.step));
        for (int i = 0; i <= lines; ++i) {
            const double value = _axis.yMin + i * _axis.step;
            const qreal y = curvePoint(shown, 0.25, value).y();
            painter.drawText(QRectF(0, y - 6, 26, 12), Qt::AlignRight | Qt::AlignVCenter,
                fixedDecimal(value, _axis.step >= 1 ? 0 : 1));
        }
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
            painter.drawText(QRectF(left, std::max(0.0, at.y() - 20), 40, 12), Qt::AlignCenter,
                fixedDecimal(point.y(), 2));
        }
    }

private:
    QList<DrawnCurve> _curves;
    QList<QPointF> _today;
    CurveAxis _axis;
};

class LegendSample : public QWidget {
public:
    explicit LegendSample(CurveSeries series) : _series(std::move(series)) { setFixedSize(18, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(_series.color(), _series.width);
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

QWidget *spreadRow(const QString &key, const QString &label, std::optional<int> spread)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    row->setFixedHeight(24);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->addWidget(indexText(label, &muted), 1);
    cells->addWidget(indexText(formatBp(spread), spread ? &ink : &muted, 12, 500, Qt::AlignRight));
    return row;
}

QWidget *dxyStrip(const MarketIndexQuote *dxy)
{
    const std::optional<double> price = dxy ? dxy->price : std::nullopt;
    const std::optional<double> position
        = dxy ? indexRangePosition(price, dxy->yearLow, dxy->yearHigh) : std::nullopt;
    const QList<IndexClosePoint> points = dxy ? dxy->sparkline : QList<IndexClosePoint>();
    const std::optional<QString> caption = dxyCaption(price, points);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *change = new QWidget;
    auto *changeRow = new QHBoxLayout(change);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->addWidget(new ChangeLabel(changeOf(dxy), 2));
    changeRow->addStretch(1);
    StyledText *range = nullptr;
    if (position) {
        range = indexText(
            QStringLiteral("%1% of 52-week range").arg(std::round(*position * 100)), &muted, 10.5);
        range->setObjectName(QStringLiteral("indices-dxy-range"));
    }
    row->addWidget(indexColumn(
        {indexText(QStringLiteral("US Dollar Index"), &muted, 11, 600),
            indexText(dxy ? formatIndexValue(dxy->symbol, price) : missingFigure(), &ink, 16, 600),
            change, range},
        3));
    QWidget *spark = nullptr;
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
    return strip;
}

const QList<IndexHeadCell> kPairColumns {{QStringLiteral("Pair"), 0},
    {QStringLiteral("Last"), 56, Qt::AlignRight}, {QStringLiteral("Chg %"), 58, Qt::AlignRight},
    {QStringLiteral("52-week"), 64}};

QWidget *pairTable(const QList<const MarketIndexQuote *> &pairs)
{
    QList<QWidget *> rows {indexTableHeader(kPairColumns)};
    for (const MarketIndexQuote *pair : pairs) {
        auto *label = new QWidget;
        auto *labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(6);
        labelRow->addWidget(indexText(fxPairLabel(pair->symbol), &ink, 12, 600));
        labelRow->addWidget(indexText(pair->name, &muted), 1);
        rows.append(indexTableRow(QStringLiteral("indices-fx-") + pair->symbol, 24, kPairColumns,
            {label,
                indexText(
                    formatIndexValue(pair->symbol, pair->price), &ink, 12, 500, Qt::AlignRight),
                indexChangeCell(isQuotedPrice(pair->price) ? pair->changePercent : std::nullopt),
                yearRangeBar(pair)}));
    }
    return indexColumn(rows);
}

} // namespace

SectionCard *makeTreasuryCurveCard(const IndexBookRef &book, IndexExplain explain)
{
    const CurvePoints points = treasuryCurvePoints(*book);
    const std::optional<int> spread10y3m = basisPoints(
        book->quotedPrice(QStringLiteral("^TNX")), book->quotedPrice(QStringLiteral("^IRX")));
    const std::optional<int> spread30y5y = basisPoints(
        book->quotedPrice(QStringLiteral("^TYX")), book->quotedPrice(QStringLiteral("^FVX")));
    const MarketIndexQuote *tenYear = (*book)[QStringLiteral("^TNX")];
    const std::optional<double> tenYearPrice = book->quotedPrice(QStringLiteral("^TNX"));
    const std::optional<int> vs200
        = basisPoints(tenYearPrice, tenYearPrice ? tenYear->avg200 : std::nullopt);
    const std::optional<QString> shape = curveShape(spread10y3m);
    const QList<DrawnCurve> curves = drawnCurves(points);

    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (shape) {
        QWidget *badge = indexBadge(*shape);
        badge->setObjectName(QStringLiteral("indices-curve-shape"));
        row->addWidget(badge);
    }
    if (tenYear)
        row->addWidget(
            indexInfoButton(QStringLiteral("^TNX"), QStringLiteral("About the 10-year yield"),
                [explain, quote = *tenYear] { explain(quote); }));

    QWidget *chart;
    if (curves.isEmpty())
        chart = new IndexBlock(
            indexText(QStringLiteral("Treasury yields unavailable"), &muted), false);
    else
        chart = new IndexBlock(
            indexColumn({new CurveChart(curves, points.today), curveLegend(curves)}, 4), false,
            {10, 8, 10, 0});
    QWidget *spreads = indexColumn({indexSubHeading(QStringLiteral("Spreads")),
        spreadRow(QStringLiteral("indices-spread-10y3m"), QStringLiteral("10Y – 3M"), spread10y3m),
        spreadRow(QStringLiteral("indices-spread-30y5y"), QStringLiteral("30Y – 5Y"), spread30y5y),
        spreadRow(
            QStringLiteral("indices-spread-10y200d"), QStringLiteral("10Y vs 200-day"), vs200)});
    auto *card = new SectionCard(QStringLiteral("Treasury curve"),
        indexColumn({chart, new IndexBlock(spreads)}),
        {.subtitle = QStringLiteral("Yield by maturity, %"), .trailing = actions, .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-curve"));
    return card;
}

SectionCard *makeDollarFxCard(const IndexBookRef &book, IndexExplain explain)
{
    const QString dollar = QStringLiteral("DX-Y.NYB");
    const MarketIndexQuote *dxy = (*book)[dollar];
    QList<const MarketIndexQuote *> pairs;
    if (const MarketIndexCategory *fx = book->category(QStringLiteral("FX")))
        for (const MarketIndexQuote &quote : fx->indices)
            if (quote.symbol != dollar)
                pairs.append(&quote);
    QWidget *info = dxy ? indexInfoButton(dollar, QStringLiteral("About the US Dollar Index"),
                        [explain, quote = *dxy] { explain(quote); })
                        : nullptr;
    auto *card = new SectionCard(QStringLiteral("Dollar and FX"),
        indexColumn({new IndexBlock(dxyStrip(dxy), false), new IndexBlock(pairTable(pairs))}),
        {.subtitle = QStringLiteral("DXY and majors"), .trailing = info, .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-fx"));
    return card;
}

} // namespace orvex
