/*
 * Builds the equity curve section of a report as a column of legend, plot and axis labels, or as a
 * single message when there is nothing to draw. The chart's constructor does all the checking, so
 * the helpers and the plot can assume a valid curve whose first series has points. The curve is
 * shared and constant: the plot keeps its own reference and draws from it at each paint, while the
 * legend and labels copy out their text once.
 */
#include "app/strategylab/page/strategy_lab_equity_chart.h"

#include "app/strategylab/page/strategy_lab_chart_geometry.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kPlotHeight = 240;

// A 12 by 3 bar in a series colour.
class SeriesSwatch : public QWidget {
public:
    // Keeps the getter and not a colour, so each paint asks for the current one.
    explicit SeriesSwatch(ColorGetter color) : _color(color) { setFixedSize(12, 3); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _color()); }

private:
    ColorGetter _color;
};

// One entry per series, in curve order, then the holdout text; the flow layout wraps them when the
// width runs out.
QWidget *legend(const StrategyLabEquityCurve &curve)
{
    auto *legend = new QWidget;
    auto *flow = new FlowLayout(legend, 12, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype index = 0; index < curve.series.size(); ++index) {
        const StrategyLabEquitySeries &series = curve.series[index];
        auto *entry = new QWidget;
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // The colour follows from the series' position alone, so the order here has to match the
        // order in which the plot draws.
        row->addWidget(new SeriesSwatch(strategyLabSeriesColor(index)), 0, Qt::AlignVCenter);
        row->addWidget(new StyledText(series.name, {12}, &ink));
        // Only the first series is known to have points; a later one, such as a benchmark, may be
        // empty and is still listed by name.
        if (series.points.isEmpty())
            row->addWidget(label(QStringLiteral("No observations")));
        flow->addWidget(entry);
    }
    auto *holdout = new StyledText(curve.holdoutStart
            ? QStringLiteral("Holdout boundary %1").arg(curve.holdoutStart->toString(Qt::ISODate))
            : QStringLiteral("No holdout"),
        {12}, &muted);
    holdout->setObjectName(QStringLiteral("strategy-lab-curve-holdout"));
    flow->addWidget(holdout);
    return legend;
}

// Needs a first series with at least one point, since constFirst() and constLast() must not be
// called on an empty list. The dates at both ends come from that first series, whatever span the
// others cover.
QWidget *axisLabels(const StrategyLabEquityCurve &curve)
{
    const StrategyLabEquitySeries &first = curve.series.constFirst();
    auto *labels = new QWidget;
    auto *row = new QHBoxLayout(labels);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(first.points.constFirst().first.toString(Qt::ISODate)));
    row->addStretch(1);
    auto *range = label(strategyLabCurveRangeText(curve));
    range->setObjectName(QStringLiteral("strategy-lab-curve-range"));
    row->addWidget(range);
    row->addStretch(1);
    row->addWidget(label(first.points.constLast().first.toString(Qt::ISODate)));
    return labels;
}

} // namespace

StrategyLabEquityCurveChart::StrategyLabEquityCurveChart(
    std::shared_ptr<const StrategyLabEquityCurve> curve, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = strategyLabColumn(this);
    if (!curve->valid) {
        column->addWidget(strategyLabKeyed(
            new Notice(QStringLiteral("Equity curve unavailable. The saved equity-curve payload "
                                      "is not valid."),
                NoticeTone::error),
            QStringLiteral("strategy-lab-curve-invalid")));
        return;
    }
    // Only the first series decides whether the chart is empty: if it has no points, no plot is
    // shown even when later series have some.
    if (curve->series.isEmpty() || curve->series.constFirst().points.isEmpty()) {
        auto *empty = new StyledText(QStringLiteral("No equity observations. This run did not "
                                                    "produce enough daily values to draw a curve."),
            {12}, &muted);
        empty->setMaxLines(3);
        column->addWidget(strategyLabKeyed(empty, QStringLiteral("strategy-lab-curve-empty")));
        return;
    }
    // Named only on this path, so the object name is present just when a curve is drawn.
    setObjectName(QStringLiteral("strategy-lab-curve"));
    column->addWidget(legend(*curve));
    column->addSpacing(8);
    // The pointer is copied and not moved, because axisLabels() still reads the curve below.
    column->addWidget(new StrategyLabEquityPlot(curve));
    column->addSpacing(4);
    column->addWidget(axisLabels(*curve));
}

StrategyLabEquityPlot::StrategyLabEquityPlot(
    std::shared_ptr<const StrategyLabEquityCurve> curve, QWidget *parent)
    : QWidget(parent), _curve(std::move(curve))
{
    setFixedHeight(kPlotHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The drawing itself offers no text to a screen reader, so the name describes it and mentions
    // the boundary only when there is one.
    setAccessibleName(_curve->holdoutStart
            ? QStringLiteral("Portfolio value over time with benchmark comparisons and a holdout "
                             "boundary")
            : QStringLiteral("Portfolio value over time with benchmark comparisons"));
}

void StrategyLabEquityPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStrategyLabEquityCurve(
        painter, *_curve, strategyLabChartColors(_curve->series.size()), QSizeF(size()));
}

} // namespace orvex

#include "moc_strategy_lab_equity_chart.cpp"
