// The price chart's frame and hover costs, each beside a baseline run in the same process, for five
// years of daily bars with two benchmarks and one comparison at 1240 × 860: a frame as the chart
// view draws it while the pointer moves (the kept chart and the hover marker) and a full repaint
// after its data changed, both against one filled rectangle of that size; a hover update (pointer
// to point, read-out text) against formatting one price. Counters give both medians and their
// ratio.
#include "app/models/number_format.h"
#include "app/stock/chart/chart_geometry.h"
#include "app/stock/chart/price_painter.h"
#include "app/stock/chart/stock_chart_view.h"
#include "bench/bench_timing.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace orvex;
using namespace orvex::chart;

namespace {

const QSize kFrame(1240, 860);
constexpr int kDays = 1260;

QList<PricePoint> walk(double start, double drift, int seed)
{
    QList<PricePoint> points;
    double price = start;
    const QDate first(2020, 1, 2);
    for (int i = 0; i < kDays; ++i) {
        price *= 1 + drift + 0.012 * std::sin(i * 0.37 + seed) * std::cos(i * 0.11 + seed);
        points.append(PricePoint(first.addDays(i + i / 5 * 2).toString(Qt::ISODate), price,
            1e6 * (1.5 + std::sin(i * 0.05 + seed))));
    }
    return points;
}

PriceChartData fiveYears()
{
    PriceChartData data;
    data.prices = walk(100, 0.0004, 1);
    data.isCompareMode = true;
    data.sp500 = walk(4000, 0.0003, 2);
    data.nasdaq = walk(12000, 0.0005, 3);
    data.compare = {{QStringLiteral("BLUF"), walk(50, 0.0002, 4)}};
    data.lineColor = QColor(0x16A34A);
    data.hoverIndex = kDays / 2;
    return data;
}

template<typename Baseline, typename Work>
void measure(benchmark::State &state, Baseline &&baseline, Work &&work)
{
    std::vector<double> times;
    std::vector<double> baselines;
    int n = 0;
    for (auto _ : state) {
        baselines.push_back(millisecondsOf(baseline));
        times.push_back(millisecondsOf([&] { work(n++); }));
        state.SetIterationTime(times.back() / 1000);
    }
    const double workMs = median(times);
    const double baselineMs = median(baselines);
    state.counters["median_ms"] = workMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? workMs / baselineMs : 0;
}

void fillBaseline(QImage &target)
{
    QPainter painter(&target);
    painter.fillRect(QRect(QPoint(0, 0), kFrame), Qt::white);
}

void chartFrame(benchmark::State &state)
{
    const PriceChartData data = fiveYears();
    QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
    QImage base(kFrame, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::transparent);
    HoverMarks marks;
    {
        QPainter painter(&base);
        marks = paintPriceChartBase(painter, kFrame, data);
    }
    measure(
        state, [&] { fillBaseline(target); },
        [&](int n) {
            QPainter painter(&target);
            painter.fillRect(QRect(QPoint(0, 0), kFrame), Qt::white);
            painter.drawImage(QPointF(0, 0), base);
            paintHoverMarker(painter, marks, n % kDays);
        });
}
BENCHMARK(chartFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void chartRepaint(benchmark::State &state)
{
    const PriceChartData data = fiveYears();
    QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
    measure(
        state, [&] { fillBaseline(target); },
        [&](int) {
            QPainter painter(&target);
            painter.fillRect(QRect(QPoint(0, 0), kFrame), Qt::white);
            paintPriceChart(painter, kFrame, data);
        });
}
BENCHMARK(chartRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void hoverUpdate(benchmark::State &state)
{
    const PriceChartData data = fiveYears();
    QString sink;
    measure(
        state, [&] { sink = money(data.prices[7].price()); },
        [&](int n) {
            const int index = hoverIndexAt(10 + n % 1100, kFrame.width(), int(data.prices.size()));
            sink = hoverText(data.prices[index], data.indicators, {true, true});
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(hoverUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
