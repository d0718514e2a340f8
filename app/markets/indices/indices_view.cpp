/*
 * Turns an index book and a page width into plain values for the cards of the indices page: grid
 * cells, column counts, subtitles, sorted rows, curve points and axis bounds. Apart from constant
 * tables kept as static locals, the functions hold no state, so the same input gives the same
 * output. Several results hold pointers to quotes or categories instead of copies, so the storage
 * behind the book must outlive them. Curve data goes through two steps: treasuryCurvePoints
 * gathers the points, then curveAxis and curveSummary work from the point lists.
 */
#include "app/markets/indices/indices_view.h"

#include "app/models/decimal_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

const QString kUsEquity = QStringLiteral("U.S. Equity");
const QString kGlobalEquity = QStringLiteral("Global Equity");

} // namespace

QList<IndicesCell> indicesLayout(int pageWidth)
{
    using enum IndicesCardSlot;
    const int content = pageWidth - 16;
    // Narrow pages get one full-width card per row, and row++ numbers the rows 0 to 6 in list
    // order.
    if (pageWidth < kIndicesGridMinWidth) {
        QList<IndicesCell> cells;
        int row = 0;
        for (IndicesCardSlot slot : {pulse, heatmap, volatility, distance, curve, fx, table})
            cells.append({slot, row++, 0, content});
        return cells;
    }
    // Twelve columns have eleven gaps of 8 pixels, hence 88. For a page of 1000 the content is 984
    // and a unit about 74.67.
    const double unit = (content - 88) / 12.0;
    const auto span = [unit](int columns, int from) {
        // Rounding happens at the end, so errors don't add up across columns. With a content of
        // 984, the card at column 8 spanning 4 gets x 661 and width 323, which ends exactly at
        // 984.
        return std::pair {int(std::round(from * (unit + 8))),
            int(std::round(columns * unit + (columns - 1) * 8))};
    };
    QList<IndicesCell> cells;
    const auto add = [&](IndicesCardSlot slot, int row, int from, int columns) {
        const auto [x, width] = span(columns, from);
        cells.append({slot, row, x, width});
    };
    add(pulse, 0, 0, 12);
    add(heatmap, 1, 0, 8);
    add(volatility, 1, 8, 4);
    add(distance, 2, 0, 4);
    add(curve, 2, 4, 4);
    add(fx, 2, 8, 4);
    add(table, 3, 0, 12);
    return cells;
}

int pulseColumns(int width)
{
    // One column for each full 160 pixels: 500 gives 3, 100 gives 0 and is raised to 1, 2000 is
    // held at 5.
    return std::clamp(width / 160, 1, 5);
}

HeroDividers heroDividers(int index, int columns)
{
    // Index of the last of five tiles. With 3 columns, tile 2 ends its row and tile 4 ends the
    // list, so neither has a right divider, and tiles 3 and 4 share the last row and have no
    // bottom one.
    constexpr int last = 4;
    return {.right = index % columns != columns - 1 && index != last,
        .bottom = index / columns != last / columns};
}

int heatColumns(int tileCount, int width)
{
    // A tile takes 96 pixels plus a 1 pixel gap, and the last tile needs no gap, hence the + 1: a
    // width of 387 fits exactly 4.
    const int maxColumns = std::max(1, (width + 1) / 97);
    if (tileCount <= 0)
        return maxColumns;
    // Both divisions round up. With 9 tiles and at most 4 columns there are 3 rows, and then 3
    // columns fill them evenly instead of 4, 4 and 1.
    const int rows = (tileCount + maxColumns - 1) / maxColumns;
    return (tileCount + rows - 1) / rows;
}

std::optional<QString> heatmapSubtitle(const IndexBook &book)
{
    int quoted = 0;
    int up = 0;
    for (const QString &name : {kUsEquity, kGlobalEquity}) {
        const MarketIndexCategory *category = book.category(name);
        if (!category)
            continue;
        for (const MarketIndexQuote &quote : category->indices) {
            // A quote that lacks a price or a change counts in neither number, and an unchanged
            // one counts as quoted but not as up.
            if (!isQuotedPrice(quote.price) || !quote.changePercent)
                continue;
            ++quoted;
            up += *quote.changePercent > 0 ? 1 : 0;
        }
    }
    if (quoted == 0)
        return std::nullopt;
    return QStringLiteral("%1 of %2 up").arg(up).arg(quoted);
}

QList<DistanceRow> distanceRows(const IndexBook &book)
{
    QList<DistanceRow> rows;
    int order = 0;
    for (const MarketIndexCategory &category : book.categories()) {
        if (category.name != kUsEquity && category.name != kGlobalEquity)
            continue;
        for (const MarketIndexQuote &quote : category.indices) {
            // Counted before the check below, so the order is the position among all equity
            // quotes, including those that get no row.
            const int at = order++;
            // The test for a high above zero also guards the division. A price of 95 against a
            // high of 100 gives a distance of -5 percent.
            if (isQuotedPrice(quote.price) && quote.yearHigh && std::isfinite(*quote.yearHigh)
                && *quote.yearHigh > 0)
                rows.append({&quote, (*quote.price / *quote.yearHigh - 1) * 100, at});
        }
    }
    // Distances are mostly negative, so descending order puts the nearest to the high first; equal
    // ones keep the order of the book.
    std::stable_sort(rows.begin(), rows.end(),
        [](const DistanceRow &a, const DistanceRow &b) { return a.distance > b.distance; });
    return rows;
}

CurvePoints treasuryCurvePoints(const IndexBook &book)
{
    CurvePoints points;
    for (const TreasuryTenor &tenor : treasuryTenors()) {
        const MarketIndexQuote *quote = book[QLatin1String(tenor.symbol)];
        if (!quote)
            continue;
        // Each series has its own check, so a tenor may be in one curve and absent from another,
        // and the three lists can differ in length.
        if (isQuotedPrice(quote->price))
            points.today.append({tenor.years, *quote->price});
        if (quote->avg50 && isPlausibleYield(*quote->avg50))
            points.avg50.append({tenor.years, *quote->avg50});
        if (quote->avg200 && isPlausibleYield(*quote->avg200))
            points.avg200.append({tenor.years, *quote->avg200});
    }
    return points;
}

std::optional<QString> curveShape(std::optional<int> spread10y3m)
{
    if (!spread10y3m)
        return std::nullopt;
    // Both limits are exclusive: 10 and -10 still count as flat, 11 and -11 do not.
    if (*spread10y3m > 10)
        return QStringLiteral("Upward sloping");
    if (*spread10y3m < -10)
        return QStringLiteral("Inverted");
    return QStringLiteral("Flat");
}

QString curveSummary(const QList<QPointF> &today)
{
    if (today.isEmpty())
        return QStringLiteral("US Treasury yields");
    QStringList parts;
    // The exact comparison of doubles works for points from treasuryCurvePoints, whose x is the
    // tenor's own years. A point that matches no tenor adds no text.
    for (const QPointF &point : today)
        for (const TreasuryTenor &tenor : treasuryTenors())
            if (tenor.years == point.x())
                parts.append(
                    QLatin1String(tenor.label) + QLatin1Char(' ') + fixedDecimal(point.y(), 3));
    return QStringLiteral("US Treasury yields: ") + parts.join(QStringLiteral(", "));
}

CurveAxis curveAxis(const QList<QList<QPointF>> &curves)
{
    // Starting from opposite infinities lets the first point set both bounds, and leaves lo
    // infinite when there are no points.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const QList<QPointF> &curve : curves)
        for (const QPointF &point : curve) {
            lo = std::min(lo, point.y());
            hi = std::max(hi, point.y());
        }
    CurveAxis axis;
    axis.step = curveGridStep(lo, hi);
    if (!std::isfinite(lo))
        return axis;
    // The bounds move outwards to whole steps: with a step of 0.25, yields from 3.62 to 4.41 give
    // an axis from 3.5 to 4.5.
    axis.yMin = std::floor(lo / axis.step) * axis.step;
    axis.yMax = std::ceil(hi / axis.step) * axis.step;
    // A flat curve lying on a grid line would give equal bounds, so the axis gets one step of
    // height.
    if (axis.yMax - axis.yMin < axis.step)
        axis.yMax = axis.yMin + axis.step;
    return axis;
}

QString fxPairLabel(const QString &symbol)
{
    static const QRegularExpression pair(QStringLiteral("^[A-Za-z]{6}$"));
    if (!pair.match(symbol).hasMatch())
        return symbol;
    return symbol.left(3) + QLatin1Char('/') + symbol.mid(3);
}

QList<IndicesFilter> indicesFilters()
{
    using enum IndicesFilter;
    return {all, equity, vol, rates, fx};
}

QString indicesFilterLabel(IndicesFilter filter)
{
    static const QStringList labels {QStringLiteral("All"), QStringLiteral("Equity"),
        QStringLiteral("Vol"), QStringLiteral("Rates"), QStringLiteral("FX")};
    // The enum value is the index here and in indicesFilterKey, so both lists must keep the order
    // of IndicesFilter.
    return labels[int(filter)];
}

QString indicesFilterKey(IndicesFilter filter)
{
    static const QStringList keys {QStringLiteral("all"), QStringLiteral("equity"),
        QStringLiteral("vol"), QStringLiteral("rates"), QStringLiteral("fx")};
    return QStringLiteral("indices-filter-") + keys[int(filter)];
}

QList<const MarketIndexCategory *> filteredCategories(const IndexBook &book, IndicesFilter filter)
{
    QStringList names;
    switch (filter) {
    // The names stay empty for this filter; the loop below tests for it first and so takes every
    // category.
    case IndicesFilter::all:
        break;
    case IndicesFilter::equity:
        names = {kUsEquity, kGlobalEquity};
        break;
    case IndicesFilter::vol:
        names = {QStringLiteral("Volatility & Risk")};
        break;
    case IndicesFilter::rates:
        names = {QStringLiteral("Rates")};
        break;
    case IndicesFilter::fx:
        names = {QStringLiteral("FX")};
        break;
    }
    QList<const MarketIndexCategory *> shown;
    for (const MarketIndexCategory &category : book.categories())
        if (filter == IndicesFilter::all || names.contains(category.name))
            shown.append(&category);
    return shown;
}

QString allIndicesSubtitle(const QList<const MarketIndexCategory *> &categories)
{
    qsizetype series = 0;
    for (const MarketIndexCategory *category : categories)
        series += category->indices.size();
    return QStringLiteral("%1 series in %2 %3")
        .arg(series)
        .arg(categories.size())
        .arg(categories.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
}

} // namespace orvex
