/*
 * Turns the backend's JSON on large traders' positions into a CommodityPositioning, and that into
 * the texts and bar rectangles of the positioning card. Parsing goes through lenientText and
 * lenientDay, so a missing or mistyped field leaves a gap rather than an error, and the text
 * functions show such gaps as a dash or an empty string. The bar geometry is computed apart from
 * the painting and uses no painter. The functions share no mutable state and can be called in any
 * order.
 */
#include "app/markets/commodities/contract/commodity_positioning.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

const QString kMinus = QStringLiteral("\u2212");

} // namespace

// An absent key arrives as a null pointer and takes the fallback, as a value of another type does.
// An empty JSON string is still a string and is returned empty.
QString lenientText(const boost::json::value *value, const QString &fallback)
{
    if (value && value->is_string())
        return json::toQString(value->get_string());
    return fallback;
}

std::optional<QDate> lenientDay(const boost::json::value *value)
{
    const QString text = lenientText(value, {}).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The day is read in the offset the text itself carries, with no conversion to local time:
    // "2024-05-14T23:30:00Z" is 14 May wherever the program runs.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.date();
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

CommodityPositioning CommodityPositioning::fromJson(const boost::json::object &json)
{
    CommodityPositioning data;
    const auto number = [&json](const char *key) { return json::number(json.if_contains(key)); };
    data.market = lenientText(json.if_contains("market"), {});
    data.reportDate = lenientDay(json.if_contains("report_date"));
    data.releasedAt = lenientDay(json.if_contains("released_at"));
    data.openInterest = number("open_interest");
    data.managedMoneyLong = number("managed_money_long");
    data.managedMoneyShort = number("managed_money_short");
    data.managedMoneyNet = number("managed_money_net");
    data.managedMoneyNetChange = number("managed_money_net_change");
    data.managedMoneyNetPctOi = number("managed_money_net_pct_oi");
    data.managedMoneyNetPercentile = number("managed_money_net_percentile");
    data.producerMerchantNet = number("producer_merchant_net");
    data.swapDealerNet = number("swap_dealer_net");
    if (const boost::json::value *series = json.if_contains("series"); series && series->is_array())
        for (const boost::json::value &element : series->get_array()) {
            if (!element.is_object())
                continue;
            const std::optional<QDate> day = lenientDay(element.get_object().if_contains("date"));
            const std::optional<double> net = json::number(element.get_object().if_contains("net"));
            // A point needs both its day and its net value; with one of them missing there would
            // be nothing to draw or no week to assign it to.
            if (day && net)
                data.series.append({*day, *net});
        }
    // The fallback is the member's own default, so the source line has a name even when the
    // backend sends none.
    data.source = lenientText(json.if_contains("source"), data.source);
    data.report = lenientText(json.if_contains("report"), {});
    return data;
}

QString cotContracts(std::optional<double> count, bool withSign)
{
    if (!count || !std::isfinite(*count))
        return missingFigure();
    // The size is formatted without its sign and the sign put in front by hand, which keeps an
    // ASCII hyphen out of the text. Zero gets no sign even when one is asked for.
    const QString magnitude = compact(std::optional<double>(std::abs(*count)));
    if (*count < 0)
        return kMinus + magnitude;
    return (withSign && *count > 0 ? QStringLiteral("+") : QString()) + magnitude;
}

// The names are fixed English ones and do not follow the system locale. The day must be valid: an
// invalid QDate reports weekday and month 0, which would index before the start of the arrays.
// lenientDay returns valid days or none.
QString cotDay(const QDate &day)
{
    static const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(weekdays[day.dayOfWeek() - 1]))
        .arg(day.day())
        .arg(QLatin1String(months[day.month() - 1]));
}

QDate cotReleaseDay(const QDate &reportDate)
{
    // Qt counts Monday as 1, so Friday is 5. A Tuesday gives 5 - 2 = 3 days; a Saturday gives -1,
    // which the added 7 turns into 6, because % keeps the sign in C++; a Friday gives 0 and stays.
    return reportDate.addDays(((5 - reportDate.dayOfWeek()) % 7 + 7) % 7);
}

QString cotSubtitle(const CommodityPositioning &data)
{
    if (!data.reportDate)
        return {};
    QString subtitle = QStringLiteral("As of ") + cotDay(*data.reportDate);
    // releasedAt decides whether the release part appears; the day shown in it is computed from
    // the report date.
    if (data.releasedAt)
        subtitle += QStringLiteral(", released ") + cotDay(cotReleaseDay(*data.reportDate));
    return subtitle;
}

QString cotShareOfOpenInterest(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent))
        return missingFigure();
    // The sign comes from the value before rounding, so -0.04 reads as minus 0.0%.
    return (*percent < 0 ? kMinus : QStringLiteral("+")) + fixedDecimal(std::abs(*percent), 1)
        + QLatin1Char('%');
}

int cotColumns(int width)
{
    // The card has six tiles, and 6, 3 and 2 all divide six, so no row is left partly filled.
    return width >= 780 ? 6 : width >= 288 ? 3 : 2;
}

// Scales the values so that the tallest bar up and the tallest bar down together fill the height.
// For {3, -1} in a box of 10 by 40 the range is 4 and the zero line lies at 30; the first bar runs
// from 0 to 30, the second from 30 to 40, and each is 4 wide in a slot of 5.
CotBarsGeometry cotBars(const QList<double> &values, double width, double height)
{
    CotBarsGeometry geometry;
    if (values.isEmpty() || width <= 0 || height <= 0)
        return geometry;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Including zero in the range keeps the zero line inside the box when all values have the same
    // sign.
    const double top = std::max(*high, 0.0);
    const double bottom = std::min(*low, 0.0);
    const double range = top - bottom;
    // With nothing but zeros the range is 0: the line goes to the middle and the bars get no
    // length, which avoids a division by zero.
    geometry.zeroY = range == 0 ? height / 2 : top * height / range;
    const double slot = width / double(values.size());
    const double gap = slot > 3 ? 1 : 0;
    // Narrower than half a pixel the bars overlap their neighbours rather than vanish.
    const double barWidth = std::max(0.5, slot - gap);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double length = range == 0 ? 0 : std::abs(values[i]) * height / range;
        const bool positive = values[i] >= 0;
        geometry.bars.append(
            {QRectF(double(i) * slot, positive ? geometry.zeroY - length : geometry.zeroY, barWidth,
                 length),
                positive});
    }
    return geometry;
}

void paintCotBars(QPainter &painter, const QList<double> &values, QSizeF box,
    const QColor &positive, const QColor &negative, const QColor &lineColor)
{
    const CotBarsGeometry geometry = cotBars(values, box.width(), box.height());
    if (geometry.bars.isEmpty())
        return;
    for (const CotBar &bar : geometry.bars)
        painter.fillRect(bar.rect, bar.positive ? positive : negative);
    // The zero line is painted last so that the bars do not cover it, and starts half a pixel
    // higher to be centred on zeroY.
    painter.fillRect(QRectF(0, geometry.zeroY - 0.5, box.width(), 1), lineColor);
}

} // namespace orvex
