/*
 * Turns raw index quotes into the figures, colours, scales and short sentences the page shows.
 * IndexBook answers lookups by symbol, and the free functions take its quotes or plain numbers and
 * keep no state besides constant tables. isQuotedPrice is the common gate: formatting, range,
 * notes and captions pass prices through it before calculating. Several functions judge a number
 * by its rounded text, so that a sign or wording agrees with the digits on screen.
 */
#include "app/markets/indices/index_metrics.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/palette.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Exactly six capital letters, such as "EURUSD"; a prefix or suffix makes it something else.
bool isFxPair(const QString &symbol)
{
    static const QRegularExpression pair(QStringLiteral("^[A-Z]{6}$"));
    return pair.match(symbol).hasMatch();
}

// Needs at least one name and uses no more than two; distanceNote calls it with exactly two.
QString joinedNames(const QStringList &names)
{
    return names.size() == 1 ? names[0] : names[0] + QStringLiteral(" and ") + names[1];
}

} // namespace

// The list is moved into the member before the index is built, because the hash stores addresses
// of quotes inside it. Changing _categories later would leave those pointers dangling. The
// contains test is needed since insert would replace the earlier quote of a repeated symbol.
IndexBook::IndexBook(QList<MarketIndexCategory> categories) : _categories(std::move(categories))
{
    for (const MarketIndexCategory &category : std::as_const(_categories))
        for (const MarketIndexQuote &quote : category.indices)
            if (!_bySymbol.contains(quote.symbol))
                _bySymbol.insert(quote.symbol, &quote);
}

const MarketIndexQuote *IndexBook::operator[](const QString &symbol) const
{
    // An unknown symbol yields the default value, a null pointer.
    return _bySymbol.value(symbol);
}

const MarketIndexCategory *IndexBook::category(const QString &name) const
{
    for (const MarketIndexCategory &category : _categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

std::optional<double> IndexBook::quotedPrice(const QString &symbol) const
{
    const MarketIndexQuote *quote = (*this)[symbol];
    return quote && isQuotedPrice(quote->price) ? quote->price : std::nullopt;
}

const QList<TreasuryTenor> &treasuryTenors()
{
    // Ordered by maturity. The first and last entries, 0.25 and 30 years, are also the ends of the
    // scale in curveX.
    static const QList<TreasuryTenor> tenors {
        {"^IRX", "3M", 0.25}, {"^FVX", "5Y", 5}, {"^TNX", "10Y", 10}, {"^TYX", "30Y", 30}};
    return tenors;
}

const QStringList &volatilityGaugeSymbols()
{
    static const QStringList symbols {QStringLiteral("^VVIX"), QStringLiteral("^MOVE"),
        QStringLiteral("^OVX"), QStringLiteral("^GVZ")};
    return symbols;
}

QString volatilityGaugeLabel(const QString &symbol)
{
    // Matched to volatilityGaugeSymbols by position, so both lists must be changed in the same
    // order.
    static const QStringList labels {QStringLiteral("VIX volatility"),
        QStringLiteral("Bond volatility"), QStringLiteral("Crude oil volatility"),
        QStringLiteral("Gold volatility")};
    const qsizetype at = volatilityGaugeSymbols().indexOf(symbol);
    return at < 0 ? QString() : labels[at];
}

bool isQuotedPrice(std::optional<double> value)
{
    // Negative values pass, which matters for yields.
    return value && std::isfinite(*value) && *value != 0;
}

std::optional<double> changeOf(const MarketIndexQuote *quote)
{
    // A change is withheld when the price itself is no quote, even if the server sent one.
    return quote && isQuotedPrice(quote->price) ? quote->changePercent : std::nullopt;
}

QString formatIndexValue(const QString &symbol, std::optional<double> value)
{
    if (!isQuotedPrice(value))
        return missingFigure();
    for (const TreasuryTenor &tenor : treasuryTenors())
        if (symbol == QLatin1String(tenor.symbol))
            return fixedDecimal(*value, 3);
    // From 10 upward three decimals are used, below that four: 157.25 reads 157.250 and 1.0842
    // keeps all its digits.
    if (isFxPair(symbol))
        return fixedDecimal(*value, *value >= 10 ? 3 : 4);
    return formatPrice(value);
}

std::optional<double> indexRangePosition(
    std::optional<double> value, std::optional<double> low, std::optional<double> high)
{
    // Written as a negated comparison so that a NaN bound is refused too, along with an empty or
    // reversed range. For 110 between 100 and 120 the result is 0.5, and 130 is held at 1.
    if (!isQuotedPrice(value) || !low || !high || !(*high > *low))
        return std::nullopt;
    return std::clamp((*value - *low) / (*high - *low), 0.0, 1.0);
}

QColor mixColor(const QColor &from, const QColor &to, double weight)
{
    const auto mix = [weight](double a, double b) { return a + (b - a) * weight; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())),
        float(mix(from.greenF(), to.greenF())), float(mix(from.blueF(), to.blueF())),
        float(mix(from.alphaF(), to.alphaF())));
}

double heatTileMix(double change)
{
    // Even the smallest move gets a visible tint of 0.06, and the tint stops growing at 1.25%. A
    // change of 0.5 gives 0.06 + 0.32 × 0.4 = 0.188, and 1.25 or more gives 0.38, so the sign does
    // not matter here.
    return 0.06 + 0.32 * std::min(std::abs(change), 1.25) / 1.25;
}

QColor heatTileColor(bool quoted, std::optional<double> change)
{
    if (!quoted || !change || *change == 0)
        return surface();
    return mixColor(surface(), *change > 0 ? positive() : negative(), heatTileMix(*change));
}

// Each bound belongs to the band above it, so 15 is normal and 40 is crisis. NaN fails every
// comparison and would end as crisis, so check the price first, as volatilityNote does.
VixBand vixBand(double price)
{
    if (price < 15)
        return VixBand::calm;
    if (price < 20)
        return VixBand::normal;
    if (price < 30)
        return VixBand::elevated;
    if (price < 40)
        return VixBand::stress;
    return VixBand::crisis;
}

QString vixBandName(VixBand band)
{
    // Indexed by the enum's value, so the names must follow the order of VixBand.
    static const QStringList names {QStringLiteral("Calm"), QStringLiteral("Normal"),
        QStringLiteral("Elevated"), QStringLiteral("Stress"), QStringLiteral("Crisis")};
    return names[int(band)];
}

std::optional<QString> volatilityNote(
    const MarketIndexQuote *vix, const QList<const MarketIndexQuote *> &gauges)
{
    if (!vix || !isQuotedPrice(vix->price))
        return std::nullopt;
    const double price = *vix->price;
    QString note = QStringLiteral("VIX at ") + fixedDecimal(price, 2)
        + QStringLiteral(" is in the ") + vixBandName(vixBand(price)).toLower()
        + QStringLiteral(" band");
    if (vix->avg50 && std::isfinite(*vix->avg50) && *vix->avg50 > 0) {
        // The limit of 10 is tested before rounding, so 9.8% is left out although it would read as
        // 10%. With a VIX of 18.4 and an average of 16, the note says "15% above its 50-day
        // average".
        const double difference = (price / *vix->avg50 - 1) * 100;
        if (std::abs(difference) >= 10)
            note += QStringLiteral(", ") + QString::number(std::round(std::abs(difference)))
                + QStringLiteral("% ")
                + (difference > 0 ? QStringLiteral("above") : QStringLiteral("below"))
                + QStringLiteral(" its 50-day average");
    }
    note += QLatin1Char('.');
    const MarketIndexQuote *biggest = nullptr;
    for (const MarketIndexQuote *gauge : gauges) {
        // Only known gauges with a real price and a finite move of at least 5% either way compete,
        // so the change is not 0 when the verb is chosen below. On a tie the earlier gauge stays.
        if (!gauge || volatilityGaugeLabel(gauge->symbol).isEmpty() || !isQuotedPrice(gauge->price)
            || !gauge->changePercent || !std::isfinite(*gauge->changePercent)
            || std::abs(*gauge->changePercent) < 5)
            continue;
        if (!biggest || std::abs(*gauge->changePercent) > std::abs(*biggest->changePercent))
            biggest = gauge;
    }
    if (biggest) {
        const double change = *biggest->changePercent;
        note += QLatin1Char(' ') + volatilityGaugeLabel(biggest->symbol) + QLatin1Char(' ')
            + (change > 0 ? QStringLiteral("jumped") : QStringLiteral("fell")) + QLatin1Char(' ')
            + fixedDecimal(std::abs(change), 1) + QStringLiteral("%.");
    }
    return note;
}

std::optional<QString> distanceNote(const QList<DistanceNoteRow> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    QStringList near;
    QStringList far;
    for (const DistanceNoteRow &row : rows)
        if (row.distance >= -3.0)
            near.append(row.name);
    // Walks from the end because the rows come nearest first, so the furthest index is named
    // first. At most two are taken, and rows already counted as near are skipped.
    for (qsizetype i = rows.size() - 1; i >= 0 && far.size() < 2; --i)
        if (rows[i].distance < -3.0)
            far.append(rows[i].name);
    const QString threshold = QStringLiteral("3%");
    QString note;
    if (near.isEmpty())
        note = QStringLiteral("No index is within ") + threshold + QStringLiteral(" of its high.");
    else if (near.size() == 1)
        note
            = near[0] + QStringLiteral(" is within ") + threshold + QStringLiteral(" of its high.");
    else if (near.size() == 2)
        note = joinedNames(near) + QStringLiteral(" sit within ") + threshold
            + QStringLiteral(" of their highs.");
    else
        note = near[0] + QStringLiteral(", ") + near[1] + QStringLiteral(" and ")
            + QString::number(near.size() - 2) + QStringLiteral(" more sit within ") + threshold
            + QStringLiteral(" of their highs.");
    if (far.size() == 1)
        note += QLatin1Char(' ') + far[0] + QStringLiteral(" is the furthest off.");
    else if (far.size() == 2)
        note += QLatin1Char(' ') + joinedNames(far) + QStringLiteral(" are the furthest off.");
    return note;
}

double distanceAxisMax(const QList<double> &distances)
{
    double deepest = 0;
    for (double distance : distances)
        deepest = std::max(deepest, std::abs(distance));
    // The small tolerance here and below keeps rounding noise from adding a step: 30.0000000001
    // stays at 30 instead of jumping to 40. A depth of 24.3 gives 30, and an empty list gives 20.
    if (deepest <= 20.000000001)
        return 20;
    return std::ceil((deepest - 0.000000001) / 10) * 10;
}

int signAtOneDecimal(double value)
{
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return value > 0 ? 1 : -1;
    // Compares the printed text, so -0.04, which reads as zero, gets no sign or direction.
    const QString shown = fixedDecimal(value, 1);
    if (shown == QLatin1String("0.0") || shown == QLatin1String("-0.0"))
        return 0;
    return value > 0 ? 1 : -1;
}

QString signedTenth(double value)
{
    const int sign = signAtOneDecimal(value);
    if (sign == 0)
        return QStringLiteral("0.0%");
    // Only the plus is added, as a negative number brings its own minus.
    return (sign > 0 ? QStringLiteral("+") : QString()) + fixedDecimal(value, 1) + QLatin1Char('%');
}

std::optional<int> basisPoints(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return std::nullopt;
    // Inputs are in percent, so 4.25 against 3.90 is 35. Rounding is needed because a difference
    // that lands just under 35 would be cut to 34.
    return int(std::round((*a - *b) * 100));
}

QString formatBp(std::optional<int> bp)
{
    if (!bp)
        return missingFigure();
    return (*bp > 0 ? QStringLiteral("+") : QString()) + QString::number(*bp)
        + QStringLiteral(" bp");
}

bool isPlausibleYield(double value)
{
    // Both ends are included, and a yield of exactly 0 is accepted, unlike in isQuotedPrice.
    return std::isfinite(value) && value >= -5 && value <= 25;
}

double curveGridStep(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return 0.5;
    const auto fits = [low, high](double step) {
        // Counts the grid lines after both ends are widened to whole steps, and allows nine.
        return std::ceil(high / step) - std::floor(low / step) + 1 <= 9;
    };
    if (fits(0.5))
        return 0.5;
    // Tries 1, 2, 5, 10, 20 and so on. From 0 to 12, a step of 1 needs 13 lines and 2 needs 7, so
    // 2 is chosen. The loop ends because finite bounds shrink to three lines at most as the step
    // grows.
    for (double power = 1;; power *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (fits(factor * power))
                return factor * power;
}

double curveX(double years)
{
    // The square root spreads out the short maturities: 0.25 years is at 0, 5 at about 0.35, 10 at
    // about 0.53 and 30 at 1. On a linear scale 5 years would sit near 0.16.
    return std::clamp((std::sqrt(years) - 0.5) / (std::sqrt(30.0) - 0.5), 0.0, 1.0);
}

std::optional<QString> dxyCaption(std::optional<double> price, const QList<IndexClosePoint> &points)
{
    if (!isQuotedPrice(price) || points.size() < 2)
        return std::nullopt;
    const IndexClosePoint *low = nullptr;
    for (const IndexClosePoint &point : points)
        if (point.close > 0 && (!low || point.close < low->close))
            low = &point;
    if (!low)
        return std::nullopt;
    const double rise = (*price / low->close - 1) * 100;
    // A rise that would print as 0.0%, or a price under the lowest close, counts as being at the
    // low. The "6M" is fixed text, so the caller has to pass six months of points.
    if (fixedDecimal(rise, 1) == QLatin1String("0.0") || rise < 0)
        return QStringLiteral("6M · at the 6-month low");
    const std::optional<QString> month = monthAbbrev(low->date);
    return QStringLiteral("6M · up ") + fixedDecimal(rise, 1) + QStringLiteral("% from the ")
        + (month ? *month + QLatin1Char(' ') : QString()) + QStringLiteral("low");
}

std::optional<QString> monthAbbrev(const QString &date)
{
    // Anchored only at the start, so a time after the date is accepted. The day is not checked
    // beyond being two digits.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-(\\d{2})-\\d{2}"));
    const QRegularExpressionMatch match = shape.match(date);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = match.captured(1).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    static const QStringList names {QStringLiteral("Jan"), QStringLiteral("Feb"),
        QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
        QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"),
        QStringLiteral("Nov"), QStringLiteral("Dec")};
    return names[month - 1];
}

std::optional<QString> usSessionChip(const std::optional<MarketStatus> &status)
{
    if (!status)
        return std::nullopt;
    if (status->isOpen())
        return QStringLiteral("Open");
    static const QStringList weekdays {QStringLiteral("Mon"), QStringLiteral("Tue"),
        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
        QStringLiteral("Sun")};
    // The first ten characters drop any time part. A missing or unreadable date leads to plain
    // "Closed".
    const QDate day = QDate::fromString(
        status->lastClose().value_or(QString()).left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return QStringLiteral("Closed");
    // Qt counts Monday as 1, so a Friday gives 5, index 4 and "Fri close".
    return weekdays[day.dayOfWeek() - 1] + QStringLiteral(" close");
}

std::optional<QString> internationalSessionChip(const std::optional<MarketStatus> &status)
{
    // No venues means nothing is known and no chip; "Closed" is said only when venues are listed
    // but none in these two regions is open.
    if (!status || status->venues().isEmpty())
        return std::nullopt;
    bool europe = false;
    bool asia = false;
    for (const MarketVenue &venue : status->venues()) {
        europe = europe || (venue.isOpen() && venue.region() == QLatin1String("europe"));
        asia = asia || (venue.isOpen() && venue.region() == QLatin1String("asia_pacific"));
    }
    if (europe && asia)
        return QStringLiteral("Europe & Asia open");
    if (europe)
        return QStringLiteral("Europe open");
    if (asia)
        return QStringLiteral("Asia open");
    return QStringLiteral("Closed");
}

} // namespace orvex
