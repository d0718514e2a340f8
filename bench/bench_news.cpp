// The news feed's hot paths, each beside a baseline run in the same process: a scroll frame of
// the stock feed with 1,000 stories loaded against the same frame with 40 loaded, and appending
// a 40-story page (repeats dropped, quotes merged, the new cards built) against parsing that
// page's JSON.
#include "app/markets/news/news_feed_controller.h"
#include "app/markets/news/news_feed_pane.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

using namespace orvex;

namespace {

// A page of `count` stories from `first` on, every fifth repeating the one before it.
std::string pageJson(int first, int count)
{
    boost::json::array news;
    boost::json::object quotes;
    for (int i = first; i < first + count; ++i) {
        const int n = i % 5 == 4 ? i - 1 : i;
        const std::string symbol = QStringLiteral("S%1").arg(n % 300).toStdString();
        news.push_back(
            {{"title",
                 QStringLiteral("Company %1 shares move on the day's news").arg(n).toStdString()},
                {"url", QStringLiteral("https://news.example/story/%1").arg(n).toStdString()},
                {"text",
                    "The company closed higher after its quarterly report beat estimates, with "
                    "guidance raised for the year ahead."},
                {"site", "Ledger Daily"}, {"published_date", "2024-01-02T14:00:00Z"},
                {"image", nullptr}, {"tickers", boost::json::array {symbol.c_str()}},
                {"is_law_firm_news", n % 13 == 0}});
        quotes[symbol] = {{"price", 100.0 + n % 7}, {"change", 1.2}, {"change_percent", 0.8}};
    }
    return boost::json::serialize(
        boost::json::object {{"news", std::move(news)}, {"stock_quotes", std::move(quotes)},
            {"has_more", true}, {"next_offset", first + count}, {"cursor", "c"}});
}

QCoro::Task<NewsPage> readPage(qint64 offset, qint64 limit)
{
    co_return NewsPage::fromJson(boost::json::parse(pageJson(int(offset), int(limit))).as_object());
}

QCoro::Task<NewsPage> handOver(NewsPage page)
{
    co_return page;
}

// A feed on screen with `stories` loaded from pages as the server sends them; a page put in
// `prepared` is handed over as it is instead.
struct ShownFeed {
    explicit ShownFeed(int stories)
        : feed(std::make_unique<NewsFeedController>(
            [this](qint64 offset, qint64 limit, std::optional<QString>) {
                if (prepared)
                    return handOver(*std::exchange(prepared, std::nullopt));
                return readPage(offset, limit);
            })),
          pane(std::make_unique<NewsFeedPane>(NewsTab::stock, *feed, clock, NewsFeedPaneOptions {}))
    {
        auto start = feed->ensureStarted();
        while (feed->count() < stories)
            auto more = feed->loadMore();
        pane->resize(1440, 900);
        pane->show();
        runEventsFor(20);
    }

    // Scrolls by a step, back and forth over the list, and paints the frame.
    void frame(QImage &target)
    {
        QScrollBar *bar = pane->list()->verticalScrollBar();
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        QPainter painter(&target);
        pane->render(&painter);
    }

    ManualClock clock {QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC)};
    std::optional<NewsPage> prepared;
    std::unique_ptr<NewsFeedController> feed;
    std::unique_ptr<NewsFeedPane> pane;
    int step = 120;
};

void BM_ScrollFrame1000VsFrame40(benchmark::State &state)
{
    ShownFeed small(40);
    ShownFeed large(1000);
    // The long list is read from its middle, as after a long scroll.
    QScrollBar *bar = large.pane->list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QImage target(1440, 900, QImage::Format_ARGB32_Premultiplied);
    measureAgainst(
        state, [&] { small.frame(target); }, [&] { large.frame(target); });
}
BENCHMARK(BM_ScrollFrame1000VsFrame40)->UseManualTime()->Iterations(200);

void BM_AppendPageVsParse(benchmark::State &state)
{
    ShownFeed shown(200);
    QScrollBar *bar = shown.pane->list()->verticalScrollBar();
    std::vector<double> times;
    std::vector<double> baselines;
    int first = 10000;
    for ([[maybe_unused]] auto _ : state) {
        // The reader is at the end of the list, where the new cards appear.
        bar->setValue(bar->maximum());
        const std::string bytes = pageJson(first, 40);
        first += 40;
        baselines.push_back(
            millisecondsOf([&] { benchmark::DoNotOptimize(boost::json::parse(bytes)); }));
        shown.prepared = NewsPage::fromJson(boost::json::parse(bytes).as_object());
        times.push_back(millisecondsOf([&] { auto more = shown.feed->loadMore(); }));
        state.SetIterationTime(times.back() / 1000);
    }
    state.counters["median_ms"] = median(times);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(baselines) > 0 ? median(times) / median(baselines) : 0;
}
BENCHMARK(BM_AppendPageVsParse)->UseManualTime()->Iterations(40);

} // namespace
