// The keys of views: chart ranges, the right-rail inspector, favourites, financial history, the
// voice assistant's keys and the torn-out detail windows.
#include "app/core/json_read.h"
#include "app/shared/ui_preferences.h"

#include <cmath>

namespace orvex {

namespace {

// Limits for widths that are read as well as for widths that are set; the default lies between
// them.
constexpr double kInspectorMinWidth = 360;
constexpr double kInspectorMaxWidth = 560;
constexpr double kInspectorDefaultWidth = 400;

boost::json::string jsonText(const QString &text)
{
    return boost::json::string(json::toStdString(text));
}

// A JSON value's text form, for range keys and values stored by other writers.
QString storedText(const boost::json::value &value)
{
    if (value.is_string())
        return json::toQString(value.as_string());
    return json::toQString(boost::json::serialize(value));
}

// Matches the exact spelling, case included, so "Bars" is not accepted for "bars".
std::optional<QString> oneOf(const std::optional<QString> &value, const QStringList &allowed)
{
    if (value && allowed.contains(*value))
        return value;
    return std::nullopt;
}

const QStringList kFinancialRanges {"5Y", "10Y", "ALL", "8Q"};
const QStringList kFinancialCharts {"bars", "lines"};

} // namespace

// The names are in upper case, and the callers here raise their text to upper case before looking
// it up. The list is built once, so the returned reference stays valid while the program runs.
const QStringList &UiPreferences::chartRangeNames()
{
    static const QStringList names {
        "1D", "2D", "5D", "1M", "3M", "6M", "YTD", "1Y", "2Y", "5Y", "10Y", "MAX"};
    return names;
}

void UiPreferences::loadChartRanges()
{
    if (_chartRangesLoaded)
        return;
    // Marked before the reads, so the file is consulted once whatever it holds, and a later call
    // cannot overwrite ranges set in the meantime.
    _chartRangesLoaded = true;
    if (const auto global = stored("global_chart_range")) {
        if (!global->is_string())
            return;
        const QString range = json::toQString(global->as_string()).toUpper();
        if (chartRangeNames().contains(range))
            _globalChartRange = range;
    }
    if (const auto tickers = stored("ticker_chart_ranges"); tickers && tickers->is_object()) {
        for (const auto &member : tickers->as_object()) {
            // A value that is not a string becomes its JSON text, such as 5 becoming "5", which is
            // no known range and is skipped. The text "1y" is accepted as "1Y".
            const QString range = storedText(member.value()).toUpper();
            // Tickers are folded to upper case to match the lookups, so "abc" and "ABC" in the
            // file share one entry and the later one wins.
            if (chartRangeNames().contains(range))
                _tickerChartRanges.insert(json::toQString(member.key()).toUpper(), range);
        }
    }
}

std::optional<QString> UiPreferences::getGlobalChartRange()
{
    loadChartRanges();
    return _globalChartRange;
}

// Nothing is returned for a ticker without its own range; falling back to getGlobalChartRange is
// left to the caller.
std::optional<QString> UiPreferences::getTickerChartRange(const QString &ticker)
{
    loadChartRanges();
    const QString key = ticker.trimmed().toUpper();
    if (key.isEmpty() || !_tickerChartRanges.contains(key))
        return std::nullopt;
    return _tickerChartRanges.value(key);
}

void UiPreferences::setTickerChartRange(const QString &ticker, const QString &range)
{
    // The stored ranges must be in the map first, because the whole map is written back below and
    // tickers not loaded would be lost.
    loadChartRanges();
    const QString key = ticker.trimmed().toUpper();
    const QString name = range.toUpper();
    // A blank ticker or an unknown range changes neither the cache nor the file.
    if (key.isEmpty() || !chartRangeNames().contains(name))
        return;
    _tickerChartRanges.insert(key, name);
    _globalChartRange = name;
    boost::json::object ranges;
    for (auto entry = _tickerChartRanges.cbegin(); entry != _tickerChartRanges.cend(); ++entry)
        ranges[json::toStdString(entry.key())] = jsonText(entry.value());
    // Both keys go into one store() call, so the ticker's range and the new default are handed
    // over together. Setting "1y" for " abc " writes "1Y" under "ABC" and as the global range.
    std::vector<PreferencesFile::Member> members;
    members.emplace_back("ticker_chart_ranges", std::move(ranges));
    members.emplace_back("global_chart_range", jsonText(name));
    store(std::move(members));
}

bool UiPreferences::getInspectorOpen()
{
    if (!_inspectorOpen)
        _inspectorOpen = storedBool("inspector_open").value_or(false);
    return *_inspectorOpen;
}

void UiPreferences::setInspectorOpen(bool open)
{
    // The getter fills the cache first. With nothing stored the state is closed, so closing it
    // again writes nothing.
    if (getInspectorOpen() == open)
        return;
    _inspectorOpen = open;
    store("inspector_open", open);
}

// Widths outside the limits move to the nearer one: 300 becomes 360 and 700 becomes 560.
double UiPreferences::clampInspectorWidth(double width)
{
    return std::clamp(width, kInspectorMinWidth, kInspectorMaxWidth);
}

double UiPreferences::getInspectorWidth()
{
    if (!_inspectorWidth) {
        const auto value = stored("inspector_width");
        // The type is tested before the conversion. A number that is not finite gives the default
        // of 400, not a limit.
        const bool usable
            = value && value->is_number() && std::isfinite(value->to_number<double>());
        _inspectorWidth
            = usable ? clampInspectorWidth(value->to_number<double>()) : kInspectorDefaultWidth;
    }
    return *_inspectorWidth;
}

void UiPreferences::setInspectorWidth(double width)
{
    const double clamped = clampInspectorWidth(width);
    // Compares the clamped width: once 560 is remembered, asking for 600 is no change and writes
    // nothing.
    if (getInspectorWidth() == clamped)
        return;
    _inspectorWidth = clamped;
    store("inspector_width", clamped);
}

// Only the array itself is checked, so callers must be ready for entries of any kind.
boost::json::array UiPreferences::getDetailWindows() const
{
    const auto value = stored("detail_windows");
    return value && value->is_array() ? value->as_array() : boost::json::array {};
}

void UiPreferences::setDetailWindows(boost::json::array windows)
{
    store("detail_windows", std::move(windows));
}

bool UiPreferences::getFavoritesListView() const
{
    // An empty optional never equals a string, so a missing value, like any text other than
    // "list", means the grid.
    return storedString("favorites_view") == QStringLiteral("list");
}

void UiPreferences::setFavoritesListView(bool listView)
{
    store("favorites_view", listView ? "list" : "grid");
}

// Sorting by symbol is the default; only the stored text "change" selects the other order.
bool UiPreferences::getMiniFavoritesSortByChange() const
{
    return storedString("mini_favorites_sort") == QStringLiteral("change");
}

void UiPreferences::setMiniFavoritesSortByChange(bool byChange)
{
    store("mini_favorites_sort", byChange ? "change" : "symbol");
}

// The file's value is checked once, at the first read. A missing or unlisted name gives "5Y", and
// the file is not corrected.
QString UiPreferences::getFinancialHistoryRange()
{
    if (!_financialHistoryRange)
        _financialHistoryRange
            = oneOf(storedString("financial_history_range"), kFinancialRanges).value_or("5Y");
    return *_financialHistoryRange;
}

void UiPreferences::setFinancialHistoryRange(const QString &range)
{
    _financialHistoryRange = range;
    store("financial_history_range", jsonText(range));
}

// Works like the range above, with "bars" for a missing or unlisted style.
QString UiPreferences::getFinancialHistoryChart()
{
    if (!_financialHistoryChart)
        _financialHistoryChart
            = oneOf(storedString("financial_history_chart"), kFinancialCharts).value_or("bars");
    return *_financialHistoryChart;
}

void UiPreferences::setFinancialHistoryChart(const QString &style)
{
    _financialHistoryChart = style;
    store("financial_history_chart", jsonText(style));
}

bool UiPreferences::getFinancialHistoryFlipped()
{
    if (!_financialHistoryFlipped)
        _financialHistoryFlipped = storedBool("financial_history_flipped").value_or(false);
    return *_financialHistoryFlipped;
}

void UiPreferences::setFinancialHistoryFlipped(bool flipped)
{
    _financialHistoryFlipped = flipped;
    store("financial_history_flipped", flipped);
}

// Not cached, and a stored name is returned unchecked, so the caller must cope with a name it does
// not know.
QString UiPreferences::getVaunKey() const
{
    // A stored value of another type reads as the default too.
    return storedString("vaun_key").value_or(QStringLiteral("rightOption"));
}

void UiPreferences::setVaunKey(const QString &name)
{
    store("vaun_key", jsonText(name));
}

// Off unless true is stored. It has no cached copy, so a write that failed is not reflected here.
bool UiPreferences::getVaunHandsFree() const
{
    return storedBool("vaun_hands_free").value_or(false);
}

void UiPreferences::setVaunHandsFree(bool on)
{
    store("vaun_hands_free", on);
}

// Follows the same rule as the hands-free choice: a missing or mistyped value reads as off.
bool UiPreferences::getVaunSilenceEnd() const
{
    return storedBool("vaun_silence_end").value_or(false);
}

void UiPreferences::setVaunSilenceEnd(bool on)
{
    store("vaun_silence_end", on);
}

} // namespace orvex
