// The funnels of screen definitions.
#include "sample_backend/panels_table_data.h"

#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_market_data.h"

#include <algorithm>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

constexpr std::int64_t kUniverse = 500;
// Used as soon as an "fcf_yield" filter is present, whatever its place among the filters.
constexpr std::int64_t kWideUniverse = 1000;

// The wording depends on the JSON type: a text gives "sector is Energy", a number gives "fcf yield
// at least 0.05", and anything else is appended as JSON.
std::string filterWords(const std::string &key, const value &setting)
{
    std::string words = key;
    std::replace(words.begin(), words.end(), '_', ' ');
    if (setting.is_string())
        return words + " is " + std::string(setting.as_string());
    // Twelve digits keep a bound such as 1000000 from being written as 1e+06.
    if (setting.is_number())
        return words + " at least "
            + QString::number(setting.to_number<double>(), 'g', 12).toStdString();
    return words + " " + boost::json::serialize(setting);
}

} // namespace

object panelScreenFunnel(const object &widget, const QDateTime &now)
{
    const value *filters = widget.if_contains("filters");
    const object none;
    // Missing or malformed filters are read as none.
    const object &byKey = filters && filters->is_object() ? filters->as_object() : none;
    const bool wide = byKey.contains("fcf_yield");
    const std::int64_t universe = wide ? kWideUniverse : kUniverse;
    array steps;
    std::int64_t remaining = universe;
    std::size_t index = 0;
    // The place follows the order of the keys: of 500, the first filter passes 350, the second
    // 275, the third 200 and later ones 125. Capping the index at 3 also keeps the unsigned
    // subtraction from wrapping around.
    for (const auto &entry : byKey) {
        const std::string key(entry.key());
        // Each filter alone keeps a share that depends on its place; the rare one keeps 3.
        const std::int64_t passing = key == "fcf_yield"
            ? 3
            : universe * std::int64_t(70 - 15 * std::min<std::size_t>(index, 3)) / 100;
        // Multiplying before dividing matters: in integers the factor alone would be cut to zero.
        remaining = key == "fcf_yield" ? std::min<std::int64_t>(remaining, 3)
                                       : remaining * (passing + universe / 10) / universe;
        steps.push_back(object {{"key", key}, {"words", filterWords(key, entry.value())},
            {"kind",
                key.find("score") != std::string::npos         ? "Judgment"
                    : key.find("forward") != std::string::npos ? "Estimate"
                                                               : "Fact"},
            {"passing", passing}, {"cumulative", remaining}});
        ++index;
    }
    const std::int64_t matches = steps.empty() ? universe : remaining;
    return {{"universe",
                {{"label", "US listed companies"}, {"count", universe},
                    {"with_figures", universe - universe / 25}}},
        {"kind", "Fact"}, {"as_of", isoDate(now.date())}, {"definition", byKey},
        {"steps", std::move(steps)}, {"matches", matches},
        {"notes", array {"Counts use the latest reported fiscal year."}}};
}

} // namespace orvex::sample
