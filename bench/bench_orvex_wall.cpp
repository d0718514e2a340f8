// The market wall's hot paths, each beside a baseline run in the same process: fingerprinting a
// full answer against parsing its bytes, applying a poll with one changed price against the
// wall's first build, and a frame of the full-screen copy at 3400 by 1900 (text scale 1.5)
// against the same columns painted unscaled at 2267 wide.
#include "app/markets/wall/orvex_wall_grid.h"
#include "app/markets/wall/orvex_wall_scaled_body.h"
#include "app/markets/wall/orvex_wall_snapshot.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <vector>

using namespace orvex;

namespace {

// Gives 26 points, one for each quarter hour from 14:00 to 20:15. The last has minute 375, so its
// hour is 14 + 6, its minute 15 and its price 100 + seed + 3.75.
boost::json::array intradayPoints(int seed)
{
    boost::json::array points;
    for (int minute = 0; minute < 390; minute += 15)
        points.push_back({{"t",
                              QStringLiteral("2024-01-02T%1:%2:00Z")
                                  .arg(14 + minute / 60, 2, 10, QLatin1Char('0'))
                                  .arg(minute % 60, 2, 10, QLatin1Char('0'))
                                  .toStdString()},
            {"p", 100 + seed + minute / 100.0}});
    return points;
}

// The seed goes into the symbol ahead of the row number, so panels built with different seeds
// share no symbol: seed 1 gives S10 to S17, seed 2 starts at S20. Only row 0 takes the bump, which
// keeps a poll's change to a single price.
boost::json::array quoteRows(const char *kind, int count, int seed, double bump)
{
    boost::json::array rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({{"symbol", QStringLiteral("S%1%2").arg(seed).arg(i).toStdString()},
            {"name", QStringLiteral("Sample instrument %1").arg(i).toStdString()}, {"kind", kind},
            {"price", 100.0 + i + (i == 0 ? bump : 0)}, {"change", 1.25}, {"change_percent", 0.8},
            {"intraday", intradayPoints(i)}});
    return rows;
}

// The seed reaches only the links, so two panels with different seeds carry the same headlines but
// distinct stories.
boost::json::object news(int seed)
{
    boost::json::array articles;
    for (int i = 0; i < 8; ++i)
        articles.push_back(
            {{"title", QStringLiteral("Headline %1 about the market today").arg(i).toStdString()},
                {"publisher", "Wire"},
                {"url",
                    QStringLiteral("https://news.example/%1/%2").arg(seed).arg(i).toStdString()},
                {"published", "2024-01-02T14:00:00Z"},
                {"summary", "A short teaser of the story that runs to two lines or so."}});
    return {{"stale", false}, {"articles", std::move(articles)}};
}

// About 60 KB, as the wall's answer is; `bump` moves the first index's price.
boost::json::object wallAnswer(double bump)
{
    // Six days, 2024-01-03 to 2024-01-08, with three earnings entries and three events each. The
    // arrays are moved into the answer once filled, so they must not be read after that.
    boost::json::array earningsDays, eventDays;
    for (int d = 0; d < 6; ++d) {
        const std::string date
            = QStringLiteral("2024-01-%1").arg(3 + d, 2, 10, QLatin1Char('0')).toStdString();
        boost::json::array entries, events;
        for (int i = 0; i < 3; ++i) {
            entries.push_back({{"symbol", QStringLiteral("E%1%2").arg(d).arg(i).toStdString()},
                {"name", "Reporting company"}, {"date", date}, {"time", "amc"},
                {"market_cap", 2.4e11}, {"eps_estimated", 1.5}, {"revenue_estimated", 3.2e9}});
            events.push_back({{"kind", "economic"}, {"date", date},
                {"title", QStringLiteral("Release %1").arg(i).toStdString()}, {"time", "8:30"},
                {"unit", "%"}, {"previous", 3.4}, {"estimate", 3.5}});
        }
        // The next offset matches the three entries listed above, so it has to change together
        // with the inner loop's count.
        earningsDays.push_back({{"date", date}, {"entries", std::move(entries)}, {"remaining", 4},
            {"next_offset", 3}});
        eventDays.push_back({{"date", date}, {"entries", std::move(events)}});
    }
    // In these nested braces Boost.JSON makes an object of a list only when each element is a pair
    // that starts with a string; one element of another shape turns that level into an array.
    return {{"as_of", "2024-01-02T16:00:00Z"}, {"signed_in", true},
        {"market", {{"is_open", true}, {"clock_et", "11:00:00"}, {"vix_price", 15.2}}},
        {"columns",
            {{"indexes", {{"rows", quoteRows("index", 8, 1, bump)}}},
                {"commodities", {{"rows", quoteRows("future", 8, 2, 0)}}},
                {"movers",
                    {{"gainers", quoteRows("stock", 6, 3, 0)},
                        {"high_volume", quoteRows("stock", 6, 4, 0)},
                        {"losers", quoteRows("stock", 6, 5, 0)}}},
                {"favorites", {{"rows", quoteRows("stock", 6, 6, 0)}}}, {"market_news", news(1)},
                {"stock_news", news(2)}, {"earnings", {{"days", std::move(earningsDays)}}},
                {"events", {{"days", std::move(eventDays)}}}}},
        {"poll_seconds", {{"open", 10}, {"closed", 60}}}};
}

// The same instant as the answer's as_of, and fixed, so that the panels don't vary with the time
// of day at which the benchmark runs.
const QDateTime kBenchNow(QDate(2024, 1, 2), QTime(16, 0), Qt::UTC);

// Covers the whole way from JSON to panels: the snapshot is read first, then the panels are made
// from it with default extras. Called inside a timed section, it counts towards that time.
QList<OrvexWallPanel> panelsOf(const boost::json::object &answer)
{
    OrvexWallExtras extras;
    return orvexWallPanels(OrvexWallSnapshot::fromJson(answer), extras, kBenchNow);
}

// Medians keep a few slow samples from moving the result. A baseline median of zero gives a ratio
// of 0 instead of a division by zero.
void setRatio(
    benchmark::State &state, const std::vector<double> &times, const std::vector<double> &baselines)
{
    state.counters["median_ms"] = median(times);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(baselines) > 0 ? median(times) / median(baselines) : 0;
}

void wallFingerprintAgainstParsing(benchmark::State &state)
{
    const std::string bytes = boost::json::serialize(wallAnswer(0));
    // Parsed back from the bytes, so that the fingerprint walks the same document that the
    // baseline's parse produces.
    const boost::json::object answer = boost::json::parse(bytes).as_object();
    state.counters["answer_kb"] = double(bytes.size()) / 1024;
    std::vector<double> times, baselines;
    for (auto _ : state) {
        // Each sample is twenty passes, which lifts a short operation well above the timer's
        // resolution. Both sides repeat equally, so the ratio holds, but median_ms and baseline_ms
        // are for twenty passes, not one.
        baselines.push_back(millisecondsOf([&] {
            for (int i = 0; i < 20; ++i)
                benchmark::DoNotOptimize(boost::json::parse(bytes));
        }));
        times.push_back(millisecondsOf([&] {
            for (int i = 0; i < 20; ++i)
                benchmark::DoNotOptimize(orvexWallFingerprint(answer));
        }));
    }
    setRatio(state, times, baselines);
}
// Without manual time the library's own figure spans both halves of an iteration; the counters
// hold the comparison.
BENCHMARK(wallFingerprintAgainstParsing)->Iterations(30)->Unit(benchmark::kMillisecond);

void wallPollAgainstFirstBuild(benchmark::State &state)
{
    ManualClock clock;
    std::vector<double> times, baselines;
    int round = 0;
    for (auto _ : state) {
        // A new grid for each iteration, since only the first apply to an empty grid is a build; a
        // reused one would make the baseline a poll as well.
        OrvexWallGrid grid(clock, {});
        grid.resize(1440, 860);
        // Both laid out; painting is left out, as a shown wall repaints only what changed.
        baselines.push_back(millisecondsOf([&] {
            grid.apply(panelsOf(wallAnswer(0)));
            // Delivers the layout requests that the apply has posted, so their work falls inside
            // the timed section and not into the next one.
            QCoreApplication::sendPostedEvents();
        }));
        // Made before the timer starts, so the poll's time has only the conversion to panels, the
        // apply and the layout. The first round moves the price from 100.00 to 100.01, the second,
        // on its new grid, from 100.00 to 100.02.
        const boost::json::object moved = wallAnswer(++round * 0.01);
        times.push_back(millisecondsOf([&] {
            grid.apply(panelsOf(moved));
            QCoreApplication::sendPostedEvents();
        }));
    }
    setRatio(state, times, baselines);
}
BENCHMARK(wallPollAgainstFirstBuild)->Iterations(15)->Unit(benchmark::kMillisecond);

void wallFullScreenFrameAgainstUnscaled(benchmark::State &state)
{
    ManualClock clock;
    auto *scaledGrid = new OrvexWallGrid(clock, {});
    OrvexWallScaledBody scaled(scaledGrid);
    scaledGrid->apply(panelsOf(wallAnswer(0)));
    scaled.resize(3400, 1900);
    OrvexWallGrid plain(clock, {});
    plain.apply(panelsOf(wallAnswer(0)));
    // 3400 and 1900 divided by the scale of 1.5, rounded up, so both walls lay out the same
    // logical area. The scaled frame still has about 2.25 times the pixels, which the ratio
    // includes.
    plain.resize(2267, 1267);
    // Both are shown, off screen, so that they are laid out as on a screen: a grid never shown
    // keeps most of its cards unplaced and paints only a part of them.
    for (QWidget *wall : {static_cast<QWidget *>(&scaled), static_cast<QWidget *>(&plain)}) {
        // Must be set before show(), which then lays the widget out without putting a window on
        // the screen.
        wall->setAttribute(Qt::WA_DontShowOnScreen);
        wall->show();
    }
    // Lets the pending layout work finish before the first sample, which would otherwise pay for
    // it.
    runEventsFor(50);
    QImage frame(3400, 1900, QImage::Format_ARGB32_Premultiplied);
    QImage plainFrame(2267, 1267, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times, baselines;
    for (auto _ : state) {
        // The painter is opened and closed inside the timer on both sides, so its setup and its
        // final flush weigh on each alike.
        baselines.push_back(millisecondsOf([&] {
            QPainter painter(&plainFrame);
            plain.render(&painter);
        }));
        times.push_back(millisecondsOf([&] {
            QPainter painter(&frame);
            scaled.render(&painter);
        }));
    }
    setRatio(state, times, baselines);
}
BENCHMARK(wallFullScreenFrameAgainstUnscaled)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
