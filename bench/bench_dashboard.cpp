// The dashboard redrawn from an answer already parsed, holding one card of every kind, beside a
// baseline of as many plain framed labels built and painted at the same size in the same
// process; counters give both medians and their ratio.
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/dashboard_screen.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <vector>

using namespace orvex;

namespace {

const QSize kWindow(1240, 860);

boost::json::object cardOf(const QString &kind, int round)
{
    return {{"id", (kind + "-card").toStdString()}, {"kind", kind.toStdString()},
        {"title", ("A " + kind + " card").toStdString()}, {"link", "/stock/ALPN"},
        {"symbol", "ALPN"}, {"body", "Something worth a look happened today."},
        {"occurred_at", "2024-01-02T15:00:00Z"}, {"payload", {{"round", round}}}};
}

// Every kind once in the feed, the pinned pair, and three upcoming events; `round` makes each
// answer differ from the last so that the page redraws every card.
DashboardData answerWithEveryKind(int round)
{
    boost::json::array feed;
    for (const QString &kind : dashboardCardKinds())
        feed.push_back(cardOf(kind, round));
    boost::json::array upcoming;
    for (int i = 0; i < 3; ++i)
        upcoming.push_back(cardOf(QStringLiteral("earnings_upcoming"), round + i));
    return DashboardData::fromJson(boost::json::object {
        {"pinned",
            {{"market_pulse", cardOf(QStringLiteral("market_pulse"), round)},
                {"favorites_strip", cardOf(QStringLiteral("favorites_strip"), round)}}},
        {"rail", {{"upcoming", std::move(upcoming)}}}, {"feed", std::move(feed)},
        {"degraded", boost::json::array {"news"}}, {"as_of", "2024-01-02T15:00:00Z"}});
}

QWidget *framedLabels(int count)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (int i = 0; i < count; ++i) {
        auto *label = new QLabel(QStringLiteral("A plain card %1").arg(i));
        label->setFrameShape(QFrame::Box);
        label->setMinimumHeight(80);
        layout->addWidget(label);
    }
    scroll->setWidget(column);
    return scroll;
}

void dashboardRefreshFromCachedAnswer(benchmark::State &state)
{
    DashboardContent content({});
    content.resize(kWindow);
    std::vector<double> times;
    std::vector<double> baselines;
    int round = 0;
    const int cards = int(dashboardCardKinds().size());
    for (auto _ : state) {
        const DashboardData data = answerWithEveryKind(++round);
        times.push_back(millisecondsOf([&] {
            content.showAnswer(data, {}, false);
            benchmark::DoNotOptimize(content.grab());
            // Cards below the first screen are built right after it has painted: they count too.
            QCoreApplication::sendPostedEvents(&content, QEvent::MetaCall);
        }));
        baselines.push_back(millisecondsOf([&] {
            QWidget *plain = framedLabels(cards);
            plain->resize(kWindow);
            benchmark::DoNotOptimize(plain->grab());
            delete plain;
        }));
    }
    state.counters["median_ms"] = median(times);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(baselines) > 0 ? median(times) / median(baselines) : 0;
}
BENCHMARK(dashboardRefreshFromCachedAnswer)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
