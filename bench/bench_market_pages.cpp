// The indices and movers pages' hot paths, each beside a baseline run in the same process: a
// poll answer applied to the built indices page against the page's first build from the same
// answer, an unchanged movers answer (its text compared with the last) against parsing it, and
// the heat map and Treasury curve painted at 1240 pixels against the same tiles and lines without
// blending, labels or dashes.
#include "app/markets/indices/all_indices_card.h"
#include "app/markets/indices/index_pulse_cards.h"
#include "app/markets/indices/index_rates_cards.h"
#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_controller.h"
#include "app/markets/indices/indices_screen.h"
#include "app/markets/movers/movers_view.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "bench/bench_timing.h"
#include "sample_backend/index_board.h"
#include "sample_backend/movers_board.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace orvex;

namespace {

const QDate kDay(2026, 12, 14);
const QDateTime kOpen(kDay, QTime(15, 0), Qt::UTC);

boost::json::object boardAt(int second)
{
    sample::SampleBackend backend;
    return sample::SampleIndexBoard::of(backend).answer(kOpen.addSecs(second), kDay);
}

// Shows an answer in the grid the way the page does: cards it has take the answer in place.
void applyAnswer(IndicesGrid &grid, const boost::json::object &answer)
{
    const auto book = std::make_shared<const IndexBook>(parseIndexCategories(answer));
    const auto none = [](const MarketIndexQuote &) {};
    grid.applyBook(book, [&](IndicesCardSlot slot) -> QWidget * {
        switch (slot) {
        case IndicesCardSlot::pulse:
            return makeMarketPulseCard(book, PulseRange::m6, {}, {});
        case IndicesCardSlot::heatmap:
            return makeEquityHeatmapCard(book, {}, {}, {});
        case IndicesCardSlot::volatility:
            return makeVolatilityCard(book, none);
        case IndicesCardSlot::distance:
            return makeDistanceCard(book);
        case IndicesCardSlot::curve:
            return makeTreasuryCurveCard(book, none);
        case IndicesCardSlot::fx:
            return makeDollarFxCard(book, none);
        case IndicesCardSlot::table:
            break;
        }
        return makeAllIndicesCard(book, IndicesFilter::all, [](IndicesFilter) {});
    });
}

void BM_IndicesPollAgainstFirstBuild(benchmark::State &state)
{
    const boost::json::object first = boardAt(0);
    const boost::json::object next = boardAt(1);
    IndicesGrid built;
    built.resize(1424, 2000);
    applyAnswer(built, first);
    // Alternating answers, so every poll changes the figures.
    bool odd = false;
    measureAgainst(
        state,
        [&] {
            IndicesGrid fresh;
            fresh.resize(1424, 2000);
            applyAnswer(fresh, first);
        },
        [&] {
            odd = !odd;
            applyAnswer(built, odd ? next : first);
        });
}

void BM_UnchangedMoversAgainstParsing(benchmark::State &state)
{
    sample::SampleBackend backend;
    const boost::json::object answer
        = sample::SampleMovers::of(backend).answer(kOpen, kDay, std::nullopt);
    // Two buffers of the same text, as the poll holds the last answer's and reads the new one's.
    const QByteArray last = QByteArray::fromStdString(boost::json::serialize(answer));
    const QByteArray fresh = QByteArray::fromStdString(boost::json::serialize(answer));
    measureAgainst(
        state, [&] { benchmark::DoNotOptimize(MoversData::fromJson(answer)); },
        [&] { benchmark::DoNotOptimize(fresh == last); });
}

void BM_HeatmapAndCurvePaintAgainstPlain(benchmark::State &state)
{
    const auto book = std::make_shared<const IndexBook>(parseIndexCategories(boardAt(0)));
    std::unique_ptr<QWidget> heat(makeEquityHeatmapCard(book, {}, {}, {}));
    std::unique_ptr<QWidget> curve(makeTreasuryCurveCard(book, [](const MarketIndexQuote &) {}));
    heat->resize(1240, heat->heightForWidth(1240) > 0 ? heat->heightForWidth(1240) : 400);
    curve->resize(1240, 400);
    QImage image(
        1240, std::max(heat->height(), curve->height()), QImage::Format_ARGB32_Premultiplied);
    const QList<MarketIndexQuote> tiles = book->category(QStringLiteral("U.S. Equity"))->indices
        + book->category(QStringLiteral("Global Equity"))->indices;
    // The tiles and the chart alone, without the cards' headings around them.
    QList<QWidget *> painted {heat->findChild<QWidget *>(QStringLiteral("indices-heat-us")),
        heat->findChild<QWidget *>(QStringLiteral("indices-heat-intl")),
        curve->findChild<QWidget *>(QStringLiteral("indices-curve-chart"))};
    const auto paint = [&] {
        for (QWidget *widget : painted)
            widget->render(&image, {}, {}, QWidget::RenderFlags());
    };
    // The first paint draws the kept pictures; the measured ones repaint from them.
    const double firstPaint = millisecondsOf(paint);
    measureAgainst(
        state,
        [&] {
            QPainter painter(&image);
            const double width = 1240.0 / 8;
            for (qsizetype i = 0; i < tiles.size(); ++i)
                painter.fillRect(QRectF((i % 8) * width, (i / 8) * 65, width - 1, 64), surface());
            QPolygonF line;
            for (int i = 0; i < 4; ++i)
                line << QPointF(30 + i * 390, 130 - i * 20);
            for (int series = 0; series < 3; ++series)
                painter.drawPolyline(line.translated(0, series * 5));
        },
        paint);
    state.counters["first_paint_ms"] = firstPaint;
}

} // namespace

BENCHMARK(BM_IndicesPollAgainstFirstBuild)->UseManualTime()->Iterations(40);
BENCHMARK(BM_UnchangedMoversAgainstParsing)->UseManualTime()->Iterations(200);
BENCHMARK(BM_HeatmapAndCurvePaintAgainstPlain)->UseManualTime()->Iterations(60);
