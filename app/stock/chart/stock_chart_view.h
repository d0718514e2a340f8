#pragma once

#include "app/app_export.h"
#include "app/models/price_point.h"
#include "app/models/technical_indicators.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the price chart's texts say, as pure functions of its data.
namespace orvex::chart {

struct Headline {
    QString label; // "1Y: " or "5Y CAGR: "
    std::optional<double> change;
};

// Growth over the range (against the previous close on "1D"), or the yearly rate on the long
// ranges.
ORVEX_APP_EXPORT Headline headlineChange(
    const QString &range, const QList<PricePoint> &prices, std::optional<double> previousClose);
// "1Y: +12.30%".
ORVEX_APP_EXPORT QString headlineText(const Headline &headline);
// "+1.25%" with two decimals, "—" when missing.
ORVEX_APP_EXPORT QString legendChangeText(std::optional<double> change);

struct HoverSwitches {
    bool daily = true;
    bool compareMode = false;
    bool sma20 = false;
    bool sma50 = false;
    bool sma200 = false;
    bool bollinger = false;
};

// The read-out of a hovered point: date, price, volume and, on daily price charts, the shown
// simple averages and band.
ORVEX_APP_EXPORT QString hoverText(const PricePoint &point,
    const TechnicalIndicatorsData &indicators, const HoverSwitches &switches);
// The status line while nothing is hovered.
ORVEX_APP_EXPORT QString chartStatusText(bool compareMode, bool intraday, const QString &currency);
// "Data from 2021-03-04" when the data start is worth showing, else empty.
ORVEX_APP_EXPORT QString dataStartText(
    const std::optional<QDateTime> &firstDataDate, bool intraday, bool anyRangeUnavailable);

} // namespace orvex::chart
