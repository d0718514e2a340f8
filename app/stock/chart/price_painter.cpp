/*
 * Draws the stock chart in two layers: a base with grid, lines, volume bars and time labels, and a
 * hover marker on top. paintPriceChartBase() runs a short-lived Painter, which draws either prices
 * with indicators or percent changes against other series, and returns HoverMarks with the pixel
 * height of each series at each point. paintHoverMarker() needs only those marks, so the marker
 * can be redrawn over a stored base without the price data. paintPriceChart() does both in one go.
 */
#include "app/stock/chart/price_painter.h"

#include "app/stock/chart/chart_fills.h"
#include "app/stock/chart/chart_lines.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace orvex::chart {

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QStringList datesOf(const QList<PricePoint> &prices)
{
    QStringList dates;
    dates.reserve(prices.size());
    for (const PricePoint &point : prices)
        dates.append(point.date());
    return dates;
}

const QFont &labelFont()
{
    static const QFont font = textFont({10, 400});
    return font;
}

// A label with its top-left at (dx − width × align, dy).
void text(
    QPainter &painter, const QString &label, QPointF offset, const QColor &color, double align = 0)
{
    // drawText() takes the baseline, so the ascent is added to make offset.y() the top. A label 40
    // wide at x = 300 starts at 300 with align 0, at 280 with 0.5 and at 260 with 1.
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    const double width = metrics.horizontalAdvance(label);
    painter.setPen(color);
    painter.drawText(QPointF(offset.x() - width * align, offset.y() + metrics.ascent()), label);
}

// Lives for a single paint() call and holds references to the caller's painter and data, so both
// must outlive it. It expects at least two prices, which paintPriceChartBase() checks beforehand.
class Painter {
public:
    Painter(QPainter &painter, QSizeF size, const PriceChartData &data)
        : p(painter), d(data), frame {size.width(), size.height()}, n(int(data.prices.size()))
    {
        // Frame and count are set up front, while the series are added after drawing. A mode that
        // returns early thus leaves no series, and paintHoverMarker() draws nothing.
        marks.frame = frame;
        marks.count = n;
    }

    HoverMarks paint()
    {
        p.setRenderHint(QPainter::Antialiasing);
        if (d.isCompareMode)
            compareMode();
        else
            priceMode();
        return marks;
    }

private:
    double x(int index) const { return frame.x(index, n); }

    void grid(const AxisBounds &axis, double stroke, const std::function<QString(double)> &label)
    {
        const QColor gridColor = line();
        const QColor labelColor = muted();
        for (double value : gridValues(axis)) {
            const double y = frame.y(value, axis);
            paintAxisLine(
                p, QPointF(ChartFrame::left, y), QPointF(frame.right(), y), gridColor, stroke);
            // The label sits 10 to the right of the plot and its top 6 above the grid line, so
            // that the line points at the text.
            text(p, label(value), QPointF(frame.right() + 10, y - 6), labelColor);
        }
    }

    // Paints from back to front: grid, previous close or indicators, then the price series, which
    // ends up above them. The previous close line belongs to intraday charts and the dated
    // indicators to the others, so the two never appear together.
    void priceMode()
    {
        const AxisBounds axis = priceAxisBounds(d);
        grid(axis, 0.7, priceGridLabel);
        if (d.isIntraday && d.previousClose && *d.previousClose > 0)
            previousCloseLine(frame.y(*d.previousClose, axis));
        if (!d.isIntraday) {
            if (d.overlays.showBollinger)
                bollinger(axis);
            // The lines are collected first and handed over in one call; each style is fixed here,
            // while the switches decide which are included. EMA and WMA add two and three lines
            // for one switch.
            QList<ChartLine> lines;
            const auto indicatorLine = [&](const DatedValues &values, QColor color) {
                lines.append({indicatorPoints(values, axis), color, 1.5, Qt::SquareCap});
            };
            if (d.overlays.showSma20)
                indicatorLine(d.indicators.sma20, QColor(0x38BDF8));
            if (d.overlays.showSma50)
                indicatorLine(d.indicators.sma50, QColor(0xFB923C));
            if (d.overlays.showSma200)
                indicatorLine(d.indicators.sma200, QColor(0x34D399));
            if (d.overlays.showEma) {
                indicatorLine(d.indicators.ema12, QColor(0xA78BFA));
                indicatorLine(d.indicators.ema26, QColor(0xF87171));
            }
            if (d.overlays.showWma) {
                indicatorLine(d.indicators.wma20, QColor(0x38BDF8));
                indicatorLine(d.indicators.wma50, QColor(0xFACC15));
                indicatorLine(d.indicators.wma200, QColor(0xF472B6));
            }
            paintChartLines(p, lines);
        }
        LinesInFlight line = mainSeries(axis);
        // The time labels lie below the bars, clear of what is still being painted.
        timeAxis();
        // The marks are filled in after the lines are done. mainY gets one entry for each price,
        // so a hover index addresses it directly.
        line.finish();
        QList<std::optional<double>> mainY;
        mainY.reserve(n);
        for (const PricePoint &point : d.prices)
            mainY.append(frame.y(point.price(), axis));
        marks.series.append({d.lineColor, mainY});
    }

    void previousCloseLine(double y)
    {
        const QColor color = withOpacity(muted(), 0.5);
        // Draws dashes of 5 with gaps of 3. The last is cut at the plot's edge: one starting 2
        // before it is 2 long.
        for (double left = ChartFrame::left; left < frame.right(); left += 8)
            paintAxisLine(
                p, QPointF(left, y), QPointF(std::min(left + 5, frame.right()), y), color, 1);
    }

    void bollinger(const AxisBounds &axis)
    {
        QPolygonF upper;
        QPolygonF lower;
        for (int i = 0; i < n; ++i) {
            // Bands are looked up by date, and dates without one are skipped, so the outline runs
            // straight across a gap instead of breaking. Both edges get a point together, which is
            // why checking the size of one is enough below.
            if (const BollingerPoint *band
                = d.indicators.bollinger.find(dateKey(d.prices[i].date()))) {
                upper.append(QPointF(x(i), frame.y(band->upper, axis)));
                lower.append(QPointF(x(i), frame.y(band->lower, axis)));
            }
        }
        if (upper.size() < 2)
            return;
        const QColor band(0x94A3B8);
        // The area follows the upper edge from left to right and the lower one back from right to
        // left. Appending the lower edge in its own order would make the polygon cross itself.
        QPolygonF area = upper;
        for (auto it = lower.crbegin(); it != lower.crend(); ++it)
            area.append(*it);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(band, 0.08));
        p.drawPolygon(area);
        p.setBrush(Qt::NoBrush);
        // One pixel wide and see-through: already quick whole, and runs would darken where they
        // overlap.
        p.setPen(QPen(withOpacity(band, 0.6), 1));
        p.drawPolyline(upper);
        p.drawPolyline(lower);
    }

    // Joins the values found for the shown dates. A date without a value adds no point and the
    // line bridges it, so an average that starts late simply begins further right.
    QPolygonF indicatorPoints(const DatedValues &values, const AxisBounds &axis) const
    {
        QPolygonF line;
        if (values.isEmpty())
            return line;
        for (int i = 0; i < n; ++i) {
            if (const double *value = values.find(dateKey(d.prices[i].date())))
                line.append(QPointF(x(i), frame.y(*value, axis)));
        }
        return line;
    }

    // Fills the area under the prices first, then starts the line over it together with the volume
    // bars. The caller must call finish() on the result before it relies on the line being
    // painted.
    [[nodiscard]] LinesInFlight mainSeries(const AxisBounds &axis)
    {
        QPolygonF line;
        line.reserve(n + 2);
        for (int i = 0; i < n; ++i)
            line.append(QPointF(x(i), frame.y(d.prices[i].price(), axis)));
        // The copy is closed through the plot's two bottom corners to make the fill, while the
        // line itself stays open.
        QPolygonF area = line;
        area.append(QPointF(frame.right(), frame.bottom()));
        area.append(QPointF(ChartFrame::left, frame.bottom()));
        QLinearGradient fill(
            QPointF(ChartFrame::left, ChartFrame::top), QPointF(ChartFrame::left, frame.bottom()));
        fill.setColorAt(0, withOpacity(d.lineColor, 0.12));
        fill.setColorAt(1, withOpacity(d.lineColor, 0.01));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(area);
        return startChartLines(p, {{line, d.lineColor, 2, Qt::FlatCap}}, volume());
    }

    // The volume bars lie below the price band that the lines keep to, so they can be painted
    // while the lines are; nothing to paint when they are off or there is no volume.
    std::function<void(QPainter &)> volume() const
    {
        if (!d.overlays.showVolume)
            return {};
        // Missing volumes count as 0. If no point has a volume above 0, the empty function
        // returned below also avoids dividing by zero when the bars are scaled.
        double maxVolume = 0;
        for (const PricePoint &point : d.prices)
            maxVolume = std::max(maxVolume, point.volume().value_or(0));
        if (maxVolume <= 0)
            return {};
        const double width = volumeBarWidth(frame.right() - ChartFrame::left, n);
        const QColor up = withOpacity(positive(), 0.25);
        const QColor down = withOpacity(negative(), 0.25);
        const double base = frame.volumeBaseline();
        QList<VolumeBar> bars;
        bars.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double volume = d.prices[i].volume().value_or(0);
            if (volume <= 0)
                continue;
            // The first bar has no earlier price and counts as rising, as does an unchanged one:
            // prices 10, 10, 9 give up, up, down.
            const bool rising = i == 0 || d.prices[i].price() >= d.prices[i - 1].price();
            // The largest volume gets a bar 28 high and the others a share of it: 2 million
            // against a maximum of 5 million is 11.2.
            bars.append({x(i) - width / 2, x(i) + width / 2, base - volume / maxVolume * 28,
                rising ? up : down});
        }
        // The bars and the baseline are captured by value, so the function does not depend on this
        // object or on the locals above.
        return [bars, base](QPainter &painter) { paintVolumeBars(painter, bars, base); };
    }

    void timeAxis()
    {
        const QList<XAxisTick> ticks = xAxisTicks(d);
        const QColor color = muted();
        for (qsizetype k = 0; k < ticks.size(); ++k) {
            // The first label starts at its point, the last ends at its point and those between
            // are centred, which keeps the outer ones from spilling past the plot. A lone tick
            // counts as the first.
            const double align = k == 0 ? 0 : (k == ticks.size() - 1 ? 1 : 0.5);
            text(p, ticks[k].label, QPointF(x(ticks[k].index), frame.timeLabelTop()), color, align);
        }
    }

    // A missing value breaks the line; the next present one starts a new piece.
    void appendNullableLine(QList<ChartLine> &lines, const QList<std::optional<double>> &values,
        const AxisBounds &axis, const QColor &color) const
    {
        QPolygonF piece;
        // The loop goes one step past the end so that the last piece is flushed too. With n = 5
        // and values 1, 2, none, 3, 4, the gap at index 2 flushes the first piece and the extra
        // step at 5 the second. A piece of one point makes no line and is dropped.
        for (int i = 0; i <= int(values.size()) && i <= n; ++i) {
            if (i < int(values.size()) && i < n && values[i]) {
                piece.append(QPointF(x(i), frame.y(*values[i], axis)));
                continue;
            }
            if (piece.size() >= 2)
                lines.append({piece, color, 1.5, Qt::FlatCap});
            piece.clear();
        }
    }

    void compareMode()
    {
        // Percent changes are measured from the first price, so it must be above 0. Returning here
        // also leaves the marks without series, and no hover marker shows.
        if (d.prices.first().price() <= 0)
            return;
        const QList<double> main = percentFromFirst(d.prices);
        struct Aligned {
            QList<std::optional<double>> values;
            QColor color;
        };
        QList<Aligned> others;
        if (d.sp500)
            others.append({alignSeries(d.prices, *d.sp500), sp500Color()});
        if (d.nasdaq)
            others.append({alignSeries(d.prices, *d.nasdaq), nasdaqColor()});
        // The colour follows the position among the compared symbols alone, so turning a benchmark
        // on or off does not recolour them.
        for (qsizetype k = 0; k < d.compare.size(); ++k)
            others.append({alignSeries(d.prices, d.compare[k].second), compareColor(int(k))});
        QList<QList<std::optional<double>>> values;
        for (const Aligned &other : others)
            values.append(other.values);
        // The scale takes in the main series and the others together, so it must wait until all of
        // them are aligned to the main dates.
        const AxisBounds axis = chartPercentAxisBounds(main, values);
        grid(axis, 0.8, percentGridLabel);
        const double zero = frame.y(0, axis);
        paintAxisLine(p, QPointF(ChartFrame::left, zero), QPointF(frame.right(), zero),
            withOpacity(ink(), 0.35), 1);
        QPolygonF mainLine;
        for (int i = 0; i < n; ++i)
            mainLine.append(QPointF(x(i), frame.y(main[i], axis)));
        QList<ChartLine> lines {{mainLine, d.lineColor, 2, Qt::FlatCap}};
        for (const Aligned &other : others) {
            if (!other.values.isEmpty())
                appendNullableLine(lines, other.values, axis, other.color);
        }
        LinesInFlight inFlight = startChartLines(p, lines, volume());
        // The time labels lie below the bars, clear of what is still being painted.
        timeAxis();
        inFlight.finish();
        // Missing values stay as empty entries instead of being left out, so that index i still
        // means price i when the marker looks it up.
        const auto pixels = [&](const QList<std::optional<double>> &values) {
            QList<std::optional<double>> ys;
            ys.reserve(values.size());
            for (const std::optional<double> &value : values)
                ys.append(value ? std::optional(frame.y(*value, axis)) : std::nullopt);
            return ys;
        };
        QList<std::optional<double>> mainY;
        mainY.reserve(n);
        for (double value : main)
            mainY.append(frame.y(value, axis));
        marks.series.append({d.lineColor, mainY});
        for (const Aligned &other : others)
            marks.series.append({other.color, pixels(other.values)});
    }

    QPainter &p;
    const PriceChartData &d;
    ChartFrame frame;
    int n;
    HoverMarks marks;
};

void focusDot(QPainter &painter, QPointF centre, const QColor &color)
{
    // A disc of radius 5 in the surface colour lies under the dot of radius 3, leaving a ring 2
    // wide that sets it off from the lines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface());
    painter.drawEllipse(centre, 5, 5);
    painter.setBrush(color);
    painter.drawEllipse(centre, 3, 3);
}

} // namespace

QColor sp500Color()
{
    return QColor(0x84CC16);
}

QColor nasdaqColor()
{
    return QColor(0x818CF8);
}

QColor compareColor(int position)
{
    static const QColor colors[] = {QColor(0x2DD4BF), QColor(0xF472B6), QColor(0xFBBF24)};
    // The colours repeat after three, so position 3 gets that of position 0. The position must not
    // be negative, as the remainder would be negative too and index before the array.
    return colors[position % 3];
}

AxisBounds priceAxisBounds(const PriceChartData &data)
{
    if (data.prices.isEmpty())
        return chartPriceAxisBounds(0, 0);
    // Starts from the first price rather than 0, so the range fits the data. Prices from 101 to
    // 104 with a previous close of 98 give 98 to 104.
    double low = data.prices.first().price();
    double high = low;
    const auto take = [&](double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    };
    for (const PricePoint &point : data.prices)
        take(point.price());
    if (data.previousClose && *data.previousClose > 0)
        take(*data.previousClose);
    // Bands and simple averages widen the range only while switched on, and only with values for
    // shown dates. A 200-day average down at 80 under prices of 95 to 110 moves the low to 80;
    // once switched off, the low is 95 again.
    if (!data.isIntraday) {
        for (const PricePoint &point : data.prices) {
            const QString key = dateKey(point.date());
            if (data.overlays.showBollinger) {
                if (const BollingerPoint *band = data.indicators.bollinger.find(key)) {
                    take(band->lower);
                    take(band->upper);
                }
            }
            if (data.overlays.showSma20)
                if (const double *value = data.indicators.sma20.find(key))
                    take(*value);
            if (data.overlays.showSma50)
                if (const double *value = data.indicators.sma50.find(key))
                    take(*value);
            if (data.overlays.showSma200)
                if (const double *value = data.indicators.sma200.find(key))
                    take(*value);
        }
    }
    return chartPriceAxisBounds(low, high);
}

QList<XAxisTick> xAxisTicks(const PriceChartData &data)
{
    return chartXAxisTicks(datesOf(data.prices), data.isIntraday);
}

HoverMarks paintPriceChartBase(QPainter &painter, QSizeF size, const PriceChartData &data)
{
    // One point makes no line, so nothing is painted and the empty marks keep the hover marker
    // away as well.
    if (data.prices.size() < 2)
        return {};
    // The modes change pen, brush, font and render hints; saving around them gives the caller its
    // painter back as it was.
    painter.save();
    const HoverMarks marks = Painter(painter, size, data).paint();
    painter.restore();
    return marks;
}

void paintHoverMarker(QPainter &painter, const HoverMarks &marks, std::optional<int> index)
{
    // The index is checked against the count of the painted base, since the two arrive separately:
    // an index of 40 kept from a longer list draws nothing over a base of 30 points.
    if (!index || *index < 0 || *index >= marks.count || marks.series.isEmpty())
        return;
    const int i = *index;
    const double x = marks.frame.x(i, marks.count);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxisLine(painter, QPointF(x, ChartFrame::top), QPointF(x, marks.frame.volumeBaseline()),
        withOpacity(muted(), 0.45), 1);
    for (const HoverMarks::Series &series : marks.series) {
        // A series may be shorter than the main one or have a gap here. It then gets no dot, while
        // the vertical line and the other dots still appear.
        if (i < series.y.size() && series.y[i])
            focusDot(painter, QPointF(x, *series.y[i]), series.color);
    }
    painter.restore();
}

void paintPriceChart(QPainter &painter, QSizeF size, const PriceChartData &data)
{
    paintHoverMarker(painter, paintPriceChartBase(painter, size, data), data.hoverIndex);
}

} // namespace orvex::chart
