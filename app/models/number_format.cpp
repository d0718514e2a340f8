/*
 * Turns optional figures into display text and derives growth rates from a price series. The
 * formatters mostly share one path: `usable` screens out missing, not-a-number and infinite
 * values, fixedDecimal rounds, and the sign, unit or separators are attached around its text. A
 * screened-out figure becomes the missing-figure dash, except in formatMinMarketCap, which gives
 * empty text. The two growth calculations return percentages already multiplied by 100, so their
 * results suit `percent` and not formatGrowthPercent, which multiplies again.
 */
#include "app/models/number_format.h"

#include "app/models/decimal_text.h"
#include "app/models/reading_rules.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orvex {

namespace {

bool usable(std::optional<double> value)
{
    return value && std::isfinite(*value);
}

// Commas between groups of three integer digits, counted from the right.
QString withThousands(QString text)
{
    // Without skipping the minus, the digit scan would stop at once on a negative figure and no
    // comma would be placed.
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = start;
    while (end < text.size() && text[end].isDigit())
        ++end;
    // Working from right to left keeps the positions still to visit valid, since an insertion
    // shifts just the text after it. "1234567.50" has its digits end at 7, so commas go in at 4
    // and then 1, giving "1,234,567.50". The strict bound keeps "123456" from gaining a leading
    // comma.
    for (qsizetype at = end - 3; at > start; at -= 3)
        text.insert(at, u',');
    return text;
}

QString unfilteredCompact(double value)
{
    // Largest first, because the loop returns at the first threshold met; with 1e3 in front, 2.5e9
    // would print as "2500000.00K".
    static constexpr std::pair<double, char16_t> steps[]
        = {{1e12, u'T'}, {1e9, u'B'}, {1e6, u'M'}, {1e3, u'K'}};
    for (const auto &[threshold, suffix] : steps) {
        // The magnitude picks the unit but the signed value is divided, so -1500 gives "-1.50K".
        // Infinity meets the first threshold, while not-a-number meets none and drops to the plain
        // form.
        if (std::abs(value) >= threshold)
            return fixedDecimal(value / threshold, 2) + QChar(suffix);
    }
    return fixedDecimal(value, 0);
}

// The number a text argument of compact stands for: decimal text, also when too large for a
// double, and the spellings NaN and Infinity. The blanks around it are those `number` trims,
// so a text padded with a no-break or em space is unreadable here as everywhere else.
std::optional<double> compactTextValue(const json::Value &value)
{
    const QString text = json::toQString(json::trimmedBlanks(value.get_string()));
    const bool negative = text.startsWith(u'-');
    const QStringView digits
        = negative || text.startsWith(u'+') ? QStringView(text).mid(1) : QStringView(text);
    // A sign before NaN is accepted and dropped; before Infinity it selects which infinity is
    // returned.
    if (digits == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    const double infinity = negative ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    if (digits == u"Infinity")
        return infinity;
    if (const std::optional<double> number = json::number(&value))
        return number;
    // Reached when json::number gave nothing, to tell an overflowing number such as "1e999" from
    // plain words. A digit is needed on at least one side of the point: "5." and ".5" match, "."
    // does not.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (decimal.match(text).hasMatch())
        return infinity; // well-formed yet not finite: beyond the double range
    return std::nullopt;
}

QString withCurrency(const QString &compactText, const QString &currency)
{
    return compactText == missingFigure() ? compactText : compactText + u' ' + currency;
}

double ratioScaled(double value)
{
    // The bound is inclusive: 2 gives 200, while 2.5 stays 2.5. Taking the magnitude makes -0.15
    // scale to -15.
    return std::abs(value) <= 2 ? value * 100 : value;
}

} // namespace

QString percent(std::optional<double> value)
{
    if (!value)
        return missingFigure();
    // Zero gets a plus too. A negative value gets nothing here because fixedDecimal already writes
    // its minus.
    return (*value >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(*value, 2) + u'%';
}

QString money(std::optional<double> value)
{
    if (!value)
        return missingFigure();
    return u'$' + fixedDecimal(*value, 2);
}

QString signedMoney(std::optional<double> value)
{
    if (!usable(value))
        return missingFigure();
    // The sign goes before the dollar, so the magnitude is formatted; passing the signed value
    // would print the minus twice.
    return (*value >= 0 ? QStringLiteral("+$") : QStringLiteral("-$"))
        + fixedDecimal(std::abs(*value), 2);
}

QString compact(std::optional<double> value)
{
    return usable(value) ? unfilteredCompact(*value) : missingFigure();
}

QString compact(const json::Value *value)
{
    // Strings bypass `usable`, which lets a spelled-out NaN or Infinity through, while an
    // unreadable text becomes the dash.
    if (value && value->is_string()) {
        const std::optional<double> number = compactTextValue(*value);
        return number ? unfilteredCompact(*number) : missingFigure();
    }
    return compact(json::number(value));
}

QString formatMarketCap(std::optional<double> value)
{
    return usable(value) ? u'$' + compact(value) : missingFigure();
}

QString formatPrice(std::optional<double> value)
{
    // `usable` must come first, since reading an empty optional is undefined.
    if (!usable(value) || *value == 0)
        return missingFigure();
    // The unrounded value picks the form, so 0.99999 prints as "1.0000" with four decimals.
    return *value >= 1 ? withThousands(fixedDecimal(*value, 2)) : fixedDecimal(*value, 4);
}

QString formatCommodityPrice(std::optional<double> value)
{
    // The range excludes 10: 1.5 gives "1.500", but 10 goes to formatPrice and gives "10.00".
    // Missing values also go there to become the dash.
    if (usable(value) && *value >= 1 && *value < 10)
        return fixedDecimal(*value, 3);
    return formatPrice(value);
}

QString formatVolume(std::optional<double> value)
{
    if (!usable(value))
        return missingFigure();
    return withThousands(fixedDecimal(std::round(*value), 0));
}

QString formatMinMarketCap(std::optional<double> value)
{
    if (!usable(value))
        return QString();
    // Truncation never rounds a limit up: 2999999999 gives "$2999M".
    return u'$' + fixedDecimal(std::trunc(*value / 1e6), 0) + u'M';
}

QString formatGrowthPercent(std::optional<double> value)
{
    return usable(value) ? fixedDecimal(*value * 100, 1) + u'%' : missingFigure();
}

QString formatCompactCurrency(const json::Value *value, const QString &currency)
{
    return withCurrency(compact(value), currency);
}

QString formatCompactCurrency(std::optional<double> value, const QString &currency)
{
    return withCurrency(compact(value), currency);
}

QString formatEps(std::optional<double> value, const QString &currency)
{
    return usable(value) ? fixedDecimal(*value, 2) + u' ' + currency : missingFigure();
}

QString formatRatioCurrency(std::optional<double> value)
{
    if (!usable(value))
        return missingFigure();
    return (*value < 0 ? QStringLiteral("-$") : QStringLiteral("$"))
        + fixedDecimal(std::abs(*value), 2);
}

QString formatRatioMultiple(std::optional<double> value)
{
    return usable(value) ? fixedDecimal(*value, 1) + u'x' : missingFigure();
}

QString formatRatioNumber(std::optional<double> value)
{
    return usable(value) ? fixedDecimal(*value, 2) : missingFigure();
}

QString formatRatioPercent(std::optional<double> value)
{
    return usable(value) ? fixedDecimal(ratioScaled(*value), 1) + u'%' : missingFigure();
}

QString formatPeerCagr(std::optional<double> value)
{
    if (!usable(value))
        return missingFigure();
    const double scaled = ratioScaled(*value);
    return (scaled >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(scaled, 1) + u'%';
}

std::optional<double> calculateCAGR(const QList<PricePoint> &points)
{
    // Written as a negated comparison so that a not-a-number first price is refused as well, which
    // `<= 0` would let through.
    if (points.size() < 2 || !(points.first().price() > 0))
        return std::nullopt;
    const auto pointTime = [](const PricePoint &point) {
        QString text = point.date();
        if (const qsizetype blank = text.indexOf(u' '); blank >= 0)
            text[blank] = u'T';
        return parseDateTime(text);
    };
    const std::optional<QDateTime> first = pointTime(points.first());
    const std::optional<QDateTime> last = pointTime(points.last());
    if (!first || !last)
        return std::nullopt;
    constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
    // Integer division keeps whole days, so points less than 24 hours apart count as 0 days. The
    // check on `years` below then stops them, along with a reversed series, before 1 / years is
    // computed.
    const qint64 days = first->msecsTo(*last) / msPerDay;
    const double years = double(days) / 365.25;
    if (years <= 0)
        return std::nullopt;
    // For example, 100 growing to 146.41 over 1461 days is exactly 4 years, and the fourth root of
    // 1.4641 is 1.1, so the rate is 10.
    const double rate
        = (std::pow(points.last().price() / points.first().price(), 1 / years) - 1) * 100;
    // A negative last price has no real root: no rate rather than not-a-number.
    return std::isfinite(rate) ? std::optional<double>(rate) : std::nullopt;
}

std::optional<double> calculateGrowth(
    const QList<PricePoint> &points, std::optional<double> previousClose)
{
    if (points.isEmpty())
        return std::nullopt;
    const double last = points.last().price();
    // With a usable previous close a single point is enough: 110 over 100 gives 10. A close that
    // is zero, negative or not-a-number falls through to the first price, which needs two points.
    if (previousClose && *previousClose > 0)
        return (last - *previousClose) / *previousClose * 100;
    const double first = points.first().price();
    if (points.size() < 2 || !(first > 0))
        return std::nullopt;
    return (last - first) / first * 100;
}

} // namespace orvex
