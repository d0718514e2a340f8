#pragma once

#include "app/app_export.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// The chart's overlay switches and the symbols drawn for comparison.
struct ORVEX_APP_EXPORT ChartOverlayPrefs {
    bool showVolume = true;
    bool showSp500 = false;
    bool showNasdaq = false;
    bool showSma20 = false;
    bool showSma50 = false;
    bool showSma200 = false;
    bool showEma = false;
    bool showWma = false;
    bool showBollinger = false;
    QStringList compareSymbols;

    // Each given field replaces its value; the others are kept.
    struct Changes {
        std::optional<bool> showVolume;
        std::optional<bool> showSp500;
        std::optional<bool> showNasdaq;
        std::optional<bool> showSma20;
        std::optional<bool> showSma50;
        std::optional<bool> showSma200;
        std::optional<bool> showEma;
        std::optional<bool> showWma;
        std::optional<bool> showBollinger;
        std::optional<QStringList> compareSymbols;
    };

    // Throws json::JsonTypeError when a switch is not a boolean or the symbols are not a list.
    static ChartOverlayPrefs fromJson(const boost::json::object &json);
    ChartOverlayPrefs copyWith(const Changes &changes) const;
};

// Volume on, everything else off: what the chart starts with and falls back to.
ORVEX_APP_EXPORT const ChartOverlayPrefs &defaultChartOverlayPrefs();

} // namespace orvex
