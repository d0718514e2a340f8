#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>

// The geometry and texts of the indices page's cards, from a book and a width.
namespace orvex {

// Below this width the cards stand in one column.
inline constexpr int kIndicesGridMinWidth = 996;

enum class IndicesCardSlot { pulse, heatmap, volatility, distance, curve, fx, table };
inline constexpr IndicesCardSlot kIndicesCardSlots[] {IndicesCardSlot::pulse,
    IndicesCardSlot::heatmap, IndicesCardSlot::volatility, IndicesCardSlot::distance,
    IndicesCardSlot::curve, IndicesCardSlot::fx, IndicesCardSlot::table};

struct IndicesCell {
    IndicesCardSlot slot;
    int row = 0;
    int x = 0;
    int width = 0;
};
// Where each card goes in the content width of the page; one column below the grid width.
ORVEX_APP_EXPORT QList<IndicesCell> indicesLayout(int pageWidth);

struct HeroDividers {
    bool right = false;
    bool bottom = false;
};
ORVEX_APP_EXPORT int pulseColumns(int width);
ORVEX_APP_EXPORT HeroDividers heroDividers(int index, int columns);

// Columns of a heat block: rows as even as possible with tiles at least 96 pixels wide.
ORVEX_APP_EXPORT int heatColumns(int tileCount, int width);
// "7 of 12 up"; none when no equity index is quoted.
ORVEX_APP_EXPORT std::optional<QString> heatmapSubtitle(const IndexBook &book);

struct DistanceRow {
    const MarketIndexQuote *quote = nullptr;
    double distance = 0;
    int order = 0;
};
// The equity indices with a price and a 52-week high, nearest the high first.
ORVEX_APP_EXPORT QList<DistanceRow> distanceRows(const IndexBook &book);

struct CurvePoints {
    QList<QPointF> today;
    QList<QPointF> avg50;
    QList<QPointF> avg200;
};
ORVEX_APP_EXPORT CurvePoints treasuryCurvePoints(const IndexBook &book);
// "Upward sloping", "Flat" or "Inverted" from the 10Y – 3M spread.
ORVEX_APP_EXPORT std::optional<QString> curveShape(std::optional<int> spread10y3m);
ORVEX_APP_EXPORT QString curveSummary(const QList<QPointF> &today);

struct CurveAxis {
    double yMin = 0;
    double yMax = 0;
    double step = 0.5;
};
ORVEX_APP_EXPORT CurveAxis curveAxis(const QList<QList<QPointF>> &curves);

// "EUR/USD" for a six-letter pair, else the symbol.
ORVEX_APP_EXPORT QString fxPairLabel(const QString &symbol);

enum class IndicesFilter { all, equity, vol, rates, fx };
ORVEX_APP_EXPORT QList<IndicesFilter> indicesFilters();
ORVEX_APP_EXPORT QString indicesFilterLabel(IndicesFilter filter);
ORVEX_APP_EXPORT QString indicesFilterKey(IndicesFilter filter);
ORVEX_APP_EXPORT QList<const MarketIndexCategory *> filteredCategories(
    const IndexBook &book, IndicesFilter filter);
// "42 series in 5 groups".
ORVEX_APP_EXPORT QString allIndicesSubtitle(const QList<const MarketIndexCategory *> &categories);

} // namespace orvex
