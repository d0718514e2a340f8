/*
 * Reads the chart's overlay switches and comparison symbols from JSON, and applies partial changes
 * to a copy. fromJson fills each missing switch with a fallback, copyWith leaves its source
 * untouched, and defaultChartOverlayPrefs hands out one shared constant instance.
 */
#include "app/models/chart_overlays.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

QStringList compareSymbolsFrom(const boost::json::object &json)
{
    constexpr std::string_view key = "compare_symbols";
    QStringList symbols;
    const json::Value *value = json::find(json, key);
    // A missing key is an empty selection, while a present value of another type is an error.
    if (!value)
        return symbols;
    if (!value->is_array())
        throw json::JsonTypeError(key, "a list");
    for (const json::Value &element : value->get_array()) {
        // A null element is missing, not the symbol NULL.
        if (element.is_null())
            continue;
        // An entry such as " msft " becomes "MSFT", and one that is blank after trimming is
        // dropped. Order and duplicates are kept.
        const QString symbol = textForm(element).toUpper().trimmed();
        if (!symbol.isEmpty())
            symbols.append(symbol);
    }
    return symbols;
}

} // namespace

ChartOverlayPrefs ChartOverlayPrefs::fromJson(const boost::json::object &json)
{
    const auto flag = [&json](std::string_view key, bool fallback) {
        return json::boolean(json, key).value_or(fallback);
    };
    ChartOverlayPrefs prefs;
    // These fallbacks repeat the struct's member initializers. Change both together, or an empty
    // object will no longer read as the defaults.
    prefs.showVolume = flag("chart_show_volume", true);
    prefs.showSp500 = flag("chart_show_sp500", false);
    prefs.showNasdaq = flag("chart_show_nasdaq", false);
    prefs.showSma20 = flag("chart_show_sma_20", false);
    prefs.showSma50 = flag("chart_show_sma_50", false);
    prefs.showSma200 = flag("chart_show_sma_200", false);
    prefs.showEma = flag("chart_show_ema", false);
    prefs.showWma = flag("chart_show_wma", false);
    prefs.showBollinger = flag("chart_show_bollinger", false);
    prefs.compareSymbols = compareSymbolsFrom(json);
    return prefs;
}

ChartOverlayPrefs ChartOverlayPrefs::copyWith(const Changes &changes) const
{
    ChartOverlayPrefs copy = *this;
    copy.showVolume = changes.showVolume.value_or(showVolume);
    copy.showSp500 = changes.showSp500.value_or(showSp500);
    copy.showNasdaq = changes.showNasdaq.value_or(showNasdaq);
    copy.showSma20 = changes.showSma20.value_or(showSma20);
    copy.showSma50 = changes.showSma50.value_or(showSma50);
    copy.showSma200 = changes.showSma200.value_or(showSma200);
    copy.showEma = changes.showEma.value_or(showEma);
    copy.showWma = changes.showWma.value_or(showWma);
    copy.showBollinger = changes.showBollinger.value_or(showBollinger);
    // The list is replaced as a whole, never merged: a given empty list clears the symbols, an
    // unset one keeps them.
    copy.compareSymbols = changes.compareSymbols.value_or(compareSymbols);
    return copy;
}

const ChartOverlayPrefs &defaultChartOverlayPrefs()
{
    // Built on the first call, with initialization that is thread-safe since C++11. Callers share
    // this one object, so the reference outlives the call.
    static const ChartOverlayPrefs defaults;
    return defaults;
}

} // namespace orvex
