// The Strategy Lab's two hot paths, each beside a baseline run in the same process:
// - the equity-curve chart (three series of ten years of daily values, grid, holdout line,
//   legend and axis labels) rendered 1240 px wide, against QPainter::drawPolyline of the same
//   points alone with the same pens (target: at most 2x);
// - a poll answer equal to the one on screen (read and compared, nothing rebuilt), against
//   reading the answer alone (target: at most 1.2x).
// Counters give both medians and their ratio.
#include "app/core/orvex_api.h"
#include "app/strategylab/page/strategy_lab_chart_geometry.h"
#include "app/strategylab/page/strategy_lab_equity_chart.h"
#include "app/strategylab/page/strategy_lab_run_controller.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace orvex;

namespace {

constexpr int kWidth = 1240;
constexpr int kDays = 2520;

std::shared_ptr<const StrategyLabEquityCurve> tenYears()
{
    auto curve = std::make_shared<StrategyLabEquityCurve>();
    curve->valid = true;
    const QDate first(2015, 1, 2);
    curve->holdoutStart = first.addDays(kDays * 8 / 10 * 7 / 5);
    const char *names[] = {"Strategy", "Market index", "Equal weight"};
    for (int seed = 0; seed < 3; ++seed) {
        StrategyLabEquitySeries series {QString::fromLatin1(names[seed]), {}};
        double value = 100000;
        for (int day = 0; day < kDays; ++day) {
            value *= 1 + 0.0003 + 0.01 * std::sin(day * 0.21 + seed) * std::cos(day * 0.07);
            series.points.append({first.addDays(day * 7 / 5), value});
        }
        curve->series.append(series);
    }
    return curve;
}

void equityChart(benchmark::State &state)
{
    const std::shared_ptr<const StrategyLabEquityCurve> curve = tenYears();
    StrategyLabEquityCurveChart chart(curve);
    chart.resize(kWidth, chart.sizeHint().height());
    chart.ensurePolished();
    QImage target(chart.size(), QImage::Format_ARGB32_Premultiplied);

    // The same points, already placed, drawn with the same pens and nothing else.
    const StrategyLabChartScale scale = *strategyLabChartScale(*curve);
    const QSizeF plot(kWidth, 240);
    QList<QPolygonF> lines;
    for (const StrategyLabEquitySeries &series : curve->series) {
        QPolygonF line;
        for (const auto &[date, value] : series.points)
            line.append(strategyLabChartPoint(scale, date, value, plot));
        lines.append(line);
    }
    const StrategyLabChartColors colors = strategyLabChartColors(lines.size());
    measureAgainst(
        state,
        [&] {
            target.fill(Qt::white);
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            for (qsizetype index = lines.size() - 1; index >= 0; --index) {
                QPen pen(colors.series[index], index == 0 ? 2.0 : 1.25);
                pen.setJoinStyle(Qt::RoundJoin);
                painter.setPen(pen);
                painter.drawPolyline(lines[index]);
            }
        },
        [&] {
            target.fill(Qt::white);
            chart.render(&target);
        });
}
BENCHMARK(equityChart)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A running run's detail as the server answers it every three seconds.
const char *kRunningAnswer = R"({"run": {"id": "sl-0042", "status": "running",
    "prompt": "Buy the 20 highest quality large caps monthly",
    "created_at": "2026-12-16T10:00:00Z", "deterministic_echo": "Each month, rank the large-cap
 universe by quality score and hold the top 20 at equal weight.", "fingerprint": "fp-7c2e19aa",
    "error_message": null, "trial_number": 1,
    "progress_json": {"stage": "simulating", "message": "Simulating rebalances.", "completed": 17,
    "total": 30}}, "trading_plan": {"status": "not_requested", "retryable": false}})";

void equalPollAnswer(benchmark::State &state)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC));
    OrvexApi api(ApiOptions {QStringLiteral("http://127.0.0.1:9"), nullptr, &clock});
    StrategyLabRunController run(api, QStringLiteral("sl-0042"), {}, false);
    const std::string answer = QString::fromUtf8(kRunningAnswer).replace(u'\n', u' ').toStdString();
    run.applyDetail(strategyLabRunDetail(boost::json::parse(answer).as_object()));
    int rebuilt = 0;
    QObject::connect(&run, &StrategyLabRunController::changed, [&] { ++rebuilt; });
    measureAgainst(
        state,
        [&] {
            benchmark::DoNotOptimize(strategyLabRunDetail(boost::json::parse(answer).as_object()));
        },
        [&] {
            if (run.applyDetail(strategyLabRunDetail(boost::json::parse(answer).as_object())))
                ++rebuilt;
        });
    state.counters["rebuilds"] = rebuilt;
}
BENCHMARK(equalPollAnswer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
