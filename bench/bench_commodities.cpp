// The commodities screens' hot paths, each beside a baseline run in the same process: a 3 s
// poll with every price moved, applied to the built page, against the page's first build; lane
// labels for 60 contracts against sorting their left edges; the seasonal path painter (252 and
// 126 points) against drawing the same two polylines.
#include "app/markets/commodities/commodities_screen.h"
#include "app/markets/commodities/contract/commodity_seasonality.h"
#include "app/markets/commodities/lane_labels.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace orvex;

namespace {

// Each symbol with the complex it belongs to. board() matches the second string exactly, so a row
// with a group outside its three names would not appear; there are 5 energy, 4 metals and 7
// agriculture rows.
const char *const kSymbols[][2] = {{"BZUSD", "Energy"}, {"CLUSD", "Energy"}, {"RBUSD", "Energy"},
    {"HOUSD", "Energy"}, {"NGUSD", "Energy"}, {"GCUSD", "Metals"}, {"SIUSD", "Metals"},
    {"HGUSD", "Metals"}, {"PLUSD", "Metals"}, {"ZSUSX", "Agriculture"}, {"ZMUSD", "Agriculture"},
    {"ZLUSX", "Agriculture"}, {"ZCUSX", "Agriculture"}, {"KEUSX", "Agriculture"},
    {"LEUSX", "Agriculture"}, {"GFUSX", "Agriculture"}};

// The board with every price moved by `step` hundredths of a percent.
QList<CommodityCategory> board(int step)
{
    QList<CommodityCategory> categories;
    for (const QString complex : {"Energy", "Metals", "Agriculture"}) {
        CommodityCategory category {complex, {}};
        int i = 0;
        for (const auto &[symbol, group] : kSymbols) {
            if (complex != QLatin1String(group))
                continue;
            // i counts only the rows of this complex, so bases run 50, 87, 124 and so on, starting
            // over in the next one. It is already one higher when changePercent is worked out.
            const double base = 50.0 + 37 * i++;
            CommodityQuote quote;
            quote.symbol = QString::fromLatin1(symbol);
            quote.name = quote.symbol + QStringLiteral(" futures");
            quote.category = complex;
            quote.unit = QStringLiteral("USD/bbl");
            quote.price = base * (1 + step * 0.0001);
            // For the first row i is 1, giving -0.7% at step 0 and -0.69% at step 1; the second is
            // flat at step 0, the third rises by 0.7%.
            quote.changePercent = (i % 5 - 2) * 0.7 + step * 0.01;
            // Needs price and changePercent set first: 50 at -0.7% makes a change of -0.35. The
            // ranges and averages after it are the same for any step.
            quote.change = *quote.price * *quote.changePercent / 100;
            quote.dayLow = base * 0.98;
            quote.dayHigh = base * 1.02;
            quote.yearLow = base * 0.7;
            quote.yearHigh = base * 1.3;
            quote.priceAvg50 = base * 1.01;
            quote.priceAvg200 = base * 0.95;
            category.commodities.append(quote);
        }
        categories.append(category);
    }
    return categories;
}

// The same year of daily values for each benchmark symbol: a wave between 90 and 110 that repeats
// about every 57 days.
QList<CommodityBenchmark> series()
{
    QList<CommodityBenchmark> benchmarks;
    for (const QString &symbol : benchmarkSymbols()) {
        CommodityBenchmark benchmark {symbol, {}};
        const QDateTime start(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC);
        for (int day = 0; day < 365; ++day)
            benchmark.series.append({start.addDays(day), 100 + 10 * std::sin(day / 9.0)});
        benchmarks.append(benchmark);
    }
    return benchmarks;
}

// Everything but the board is fixed, so two steps differ only in the prices and changes that
// board() moves.
CommoditiesCardsData cardsAt(int step)
{
    return commoditiesCards(
        board(step), series(), BenchmarkPeriod::sixMonths, QStringLiteral("All"), {});
}

// Shows the page before filling it, then runs the pending events, so the layout and painting they
// hold belong to the build. The caller owns the page.
std::unique_ptr<CommoditiesCardsView> builtPage(const CommoditiesCardsData &data)
{
    auto view = std::make_unique<CommoditiesCardsView>(
        [](const CommodityQuote &) {}, [](BenchmarkPeriod) {}, [](const QString &) {});
    view->resize(1424, 2000);
    view->show();
    view->apply(data, BenchmarkPeriod::sixMonths, QStringLiteral("All"));
    QApplication::processEvents();
    return view;
}

void pollAgainstFirstBuild(benchmark::State &state)
{
    const CommoditiesCardsData first = cardsAt(0);
    const CommoditiesCardsData moved = cardsAt(1);
    // This page outlives the rounds and takes the polls, while the baseline builds another page
    // and drops it each time.
    const std::unique_ptr<CommoditiesCardsView> page = builtPage(first);
    bool flip = false;
    measureAgainst(
        state, [&first] { builtPage(first); },
        [&] {
            // Alternates the two data sets, starting with moved because the page was built from
            // first; each apply thus brings changed prices.
            flip = !flip;
            page->apply(flip ? moved : first, BenchmarkPeriod::sixMonths, QStringLiteral("All"));
            QApplication::processEvents();
        });
}
BENCHMARK(pollAgainstFirstBuild)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void laneLabelsAgainstSort(benchmark::State &state)
{
    // A fixed seed gives the same labels on each run. Sixty labels at least 40 wide need 2,400 in
    // a lane of 600, so they must compete for room.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0, 600);
    std::uniform_real_distribution<double> wide(40, 110);
    QList<double> centres;
    QList<double> widths;
    for (int i = 0; i < 60; ++i) {
        centres.append(where(random));
        widths.append(wide(random));
    }
    constexpr int kRounds = 2000;
    measureAgainst(
        state,
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                // Made anew each round, so its allocation is part of the baseline. A left edge may
                // be below zero: centre 10 and width 60 give -20.
                std::vector<double> lefts;
                lefts.reserve(std::size_t(centres.size()));
                for (qsizetype i = 0; i < centres.size(); ++i)
                    lefts.push_back(centres[i] - widths[i] / 2);
                std::sort(lefts.begin(), lefts.end());
                benchmark::DoNotOptimize(lefts.data());
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round)
                benchmark::DoNotOptimize(placeLaneLabels(centres, widths, 600));
        });
}
BENCHMARK(laneLabelsAgainstSort)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void seasonalPathsAgainstPolylines(benchmark::State &state)
{
    QList<double> average;
    QList<double> current;
    for (int i = 0; i < 252; ++i)
        average.append(100 + 6 * std::sin(i / 30.0));
    for (int i = 0; i < 126; ++i)
        current.append(100 + 9 * std::sin(i / 17.0));
    const QSizeF box(560, 96);
    // Worked out once outside the steps, so the baseline draws ready points; the painter in the
    // other step is handed the values themselves.
    const SeasonalPathGeometry same = seasonalPaths(average, current, box);
    QImage image(box.toSize(), QImage::Format_ARGB32_Premultiplied);
    constexpr int kRounds = 100;
    // Both steps draw through this wrapper, so clearing, painter set-up and antialiasing weigh on
    // them equally. The painter ends with its round, before the next fill() touches the image.
    const auto draw = [&image](auto &&paint) {
        for (int round = 0; round < kRounds; ++round) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(painter);
        }
    };
    measureAgainst(
        state,
        [&] {
            draw([&same](QPainter &painter) {
                painter.setPen(QPen(Qt::gray, 1.25));
                painter.drawPolyline(same.average);
                painter.setPen(QPen(Qt::darkGreen, 1.75));
                painter.drawPolyline(same.current);
            });
        },
        [&] {
            draw([&](QPainter &painter) {
                paintSeasonalPaths(
                    painter, average, current, box, Qt::gray, Qt::darkGreen, Qt::lightGray);
            });
        });
}
BENCHMARK(seasonalPathsAgainstPolylines)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
