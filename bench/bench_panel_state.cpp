/*
 * Times a panel refresh: serialized workspace text is parsed into a state that takes over the tabs
 * it has in common with the previous state, beside a bare parse of the same text. Two texts that
 * differ in one widget title are built once and kept in function statics. The refresh benchmark
 * reads the unedited text as its previous state and checks once, ahead of the timed loop, that the
 * right tabs were taken over.
 */
#include "app/panels/panel_state.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace json = boost::json;

namespace {

constexpr int kTabs = 40;
constexpr int kWidgetsPerTab = 30;
// Has to stay below kTabs: it picks the tab that holds the edited widget and also indexes both tab
// lists in the check before timing.
constexpr int kChangedTab = 17;

json::object widget(int tab, int index, bool changed)
{
    const std::string id = "w-" + std::to_string(tab) + "-" + std::to_string(index);
    json::array columns;
    for (const char *metric : {"price", "market_cap", "pe_ratio", "revenue_growth"})
        columns.push_back({{"id", metric}, {"label", metric}, {"metric_id", metric}});
    return {{"id", id}, {"type", index % 3 == 0 ? "table" : "stock_section"},
        {"title", changed ? "Key metrics (edited)" : "Key metrics"}, {"symbol", "ALPN"},
        {"section", "quality"}, {"columns", std::move(columns)},
        {"rows", {{"kind", "symbols"}, {"symbols", {"ALPN", "BLUF", "CDRW", "DLTA"}}}},
        {"news_expanded", false}, {"show_earnings", true}, {"score", 71.5}};
}

// The workspace of 40 panels of 30 widgets each; `edited` changes one widget's title.
std::string workspace(bool edited)
{
    json::array tabs;
    for (int tab = 0; tab < kTabs; ++tab) {
        json::array widgets;
        json::array rows;
        json::object placements;
        for (int index = 0; index < kWidgetsPerTab; ++index) {
            // True for one widget of the 1,200 at most: tab 17, index 5, whose id is "w-17-5". Ids
            // do not depend on the edit, so both texts name the same widgets.
            json::object item = widget(tab, index, edited && tab == kChangedTab && index == 5);
            // Read while the item still has its members; the push at the end of the loop moves
            // them out.
            const json::string id = item.at("id").as_string();
            rows.push_back({{"widgets", {{{"id", id}, {"width", 1.0}}}}, {"height", nullptr}});
            placements[id]
                = {{"label", "Widget " + std::to_string(index)}, {"column_span", nullptr}};
            widgets.push_back(std::move(item));
        }
        // Revision and time are the same in both texts, so the edited tab can be told from its old
        // self only by the title deep inside its document.
        tabs.push_back({{"id", "tab-" + std::to_string(tab)}, {"title", "Panel"}, {"revision", 3},
            {"updated_at", "2024-01-02T15:00:00Z"},
            {"document",
                {{"schema_version", 1},
                    {"layout",
                        {{"rows", std::move(rows)}, {"widgets", std::move(placements)},
                            {"font_size", 14}}},
                    {"widgets", std::move(widgets)}, {"defaults", json::object {}},
                    {"archived", false}}}});
    }
    return json::serialize(
        json::object {{"revision", 9}, {"active_tab_id", "tab-0"}, {"tabs", std::move(tabs)}});
}

orvex::PanelStateRef read(const std::string &bytes)
{
    return orvex::PanelState::fromJson(
        std::make_shared<const json::object>(json::parse(bytes).as_object()));
}

const std::string &before()
{
    static const std::string bytes = workspace(false);
    return bytes;
}

const std::string &after()
{
    static const std::string bytes = workspace(true);
    return bytes;
}

// A refresh as the workspace controller takes it: parse, read the records, keep every tab
// that did not change and tell whether anything did.
orvex::PanelStateRef refreshed(const orvex::PanelStateRef &previous)
{
    // Sharing comes before the comparison, so that the state returned below already holds the old
    // refs of the unchanged tabs.
    orvex::PanelStateRef next = read(after())->sharingStructureWith(previous);
    if (next->sameContentAs(*previous))
        return previous;
    // The workspace controller notifies its listeners of the one changed tab here.
    return next;
}

void BM_PanelRefreshOneWidgetChanged(benchmark::State &state)
{
    const orvex::PanelStateRef previous = read(before());
    previous->tabs()[0]->document().widgetById(QStringLiteral("w-0-0"));
    const orvex::PanelStateRef check = refreshed(previous);
    int kept = 0;
    // Counts the tabs whose ref equals the previous one. 39 of 40 must match, and the second
    // condition makes sure that the one left over is tab 17.
    for (qsizetype index = 0; index < kTabs; ++index)
        kept += check->tabs()[index] == previous->tabs()[index];
    if (kept != kTabs - 1 || check->tabs()[kChangedTab] == previous->tabs()[kChangedTab]) {
        state.SkipWithError("the unchanged tabs were not kept");
        return;
    }
    // Each iteration starts from the same previous state. Feeding the result back in would leave
    // nothing changed from the second iteration on.
    for (auto _ : state)
        benchmark::DoNotOptimize(refreshed(previous));
    // Both benchmarks count the size of the edited text, so their bytes per second can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * qint64(after().size()));
}
BENCHMARK(BM_PanelRefreshOneWidgetChanged)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes parsed by Boost.JSON alone.
void BM_PanelParseOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(after()));
    state.SetBytesProcessed(state.iterations() * qint64(after().size()));
}
BENCHMARK(BM_PanelParseOnly)->Unit(benchmark::kMicrosecond);

} // namespace
