// The admin host metrics page: the chart of 120 buckets in three series with one missing bucket,
// grid and time labels, painted 1240 px wide, against QPainter::drawPolyline of the same points;
// and a quiet refresh that brings equal data (read, compared, nothing rebuilt) against reading
// the answer alone. Counters give the medians and their ratios.
#include "app/admin/host/host_metrics_chart.h"
#include "app/admin/ops/admin_ops_view.h"
#include "bench/bench_timing.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace orvex;

namespace {

const QSize kChart(1240, 240);
const QDateTime kLast(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);

// The answer of a six-hour window as the server sends it.
std::string hostAnswer()
{
    boost::json::array series;
    for (int i = 0; i < 120; ++i) {
        // Buckets lie 180 s apart and end at kLast: i = 119 is 12:00, and i = 0 is 119 * 180 =
        // 21,420 s earlier, 06:03.
        boost::json::object point {
            {"bucket", kLast.addSecs(-180 * (119 - i)).toString(Qt::ISODate).toStdString()}};
        // Bucket 40 keeps its time but has no readings, which leaves a gap inside the lines
        // instead of a shorter series.
        if (i != 40) {
            point["cpu_percent"] = 35.0 + (i % 17) * 1.5;
            point["mem_percent"] = 61.0 + (i % 5) * 0.4;
            point["swap_percent"] = 2.5;
            point["disk_root_percent"] = 47.2;
            point["load_1"] = 1.2 + (i % 3) * 0.1;
        }
        series.push_back(std::move(point));
    }
    boost::json::object latest {{"hostname", "bench"}, {"sampled_at", "2026-03-07T11:59:30Z"},
        {"cpu_percent", 40.5}, {"mem_percent", 62.0}, {"disk_root_percent", 47.2}, {"load_1", 1.3},
        {"process_count", 212}, {"uptime_seconds", 864000}};
    return boost::json::serialize(
        boost::json::object {{"latest", std::move(latest)}, {"series", std::move(series)},
            {"generated_at", "2026-03-07T12:00:01Z"}, {"hours", 6}, {"buckets", 120}});
}

AdminHostMetrics readHost(const std::string &text)
{
    return AdminHostMetrics::fromJson(boost::json::parse(text).as_object());
}

void BM_HostChartPaint(benchmark::State &state)
{
    const QList<AdminHostPoint> points = readHost(hostAnswer()).series;
    QImage image(kChart, QImage::Format_ARGB32_Premultiplied);
    const QRectF plot = HostChartGeometry::plotRect(kChart);
    QList<QPolygonF> lines;
    for (const HostSeries &series : hostSeries()) {
        QPolygonF line;
        // The baseline skips the missing point, so its polyline runs straight across the gap and
        // needs only one draw call for each series. Projecting here keeps that work out of the
        // baseline's time.
        for (const auto &at : HostChartGeometry::project(points, series.value, plot)) {
            if (at)
                line.append(*at);
        }
        lines.append(line);
    }
    measureAgainst(
        state,
        [&] {
            // Both sides clear the image first, so the fill adds the same cost to each and old
            // pixels never build up.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // The index fits both lists because lines was filled in the order of hostSeries().
                painter.setPen(QPen(hostSeries()[i].color(), 1.6));
                painter.drawPolyline(lines[i]);
            }
        },
        [&] {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            // Takes the raw points, so whatever it derives from them is timed along with the
            // painting.
            paintHostMetrics(painter, kChart, points, hostSeries(), Qt::gray, Qt::black);
        });
}
// With manual time the library reports the durations handed to it, not the time of the whole loop.
BENCHMARK(BM_HostChartPaint)->UseManualTime()->Iterations(300);

void BM_HostQuietRefreshEqual(benchmark::State &state)
{
    const std::string answer = hostAnswer();
    const AdminHostMetrics shown = readHost(answer);
    // The sample was taken at 11:59:30, so at 12:00:10 it is 40 s old. Both labels use this fixed
    // time; with a running clock they could differ although the data is equal.
    const QDateTime now = kLast.addSecs(10);
    const std::optional<QString> shownStale = adminHostStaleLabel(shown.latest, now);
    bool rebuilt = false;
    measureAgainst(
        state, [&] { benchmark::DoNotOptimize(readHost(answer)); },
        [&] {
            const AdminHostMetrics fresh = readHost(answer);
            // One flag is enough, since each round parses the same text and compares it with the
            // same shown state.
            rebuilt
                = !(fresh.sameData(shown) && adminHostStaleLabel(fresh.latest, now) == shownStale);
            benchmark::DoNotOptimize(rebuilt);
        });
    // The timing only stands for a quiet refresh if the data compared equal, so a mismatch fails
    // the benchmark instead of giving a number.
    if (rebuilt)
        state.SkipWithError("equal data rebuilt the page");
}
BENCHMARK(BM_HostQuietRefreshEqual)->UseManualTime()->Iterations(2000);

} // namespace
