#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <boost/json.hpp>

#include <optional>

class QPainter;

// How a contract has behaved through the calendar, as the backend computes it, and the texts
// and lines the seasonality card shows of it.
namespace orvex {

enum class SeasonalityStatus { loading, ready, unavailable };

struct SeasonalMonth {
    int month = 0;
    QString label;
    std::optional<double> meanPct;
    std::optional<double> medianPct;
    std::optional<double> upShare;
    int years = 0;
};

struct ORVEX_APP_EXPORT CommoditySeasonality {
    bool available = false;
    QString basis = QStringLiteral("front-month continuous price");
    QString basisNote;
    std::optional<int> firstYear;
    std::optional<int> lastYear;
    int yearCount = 0;
    std::optional<int> currentYear;
    QList<SeasonalMonth> months;
    QList<double> averagePath;
    QList<double> currentPath;
    std::optional<double> currentYtdPct;
    std::optional<double> averageYtdPct;

    // Never fails: bad numbers are none, bad months and path points dropped.
    static CommoditySeasonality fromJson(const boost::json::object &json);
};

// "+3.0%", "−1.3%" (U+2212), "0.0%" when it rounds to zero, "—" when missing.
ORVEX_APP_EXPORT QString seasonalPct(std::optional<double> percent, int digits = 1);
// The first month with the highest (or lowest) mean; none without a mean.
ORVEX_APP_EXPORT std::optional<SeasonalMonth> strongestMonth(const QList<SeasonalMonth> &months);
ORVEX_APP_EXPORT std::optional<SeasonalMonth> weakestMonth(const QList<SeasonalMonth> &months);
// " · up 7 of 10 years"; empty without an up share.
ORVEX_APP_EXPORT QString upCountText(const SeasonalMonth &month);
// "Mar: mean +1.84%, median +1.20% · up 9 of 15 years".
ORVEX_APP_EXPORT QString monthTooltip(const SeasonalMonth &month);
// The card's subtitle: the basis with a capital, and the years when both are known. An empty
// basis gives the default basis.
ORVEX_APP_EXPORT QString seasonalitySubtitle(const CommoditySeasonality *data);

// Both paths scaled into the box: 100 always inside, at least 252 steps across.
struct SeasonalPathGeometry {
    double gridY = 0;
    QPolygonF average;
    QPolygonF current;
};
ORVEX_APP_EXPORT SeasonalPathGeometry seasonalPaths(
    const QList<double> &average, const QList<double> &current, QSizeF box);
ORVEX_APP_EXPORT void paintSeasonalPaths(QPainter &painter, const QList<double> &average,
    const QList<double> &current, QSizeF box, const QColor &averageColor,
    const QColor &currentColor, const QColor &gridColor);

} // namespace orvex
