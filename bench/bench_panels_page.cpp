// The Panels canvas. A 60-s refresh in which one of 30 widgets changed, beside the first build
// of the same canvas; and a switch between two panels of 20 widgets, beside a switch between
// two empty panels. Each timing runs to the next paint of the window (what changed). Counters
// give the medians and their ratio.
#include "app/panels/page/panel_canvases.h"
#include "app/panels/page/panel_view.h"
#include "app/panels/page/panel_widget_frame.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/panels/widgets/panels_visibility.h"
#include "bench/bench_timing.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <string>

using namespace orvex;
namespace bj = boost::json;

namespace {

const QSize kWindow(1240, 860);

// Companies, analyses, sections and tables in turn, two to a row; `edited` changes one.
bj::object panelTab(const std::string &id, int widgets, int edited = -1)
{
    const char *const types[] {"company", "earnings_quality", "stock_section", "table"};
    const char *const symbols[] {"ALPN", "BLUF", "CDRW", "DLTA", "EMBR"};
    bj::array items;
    bj::array rows;
    bj::object placements;
    for (int index = 0; index < widgets; ++index) {
        const std::string widgetId = id + "-w" + std::to_string(index);
        items.push_back({{"id", widgetId}, {"type", types[index % 4]},
            {"symbol", symbols[index % 5]}, {"section", "quality"},
            {"title", index == edited ? "Edited" : "Widget"}, {"show_earnings", true}});
        std::string label(1, 'W');
        label += std::to_string(index);
        placements[widgetId] = {{"label", label}};
        if (index % 2 == 0)
            rows.push_back({{"widgets", bj::array {}}, {"height", nullptr}});
        rows.back().as_object()["widgets"].as_array().push_back({{"id", widgetId}, {"width", 0.5}});
    }
    return {{"id", id}, {"title", "Panel " + id}, {"revision", edited >= 0 ? 4 : 3},
        {"updated_at", "2024-01-02T15:00:00Z"},
        {"document",
            {{"schema_version", 1},
                {"layout", {{"rows", std::move(rows)}, {"widgets", std::move(placements)}}},
                {"widgets", std::move(items)}, {"archived", false}}}};
}

PanelTabRef tabOf(bj::object tab)
{
    bj::array tabs {std::move(tab)};
    return PanelState::fromJson(bj::object {{"revision", 1}, {"tabs", std::move(tabs)}})
        ->tabs()
        .first();
}

// The canvas in a window, with a client and page that shows nothing to load meanwhile.
struct Canvas {
    Canvas()
    {
        backend.setRecordingRequests(false);
        sample::installRoutes(backend);
        backend.start();
        api = test::signedInApi(backend, clock);
        window.resize(kWindow);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        window.show();
    }
    PanelViewInputs inputs(PanelTabRef tab)
    {
        return {.tab = std::move(tab),
            .scope = &scope,
            .runOperations = [](bj::array) {},
            .addAnalysis = [] {},
            .setFocusMode = [](std::optional<QString>) {}};
    }
    // Switches to `tab` as the page does, up to the next paint: the canvas shown is kept aside
    // and the one kept for `tab`, if any, comes back.
    void show(PanelTabRef tab)
    {
        if (view)
            canvases.keep(view);
        view = canvases.take(inputs(std::move(tab)));
        window.layout()->addWidget(view);
        view->show();
        paint();
    }
    void build(PanelTabRef tab)
    {
        delete view;
        view = new PanelView(inputs(std::move(tab)));
        window.layout()->addWidget(view);
        window.layout()->activate();
    }
    // Lays out and paints what changed, as the window's next frame does.
    void paint()
    {
        window.layout()->activate();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    sample::SampleBackend backend;
    ManualClock clock;
    std::unique_ptr<OrvexApi> api;
    PanelsVisibility visibility;
    PanelsScope scope {.api = *api, .clock = clock, .visibility = visibility};
    QWidget window;
    PanelCanvases canvases {&window};
    PanelView *view = nullptr;
};

void refreshWithOneChange(benchmark::State &state)
{
    Canvas canvas;
    const PanelTabRef first = tabOf(panelTab("t", 30));
    const PanelTabRef changed = tabOf(panelTab("t", 30, 7));
    std::vector<double> builds;
    std::vector<double> refreshes;
    // The widget work of each without the window's paint.
    std::vector<double> buildWork;
    std::vector<double> updates;
    int kept = 0;
    for (auto _ : state) {
        // The first build makes a canvas where there was none.
        delete std::exchange(canvas.view, nullptr);
        double building = 0;
        builds.push_back(millisecondsOf([&] {
            building = millisecondsOf([&] { canvas.build(first); });
            canvas.paint();
        }));
        buildWork.push_back(building);
        auto *rows = canvas.view->findChild<QScrollArea *>();
        rows->verticalScrollBar()->setValue(300);
        // The scroll is drawn before the refresh starts, so that its paint is not counted.
        canvas.paint();
        const QList<PanelWidgetFrame *> before = canvas.view->findChildren<PanelWidgetFrame *>();
        double updating = 0;
        refreshes.push_back(millisecondsOf([&] {
            updating = millisecondsOf([&] { canvas.view->update(canvas.inputs(changed)); });
            canvas.paint();
        }));
        updates.push_back(updating);
        state.SetIterationTime(refreshes.back() / 1000);
        kept = 0;
        for (PanelWidgetFrame *frame : canvas.view->findChildren<PanelWidgetFrame *>())
            kept += before.contains(frame) && frame->isVisible();
        if (rows->verticalScrollBar()->value() != 300)
            state.SkipWithError("the refresh lost the scroll position");
    }
    const double refreshMs = median(refreshes);
    const double buildMs = median(builds);
    state.counters["median_ms"] = refreshMs;
    state.counters["baseline_ms"] = buildMs;
    state.counters["ratio"] = buildMs > 0 ? refreshMs / buildMs : 0;
    state.counters["kept_frames"] = kept;
    state.counters["update_ms"] = median(updates);
    state.counters["build_ms"] = median(buildWork);
    state.counters["work_ratio"] = median(buildWork) > 0 ? median(updates) / median(buildWork) : 0;
}
BENCHMARK(refreshWithOneChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void switchBetweenPanels(benchmark::State &state)
{
    // Each switch drops the panel shown and builds the other: loaded to loaded, empty to empty.
    Canvas canvas;
    Canvas emptyCanvas;
    const PanelTabRef loaded[] {tabOf(panelTab("a", 20)), tabOf(panelTab("b", 20))};
    const PanelTabRef empty[] {tabOf(panelTab("c", 0)), tabOf(panelTab("d", 0))};
    canvas.show(loaded[1]);
    emptyCanvas.show(empty[1]);
    std::vector<double> switches;
    std::vector<double> baselines;
    int turn = 0;
    for (auto _ : state) {
        baselines.push_back(millisecondsOf([&] { emptyCanvas.show(empty[turn % 2]); }));
        switches.push_back(millisecondsOf([&] { canvas.show(loaded[turn % 2]); }));
        state.SetIterationTime(switches.back() / 1000);
        ++turn;
    }
    const double switchMs = median(switches);
    const double baselineMs = median(baselines);
    state.counters["median_ms"] = switchMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? switchMs / baselineMs : 0;
}
BENCHMARK(switchBetweenPanels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
