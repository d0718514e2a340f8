/*
 * Turns futures quotes and a clock time into the spreads, range positions, rankings and phrases of
 * the commodities page. The functions keep no state between calls and share one convention: a
 * figure that cannot be computed is an empty optional, which the formatters here print as the
 * missing-figure text. Two tests decide what counts: finite rejects empty, NaN and infinite
 * values, and usablePrice also rejects zero and negative ones. Results feed each other, so
 * lanesNote goes from range positions to a median per complex to words. The clock functions take
 * the time as an argument and work in New York time.
 */
#include "app/markets/commodities/commodity_math.h"

#include "app/models/decimal_text.h"
#include "app/models/new_york_time.h"
#include "app/models/number_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvex {

namespace {

bool finite(std::optional<double> value)
{
    return value && std::isfinite(*value);
}

// Every leg usable, else none.
template<typename... Legs>
bool allUsable(Legs... legs)
{
    // A usable price is above zero, so the ratios below can divide by a leg without a further
    // check.
    return (usablePrice(legs) && ...);
}

// Shifts the instant by New York's offset but leaves the result marked as UTC, so only its date
// and time of day are meaningful. With an offset of -4, 14:30 UTC reads 10:30.
QDateTime newYorkWallClock(const QDateTime &now)
{
    const QDateTime utc = now.toUTC();
    return utc.addSecs(qint64(newYorkOffsetHours(utc)) * 3600);
}

const QStringList kDayAbbreviations {QStringLiteral("Mon"), QStringLiteral("Tue"),
    QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
    QStringLiteral("Sun")};

// Session limits in minutes after midnight, New York time.
constexpr int kSessionBreak = 17 * 60;
constexpr int kSessionReopen = 18 * 60;
constexpr int kDayOpen = 9 * 60 + 30;

// "1,234.50" from the fixed text of a non-negative value.
QString groupedThousands(const QString &fixed)
{
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? fixed : fixed.left(point);
    // Commas go in from the right, so the positions still to come do not shift: 1234567 gets one
    // at 4, then one at 1, and becomes 1,234,567.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return point < 0 ? whole : whole + fixed.mid(point);
}

// The limits are 0.7 and 0.3, loosened by a hair so that a median left just short of one by
// floating-point arithmetic still reaches it.
QString rangePhrase(double median)
{
    if (median >= 0.699999999)
        return QStringLiteral("near its highs");
    if (median <= 0.300000001)
        return QStringLiteral("near its lows");
    return QStringLiteral("mid-range");
}

} // namespace

QString commodityDisplayName(const CommodityQuote &quote)
{
    return quote.shortName.value_or(quote.name);
}

// Gives the session kind and the weekday, with Monday as 1, of the trading day before the current
// one. Wednesday at 20:00 already trades Thursday, so the result is overnight and 3.
FuturesSession futuresSessionAt(const QDateTime &now)
{
    const QDateTime wall = newYorkWallClock(now);
    const int weekday = wall.date().dayOfWeek();
    const int minute = wall.time().hour() * 60 + wall.time().minute();
    FuturesSessionKind kind = FuturesSessionKind::closed;
    // Friday stays the trading day from Friday evening until Sunday 18:00, so the result there is
    // closed and 4.
    int tradeDay = 5;
    if (weekday == 6) {
        kind = FuturesSessionKind::closed;
    } else if (weekday == 7) {
        if (minute >= kSessionReopen) {
            kind = FuturesSessionKind::overnight;
            tradeDay = 1;
        }
    } else if (minute >= kSessionReopen) {
        // Friday evening waits for Sunday; other evenings trade the next day.
        if (weekday != 5) {
            kind = FuturesSessionKind::overnight;
            tradeDay = weekday + 1;
        }
    } else {
        tradeDay = weekday;
        kind = minute >= kSessionBreak ? FuturesSessionKind::closed
            : minute >= kDayOpen       ? FuturesSessionKind::day
                                       : FuturesSessionKind::overnight;
    }
    // The trading day before a Monday is Friday, not Sunday.
    return {kind, tradeDay == 1 ? 5 : tradeDay - 1};
}

QString futuresStamp(const QDateTime &now)
{
    const QDateTime wall = newYorkWallClock(now);
    const int hour = wall.time().hour();
    // Hours 0 and 12 both print as 12, and minutes are padded: Monday at 13:05 gives Mon 1:05 PM
    // ET.
    return QStringLiteral("%1 %2:%3 %4 ET")
        .arg(kDayAbbreviations.at(wall.date().dayOfWeek() - 1))
        .arg(hour % 12 == 0 ? 12 : hour % 12)
        .arg(wall.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString sessionLabel(FuturesSessionKind kind)
{
    switch (kind) {
    case FuturesSessionKind::overnight:
        return QStringLiteral("Overnight session");
    case FuturesSessionKind::day:
        return QStringLiteral("Day session");
    case FuturesSessionKind::closed:
        break;
    }
    return QStringLiteral("Closed");
}

QString weekdayName(int weekday)
{
    static const QStringList names {QStringLiteral("Monday"), QStringLiteral("Tuesday"),
        QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
        QStringLiteral("Saturday"), QStringLiteral("Sunday")};
    // value() gives an empty string for a number outside 1 to 7.
    return names.value(weekday - 1);
}

bool usablePrice(Price value)
{
    return finite(value) && *value > 0;
}

Price brentWtiSpread(Price brent, Price wti)
{
    return allUsable(brent, wti) ? Price(*brent - *wti) : std::nullopt;
}

// Two barrels of gasoline and one of heating oil against three of crude, per barrel of crude. With
// both products at 2.50 and crude at 80: (210 + 105 - 240) / 3 = 25. Heating oil comes before
// gasoline in the arguments, and a swap would still compile.
Price crackSpread321(Price heatingOil, Price gasoline, Price crude)
{
    if (!allUsable(heatingOil, gasoline, crude))
        return std::nullopt;
    return (2 * *gasoline * 42 + *heatingOil * 42 - 3 * *crude) / 3;
}

Price goldSilverRatio(Price gold, Price silver)
{
    return allUsable(gold, silver) ? Price(*gold / *silver) : std::nullopt;
}

Price copperGoldRatio(Price copper, Price gold)
{
    return allUsable(copper, gold) ? Price(*copper / *gold * 1000) : std::nullopt;
}

Price soybeanCrush(Price meal, Price oil, Price beans)
{
    if (!allUsable(meal, oil, beans))
        return std::nullopt;
    // The factors bring each leg to dollars per bushel: meal 300, oil 50 and beans 1100 give 6.60
    // + 5.50 - 11.00 = 1.10.
    return *meal * 0.022 + *oil * 0.11 - *beans / 100;
}

Price cattleCrush(Price corn, Price feeder, Price live)
{
    if (!allUsable(corn, feeder, live))
        return std::nullopt;
    // The factors bring each leg to dollars per head: live 200, feeder 250 and corn 400 give 2500
    // - 1875 - 200 = 425.
    return *live * 12.5 - *feeder * 7.5 - *corn / 100 * 50;
}

Price wheatCornSpread(Price wheat, Price corn)
{
    return allUsable(wheat, corn) ? Price((*wheat - *corn) / 100) : std::nullopt;
}

// A fraction, not a percentage: 110 against 100 gives 0.1.
Price distanceFrom200Day(Price price, Price average)
{
    return allUsable(price, average) ? Price(*price / *average - 1) : std::nullopt;
}

// 0 at the low and 1 at the high: 60 between 50 and 100 gives 0.2. A price beyond an end is held
// at that end, so 110 gives 1. A high that is not above the low has no position, which also rules
// out dividing by zero.
std::optional<double> rangePosition(Price price, Price low, Price high)
{
    if (!finite(price) || !finite(low) || !finite(high) || *high <= *low)
        return std::nullopt;
    return std::clamp((*price - *low) / (*high - *low), 0.0, 1.0);
}

QString relationTo200Day(Price price, Price average)
{
    if (!finite(price) || !finite(average))
        return missingFigure();
    if (*price > *average)
        return QStringLiteral("Above 200-day");
    if (*price < *average)
        return QStringLiteral("Below 200-day");
    return QStringLiteral("At 200-day");
}

// Missing and non-finite values are dropped before counting, so 0.2, none and 0.8 have the median
// 0.5, the mean of the middle two.
std::optional<double> medianOf(const QList<std::optional<double>> &values)
{
    std::vector<double> kept;
    for (const std::optional<double> &value : values)
        if (finite(value))
            kept.push_back(*value);
    if (kept.empty())
        return std::nullopt;
    std::sort(kept.begin(), kept.end());
    const std::size_t middle = kept.size() / 2;
    return kept.size() % 2 ? kept[middle] : (kept[middle - 1] + kept[middle]) / 2;
}

// Largest gain first, and quotes without a change at the end. The sort is stable, so ties keep
// their input order.
QList<CommodityQuote> sortMovers(const QList<CommodityQuote> &quotes)
{
    QList<CommodityQuote> sorted = quotes;
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const CommodityQuote &a, const CommodityQuote &b) {
            // When both changes are missing this answers false either way round, which a valid
            // ordering needs for equals.
            if (!a.changePercent || !b.changePercent)
                return a.changePercent.has_value() && !b.changePercent.has_value();
            return *a.changePercent > *b.changePercent;
        });
    return sorted;
}

MoversCounts moversCounts(const QList<std::optional<double>> &changes)
{
    MoversCounts counts;
    for (const std::optional<double> &change : changes) {
        if (!finite(change))
            continue;
        // Rounded before the sign is tested, so a move too small for two decimals is flat: 0.004
        // rounds to 0, -0.006 to -1.
        const double hundredths = std::round(*change * 100);
        (hundredths > 0 ? counts.up : hundredths < 0 ? counts.down : counts.flat) += 1;
    }
    return counts;
}

QString moversSubtitle(const QList<std::optional<double>> &changes, const QString &settleDayName)
{
    const MoversCounts counts = moversCounts(changes);
    return QStringLiteral("%1 up, %2 down, %3 flat · vs %4 settle")
        .arg(counts.up)
        .arg(counts.down)
        .arg(counts.flat)
        .arg(settleDayName);
}

std::optional<ChangeRank> changeRank(const QString &symbol, const QList<CommodityQuote> &quotes)
{
    QList<CommodityQuote> ranked;
    // Quotes without a finite change neither take a rank nor count in the total: with changes 1.2,
    // none and 3.4 the first is 2 of 2.
    for (const CommodityQuote &quote : quotes)
        if (finite(quote.changePercent))
            ranked.append(quote);
    ranked = sortMovers(ranked);
    for (qsizetype i = 0; i < ranked.size(); ++i)
        if (ranked[i].symbol == symbol)
            return ChangeRank {int(i) + 1, int(ranked.size())};
    return std::nullopt;
}

// Medians of 0.8, 0.5 and 0.2 read: Energy sits near its highs, metals mid-range and agriculture
// near its lows. A second sentence may follow about the contract furthest below its peak.
std::optional<QString> lanesNote(const QList<CommodityQuote> &quotes)
{
    QStringList phrases;
    for (const QString &complex : commodityComplexes()) {
        QList<std::optional<double>> positions;
        for (const CommodityQuote &quote : quotes)
            if (quote.category == complex)
                if (const auto position = rangePosition(quote.price, quote.yearLow, quote.yearHigh))
                    positions.append(position);
        // Only the first phrase carries the verb and the capital, whichever complex it is. A
        // complex without a single position is passed over.
        if (const std::optional<double> median = medianOf(positions))
            phrases.append(phrases.isEmpty()
                    ? QStringLiteral("%1 sits %2").arg(complex, rangePhrase(*median))
                    : QStringLiteral("%1 %2").arg(complex.toLower(), rangePhrase(*median)));
    }
    if (phrases.isEmpty())
        return std::nullopt;
    // Set apart so that it can be joined with "and"; an only phrase stands alone.
    const QString last = phrases.takeLast();
    QString note = (phrases.isEmpty() ? last : phrases.join(QStringLiteral(", ")) + " and " + last)
        + QLatin1Char('.');

    const CommodityQuote *deepest = nullptr;
    double deepestDrop = 0;
    double deepestPosition = 0;
    // Finds the largest drop from the year's high, the earlier quote winning a tie. At 60 in a
    // range of 50 to 100 the drop is 40 % and the position 20 %.
    for (const CommodityQuote &quote : quotes) {
        const auto position = rangePosition(quote.price, quote.yearLow, quote.yearHigh);
        if (!position || !quote.price || !quote.yearHigh || *quote.yearHigh <= 0)
            continue;
        const double drop = 1 - *quote.price / *quote.yearHigh;
        if (!deepest || drop > deepestDrop) {
            deepest = &quote;
            deepestDrop = drop;
            deepestPosition = *position;
        }
    }
    // A drop below half a percent would print as 0 %, so it gets no sentence.
    if (deepest && std::round(deepestDrop * 100) >= 1)
        note += QStringLiteral(" %1 trades at %2% of its range, down %3% from its peak.")
                    .arg(commodityDisplayName(*deepest))
                    .arg(std::round(deepestPosition * 100))
                    .arg(std::round(deepestDrop * 100));
    return note;
}

// Each sentence depends only on its own figure, so either can appear alone. 5.20 and 25.4 read:
// Brent trades $5.20 over WTI, a wide premium. Refiners earn $25 a barrel.
std::optional<QString> spreadsNote(Price brentWti, Price crack)
{
    QStringList sentences;
    if (finite(brentWti)) {
        const QString amount = QLatin1Char('$') + fixedDecimal(std::abs(*brentWti), 2);
        sentences.append(*brentWti < 0 ? QStringLiteral("Brent trades %1 under WTI.").arg(amount)
                : *brentWti >= 5.0
                ? QStringLiteral("Brent trades %1 over WTI, a wide premium.").arg(amount)
                : QStringLiteral("Brent trades %1 over WTI.").arg(amount));
    }
    if (finite(crack)) {
        const QString amount = QLatin1Char('$') + fixedDecimal(std::round(std::abs(*crack)), 0);
        sentences.append(*crack < 0 ? QStringLiteral("Refiners lose %1 a barrel.").arg(amount)
                                    : QStringLiteral("Refiners earn %1 a barrel.").arg(amount));
    }
    if (sentences.isEmpty())
        return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

QString periodLabel(BenchmarkPeriod period)
{
    switch (period) {
    case BenchmarkPeriod::oneMonth:
        return QStringLiteral("1M");
    case BenchmarkPeriod::sixMonths:
        return QStringLiteral("6M");
    case BenchmarkPeriod::oneYear:
        break;
    }
    return QStringLiteral("1Y");
}

QString periodPhrase(BenchmarkPeriod period)
{
    switch (period) {
    case BenchmarkPeriod::oneMonth:
        return QStringLiteral("1-month");
    case BenchmarkPeriod::sixMonths:
        return QStringLiteral("6-month");
    case BenchmarkPeriod::oneYear:
        break;
    }
    return QStringLiteral("1-year");
}

// Counts calendar months back from the last point, not from today, so the points must come in date
// order with the newest last.
QList<BenchmarkPoint> sliceSeries(const QList<BenchmarkPoint> &points, BenchmarkPeriod period)
{
    if (points.size() < 2)
        return {};
    if (period == BenchmarkPeriod::oneYear)
        return points;
    const int months = period == BenchmarkPeriod::oneMonth ? 1 : 6;
    const QDateTime &last = points.last().date;
    const QDate lastDay = last.date();
    // Months as one running number make the step across a year simple: January 2024 is 24288, and
    // one less splits into 2023 and month 12.
    const int k = lastDay.year() * 12 + (lastDay.month() - 1) - months;
    const QDate firstOfMonth(k / 12, k % 12 + 1, 1);
    // The day is cut to the length of the target month: one month before 31 March 2024 is 29
    // February.
    const QDate cutoffDay(firstOfMonth.year(), firstOfMonth.month(),
        std::min(lastDay.day(), firstOfMonth.daysInMonth()));
    // Midnight, so points from any time on the cutoff day are kept.
    const QDateTime cutoff(
        cutoffDay, QTime(0, 0), last.timeSpec() == Qt::UTC ? Qt::UTC : Qt::LocalTime);
    QList<BenchmarkPoint> kept;
    for (const BenchmarkPoint &point : points)
        if (point.date >= cutoff)
            kept.append(point);
    // Fewer than two points cannot form a line, so the caller gets an empty list.
    return kept.size() < 2 ? QList<BenchmarkPoint> {} : kept;
}

const QStringList &commodityComplexes()
{
    static const QStringList complexes {
        QStringLiteral("Energy"), QStringLiteral("Metals"), QStringLiteral("Agriculture")};
    return complexes;
}

bool isMicroContract(const QString &symbol)
{
    return symbol == QLatin1String("MGCUSD") || symbol == QLatin1String("SILUSD");
}

// Each entry holds the contracts to compare with, in order of preference for compareCandidates,
// and the keys of related spreads. Links need not run both ways: MGCUSD names GCUSD, which does
// not name it back.
std::optional<RelatedContracts> relatedContracts(const QString &symbol)
{
    static const std::map<QString, RelatedContracts> table {
        {"BZUSD", {{"CLUSD"}, {"brent-wti"}}},
        {"CLUSD", {{"BZUSD", "RBUSD", "HOUSD"}, {"brent-wti", "crack-321"}}},
        {"RBUSD", {{"HOUSD", "CLUSD"}, {"crack-321"}}},
        {"HOUSD", {{"RBUSD", "CLUSD"}, {"crack-321"}}},
        {"GCUSD", {{"SIUSD", "HGUSD"}, {"gold-silver", "copper-gold"}}},
        {"SIUSD", {{"GCUSD"}, {"gold-silver"}}},
        {"HGUSD", {{"GCUSD"}, {"copper-gold"}}},
        {"MGCUSD", {{"GCUSD"}, {"gold-silver"}}},
        {"SILUSD", {{"SIUSD"}, {"gold-silver"}}},
        {"ZSUSX", {{"ZMUSD", "ZLUSX", "ZCUSX"}, {"soy-crush"}}},
        {"ZMUSD", {{"ZSUSX", "ZLUSX"}, {"soy-crush"}}},
        {"ZLUSX", {{"ZSUSX", "ZMUSD"}, {"soy-crush"}}},
        {"ZCUSX", {{"ZSUSX", "KEUSX", "LEUSX"}, {"wheat-corn", "cattle-crush"}}},
        {"KEUSX", {{"ZCUSX"}, {"wheat-corn"}}},
        {"LEUSX", {{"GFUSX", "ZCUSX"}, {"cattle-crush"}}},
        {"GFUSX", {{"LEUSX", "ZCUSX"}, {"cattle-crush"}}},
    };
    const auto found = table.find(symbol);
    return found != table.end() ? std::optional(found->second) : std::nullopt;
}

QStringList compareCandidates(
    const QString &symbol, const QStringList &extra, const QStringList &available)
{
    QStringList candidates;
    if (const std::optional<RelatedContracts> related = relatedContracts(symbol))
        candidates = related->siblings;
    candidates += extra;
    QStringList kept;
    // Siblings come before the extra symbols. A symbol in both lists keeps its earlier place, and
    // the contract itself and unavailable ones are dropped.
    for (const QString &candidate : candidates)
        if (candidate != symbol && available.contains(candidate) && !kept.contains(candidate))
            kept.append(candidate);
    return kept;
}

// Tests only the form, two to four letters and then USD or USX, ignoring case and surrounding
// spaces; the contract need not exist.
bool looksLikeCommoditySymbol(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2,4}US[DX]$"));
    return pattern.match(text.trimmed().toUpper()).hasMatch();
}

QString formatDollarSpread(Price value)
{
    if (!finite(value))
        return missingFigure();
    // The minus goes before the dollar sign and is dropped when the amount rounds to zero: -4.25
    // gives -$4.25, but -0.004 gives $0.00.
    const QString amount = fixedDecimal(std::abs(*value), 2);
    return (*value < 0 && amount != QLatin1String("0.00") ? QStringLiteral("-$")
                                                          : QStringLiteral("$"))
        + amount;
}

QString formatGoldSilverRatio(Price value)
{
    return finite(value) ? fixedDecimal(*value, 1) + QChar(0x00D7) : missingFigure();
}

QString formatCopperGoldRatio(Price value)
{
    return finite(value) ? fixedDecimal(*value, 2) : missingFigure();
}

QString formatDistanceFrom200Day(Price value)
{
    if (!finite(value))
        return missingFigure();
    const double percentage = *value * 100;
    return (percentage >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(percentage, 1)
        + QLatin1Char('%');
}

QString formatRangePosition(std::optional<double> value)
{
    if (!finite(value))
        return missingFigure();
    return fixedDecimal(std::round(*value * 100), 0) + QLatin1Char('%');
}

QString formatCommodityRange(Price low, Price high)
{
    // Equal ends are accepted here, unlike in rangePosition, as nothing is divided by their
    // difference.
    if (!usablePrice(low) || !usablePrice(high) || *high < *low)
        return missingFigure();
    return formatCommodityPrice(low) + QStringLiteral(" \u2013 ") + formatCommodityPrice(high);
}

QString formatCommodityChange(Price change, Price price)
{
    if (!finite(change))
        return missingFigure();
    // The decimals follow the size of the price, not of the change: -0.0123 at a price of 3.456
    // gets three and reads -0.012.
    const int places = !finite(price) ? 2
        : std::abs(*price) < 1        ? 4
        : std::abs(*price) < 10       ? 3
                                      : 2;
    // The sign is added after grouping, because groupedThousands takes only non-negative text.
    // 1234.5 at a price of 20000 gives +1,234.50.
    return (*change < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        + groupedThousands(fixedDecimal(std::abs(*change), places));
}

} // namespace orvex
