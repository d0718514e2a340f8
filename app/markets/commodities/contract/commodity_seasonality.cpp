/*
 * Reads the backend's calendar statistics of a contract into a CommoditySeasonality and derives
 * from it the texts and lines of the seasonality card. Numbers stay optional from parsing to
 * formatting, so a missing one ends as a dash or as a month passed over, not as a false zero. The
 * two yearly paths are scaled together by seasonalPaths, which keeps them comparable, and
 * paintSeasonalPaths draws the result. The functions keep no state between calls.
 */
#include "app/markets/commodities/contract/commodity_seasonality.h"

#include "app/core/json_read.h"
#include "app/markets/commodities/contract/commodity_positioning.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr int kTradingYear = 252;

// The fraction is cut off toward zero, so 2024.9 becomes 2024, and a month of 0.9 becomes 0, which
// fromJson then drops as out of range.
std::optional<int> truncatedNumber(const boost::json::value *value)
{
    const std::optional<double> read = json::number(value);
    return read ? std::optional(int(std::trunc(*read))) : std::nullopt;
}

// A point's place across the chart comes from its index in this list, so an element that is
// dropped moves the later ones one step to the left.
QList<double> path(const boost::json::value *value)
{
    QList<double> points;
    if (value && value->is_array())
        for (const boost::json::value &element : value->get_array())
            if (const std::optional<double> level = json::number(&element))
                points.append(*level);
    return points;
}

std::optional<SeasonalMonth> extremeMonth(const QList<SeasonalMonth> &months, bool highest)
{
    std::optional<SeasonalMonth> found;
    for (const SeasonalMonth &month : months) {
        if (!month.meanPct)
            continue;
        // The comparison is strict, so of several months with an equal mean the first one stays.
        // Months without a mean are skipped before this, so the mean of the found month can be
        // read without a check.
        if (!found
            || (highest ? *month.meanPct > *found->meanPct : *month.meanPct < *found->meanPct))
            found = month;
    }
    return found;
}

// Maps index to x and level to y, with the highest level at the top. In a box of 251 by 100 with
// 252 steps, hi 110 and span 20, a level of 105 at index 1 lands at (1, 25). The caller must pass
// at least two steps and a span other than 0, since both end up in a divisor.
QPolygonF pathPoints(
    const QList<double> &values, double width, double height, double hi, double span, int steps)
{
    QPolygonF points;
    for (qsizetype i = 0; i < values.size(); ++i)
        points.append(
            QPointF(width * double(i) / double(steps - 1), height * (hi - values[i]) / span));
    return points;
}

} // namespace

CommoditySeasonality CommoditySeasonality::fromJson(const boost::json::object &json)
{
    CommoditySeasonality data;
    const boost::json::value *available = json.if_contains("available");
    // Anything but a JSON true counts as not available, a missing key included.
    data.available = available && available->is_bool() && available->get_bool();
    data.basis = lenientText(json.if_contains("basis"), data.basis);
    data.basisNote = lenientText(json.if_contains("basis_note"), {});
    data.firstYear = truncatedNumber(json.if_contains("first_year"));
    data.lastYear = truncatedNumber(json.if_contains("last_year"));
    data.yearCount = truncatedNumber(json.if_contains("year_count")).value_or(0);
    data.currentYear = truncatedNumber(json.if_contains("current_year"));
    if (const boost::json::value *months = json.if_contains("months"); months && months->is_array())
        for (const boost::json::value &element : months->get_array()) {
            if (!element.is_object())
                continue;
            const boost::json::object &entry = element.get_object();
            const std::optional<int> month = truncatedNumber(entry.if_contains("month"));
            // Months outside 1 to 12 are dropped; the others keep the order in which the backend
            // sent them, and duplicates are not merged.
            if (!month || *month < 1 || *month > 12)
                continue;
            data.months.append({*month, lenientText(entry.if_contains("label"), {}),
                json::number(entry.if_contains("mean_return_pct")),
                json::number(entry.if_contains("median_return_pct")),
                json::number(entry.if_contains("up_share")),
                truncatedNumber(entry.if_contains("years")).value_or(0)});
        }
    data.averagePath = path(json.if_contains("average_path"));
    data.currentPath = path(json.if_contains("current_path"));
    data.currentYtdPct = json::number(json.if_contains("current_ytd_pct"));
    data.averageYtdPct = json::number(json.if_contains("average_ytd_pct"));
    return data;
}

QString seasonalPct(std::optional<double> percent, int digits)
{
    if (!percent || !std::isfinite(*percent))
        return missingFigure();
    const QString text = fixedDecimal(std::abs(*percent), digits);
    // The test is made on the rounded text, so -0.04 with one digit gives "0.0%" without a sign,
    // unlike cotShareOfOpenInterest, which would keep the minus.
    if (text.toDouble() == 0)
        return text + QLatin1Char('%');
    return (*percent < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + text
        + QLatin1Char('%');
}

std::optional<SeasonalMonth> strongestMonth(const QList<SeasonalMonth> &months)
{
    return extremeMonth(months, true);
}

std::optional<SeasonalMonth> weakestMonth(const QList<SeasonalMonth> &months)
{
    return extremeMonth(months, false);
}

QString upCountText(const SeasonalMonth &month)
{
    if (!month.upShare)
        return {};
    // upShare is a fraction of the years, and rounding brings back the whole count: 0.667 of 15
    // years is 10.005, shown as 10.
    return QStringLiteral(" · up %1 of %2 years")
        .arg(qint64(std::round(*month.upShare * month.years)))
        .arg(month.years);
}

QString monthTooltip(const SeasonalMonth &month)
{
    // The four texts are put in by a single arg call, so a percent sign inside one of them is not
    // taken for a place marker.
    return QStringLiteral("%1: mean %2, median %3%4")
        .arg(month.label, seasonalPct(month.meanPct, 2), seasonalPct(month.medianPct, 2),
            upCountText(month));
}

QString seasonalitySubtitle(const CommoditySeasonality *data)
{
    QString basis = data ? data->basis : QString();
    // An empty basis has no first character to raise: the default basis stands in.
    if (basis.isEmpty())
        basis = CommoditySeasonality {}.basis;
    // Just the first letter is raised, so "front-month continuous price" becomes "Front-month
    // continuous price".
    QString subtitle = basis.left(1).toUpper() + basis.mid(1);
    if (data && data->firstYear && data->lastYear)
        subtitle += QStringLiteral(" · %1\u2013%2").arg(*data->firstYear).arg(*data->lastYear);
    return subtitle;
}

SeasonalPathGeometry seasonalPaths(
    const QList<double> &average, const QList<double> &current, QSizeF box)
{
    SeasonalPathGeometry geometry;
    if (box.width() <= 0 || box.height() <= 0 || (average.isEmpty() && current.isEmpty()))
        return geometry;
    // Both limits start at 100, the level at which a year begins, so the grid line stays inside
    // the box even when both paths run wholly above or below it. With levels from 90 to 110 and a
    // height of 100, the span is 20 and the line lies at 50.
    double hi = 100;
    double lo = 100;
    for (const QList<double> *values : {&average, &current})
        for (const double value : *values) {
            hi = std::max(hi, value);
            lo = std::min(lo, value);
        }
    // Paths that never leave 100 would give a span of 0, and 1 takes its place as the divisor.
    const double span = hi - lo == 0 ? 1 : hi - lo;
    // Both paths share one step count of at least a trading year, so an unfinished year ends
    // partway across: with 60 points the last one lies at 59/251, about a quarter of the width. A
    // path longer than 252 points widens the scale for both.
    const int steps = int(std::max({average.size(), current.size(), qsizetype(kTradingYear)}));
    geometry.gridY = box.height() * (hi - 100) / span;
    geometry.average = pathPoints(average, box.width(), box.height(), hi, span, steps);
    geometry.current = pathPoints(current, box.width(), box.height(), hi, span, steps);
    return geometry;
}

void paintSeasonalPaths(QPainter &painter, const QList<double> &average,
    const QList<double> &current, QSizeF box, const QColor &averageColor,
    const QColor &currentColor, const QColor &gridColor)
{
    const SeasonalPathGeometry geometry = seasonalPaths(average, current, box);
    if (geometry.average.isEmpty() && geometry.current.isEmpty())
        return;
    // The grid line goes first and the current year last, so the current year stays on top where
    // the lines meet.
    painter.fillRect(QRectF(0, geometry.gridY - 0.5, box.width(), 1), gridColor);
    painter.setBrush(Qt::NoBrush);
    for (const auto &[points, color, width] : {std::tuple {&geometry.average, averageColor, 1.25},
             std::tuple {&geometry.current, currentColor, 1.75}}) {
        // A single point makes no line, so a path needs two before it shows.
        if (points->size() < 2)
            continue;
        painter.setPen(QPen(color, width));
        painter.drawPolyline(*points);
    }
}

} // namespace orvex
