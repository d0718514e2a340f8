/*
 * Turns plain chart values into the short texts around the price chart. No function here keeps
 * state, so the texts can be built again at any time and in any order. headlineText() formats the
 * result of headlineChange() through legendChangeText(), which gives the headline and the legend
 * the same sign, decimals and missing mark.
 */
#include "app/stock/chart/stock_chart_view.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/stock/chart/chart_geometry.h"

namespace orvex::chart {

namespace {

bool isLongRange(const QString &range)
{
    return range == QLatin1String("5Y") || range == QLatin1String("10Y")
        || range == QLatin1String("MAX");
}

const QString kGap = QStringLiteral("     ");

} // namespace

Headline headlineChange(
    const QString &range, const QList<PricePoint> &prices, std::optional<double> previousClose)
{
    if (isLongRange(range))
        return {range + QStringLiteral(" CAGR: "), calculateCAGR(prices)};
    // Only "1D" hands the previous close on. The other short ranges pass nullopt, which leaves
    // calculateGrowth() with the prices alone.
    const bool againstClose = range == QLatin1String("1D");
    return {range + QStringLiteral(": "),
        calculateGrowth(prices, againstClose ? previousClose : std::nullopt)};
}

QString legendChangeText(std::optional<double> change)
{
    if (!change)
        return QStringLiteral("—");
    // A plus is added here for zero and above, so 1.25 gives "+1.25%". For a negative change the
    // sign is left to fixedDecimal().
    return (*change >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(*change, 2)
        + QStringLiteral("%");
}

QString headlineText(const Headline &headline)
{
    return headline.label + legendChangeText(headline.change);
}

QString hoverText(const PricePoint &point, const TechnicalIndicatorsData &indicators,
    const HoverSwitches &switches)
{
    QStringList parts {point.date(), money(point.price())};
    if (point.volume())
        parts.append(QStringLiteral("Volume ") + compact(point.volume()));
    if (switches.daily && !switches.compareMode) {
        const QString key = dateKey(point.date());
        const auto average = [&](bool on, const DatedValues &values, const char *name) {
            if (!on)
                return;
            // A day without a value in the series adds no part, rather than showing a zero.
            if (const double *value = values.find(key))
                parts.append(
                    QString::fromLatin1(name) + QStringLiteral(": $") + fixedDecimal(*value, 2));
        };
        average(switches.sma20, indicators.sma20, "SMA20");
        average(switches.sma50, indicators.sma50, "SMA50");
        average(switches.sma200, indicators.sma200, "SMA200");
        if (switches.bollinger) {
            if (const BollingerPoint *band = indicators.bollinger.find(key))
                parts.append(QStringLiteral("BOLL: [%1 - %2]")
                                 .arg(fixedDecimal(band->lower, 2), fixedDecimal(band->upper, 2)));
        }
    }
    return parts.join(kGap);
}

QString chartStatusText(bool compareMode, bool intraday, const QString &currency)
{
    const QString shownCurrency = currency.isEmpty() ? QStringLiteral("USD") : currency;
    // Compare mode is tested first, so an intraday comparison also gets this text, which names no
    // currency.
    if (compareMode)
        return QStringLiteral("Price change from visible range start · Dividends not reinvested");
    if (intraday)
        return QStringLiteral("5-minute intraday prices · ") + shownCurrency;
    return QStringLiteral("Daily close · ") + shownCurrency;
}

QString dataStartText(
    const std::optional<QDateTime> &firstDataDate, bool intraday, bool anyRangeUnavailable)
{
    // All three conditions must hold for the note: a known first date, a daily chart and at least
    // one unavailable range.
    if (!firstDataDate || intraday || !anyRangeUnavailable)
        return {};
    return QStringLiteral("Data from ")
        + firstDataDate->date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace orvex::chart
