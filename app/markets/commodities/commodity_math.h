#pragma once

#include "app/app_export.h"
#include "app/models/commodities.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the commodity screens derive from the server's quotes: the futures session clock, the
// classic spreads and ratios, range positions, movers, benchmark slicing, the prose notes and
// their texts. Pure; the caller passes "now".
namespace orvex {

enum class FuturesSessionKind { overnight, day, closed };

struct FuturesSession {
    FuturesSessionKind kind = FuturesSessionKind::closed;
    // 1 = Monday … 5 = Friday: the settlement today's change is measured against.
    int settleWeekday = 5;
    bool operator==(const FuturesSession &) const = default;
};

ORVEX_APP_EXPORT FuturesSession futuresSessionAt(const QDateTime &now);
// "Thu 4:05 PM ET".
ORVEX_APP_EXPORT QString futuresStamp(const QDateTime &now);
// "Overnight session", "Day session", "Closed".
ORVEX_APP_EXPORT QString sessionLabel(FuturesSessionKind kind);
// "Monday" … "Sunday" for 1 … 7.
ORVEX_APP_EXPORT QString weekdayName(int weekday);

using Price = std::optional<double>;

ORVEX_APP_EXPORT Price brentWtiSpread(Price brent, Price wti);
ORVEX_APP_EXPORT Price crackSpread321(Price heatingOil, Price gasoline, Price crude);
ORVEX_APP_EXPORT Price goldSilverRatio(Price gold, Price silver);
ORVEX_APP_EXPORT Price copperGoldRatio(Price copper, Price gold);
ORVEX_APP_EXPORT Price soybeanCrush(Price meal, Price oil, Price beans);
ORVEX_APP_EXPORT Price cattleCrush(Price corn, Price feeder, Price live);
ORVEX_APP_EXPORT Price wheatCornSpread(Price wheat, Price corn);
ORVEX_APP_EXPORT Price distanceFrom200Day(Price price, Price average);

// Finite and above 0.
ORVEX_APP_EXPORT bool usablePrice(Price value);

// Where the price sits between low and high, clamped to [0, 1].
ORVEX_APP_EXPORT std::optional<double> rangePosition(Price price, Price low, Price high);
ORVEX_APP_EXPORT QString relationTo200Day(Price price, Price average);
ORVEX_APP_EXPORT std::optional<double> medianOf(const QList<std::optional<double>> &values);

// Largest change first; quotes without a change last; ties keep their order.
// The contract's short name, else its name.
ORVEX_APP_EXPORT QString commodityDisplayName(const CommodityQuote &quote);
ORVEX_APP_EXPORT QList<CommodityQuote> sortMovers(const QList<CommodityQuote> &quotes);

struct MoversCounts {
    int down = 0;
    int flat = 0;
    int up = 0;
    bool operator==(const MoversCounts &) const = default;
};
ORVEX_APP_EXPORT MoversCounts moversCounts(const QList<std::optional<double>> &changes);
// "3 up, 2 down, 1 flat · vs Friday settle".
ORVEX_APP_EXPORT QString moversSubtitle(
    const QList<std::optional<double>> &changes, const QString &settleDayName);

struct ChangeRank {
    int rank = 0;
    int of = 0;
    bool operator==(const ChangeRank &) const = default;
};
ORVEX_APP_EXPORT std::optional<ChangeRank> changeRank(
    const QString &symbol, const QList<CommodityQuote> &quotes);

// "Energy sits near its highs, metals mid-range and agriculture near its lows." and where the
// contract furthest below its high trades.
ORVEX_APP_EXPORT std::optional<QString> lanesNote(const QList<CommodityQuote> &quotes);
ORVEX_APP_EXPORT std::optional<QString> spreadsNote(Price brentWti, Price crack);

enum class BenchmarkPeriod { oneMonth, sixMonths, oneYear };
ORVEX_APP_EXPORT QString periodLabel(BenchmarkPeriod period);
ORVEX_APP_EXPORT QString periodPhrase(BenchmarkPeriod period);
// The points of the last `period` up to the last point; empty when fewer than two remain.
ORVEX_APP_EXPORT QList<BenchmarkPoint> sliceSeries(
    const QList<BenchmarkPoint> &points, BenchmarkPeriod period);

// The three complexes, in the order every screen shows them.
ORVEX_APP_EXPORT const QStringList &commodityComplexes();
// The micro contracts that duplicate full-size ones.
ORVEX_APP_EXPORT bool isMicroContract(const QString &symbol);

struct RelatedContracts {
    QStringList siblings;
    QStringList spreads; // "brent-wti", "crack-321", "gold-silver", …
};
ORVEX_APP_EXPORT std::optional<RelatedContracts> relatedContracts(const QString &symbol);

// The symbol's siblings, then `extra`: those in `available`, not the symbol, once each.
ORVEX_APP_EXPORT QStringList compareCandidates(
    const QString &symbol, const QStringList &extra, const QStringList &available);
ORVEX_APP_EXPORT bool looksLikeCommoditySymbol(const QString &text);

ORVEX_APP_EXPORT QString formatDollarSpread(Price value);
ORVEX_APP_EXPORT QString formatGoldSilverRatio(Price value);
ORVEX_APP_EXPORT QString formatCopperGoldRatio(Price value);
ORVEX_APP_EXPORT QString formatDistanceFrom200Day(Price value);
ORVEX_APP_EXPORT QString formatRangePosition(std::optional<double> value);
ORVEX_APP_EXPORT QString formatCommodityRange(Price low, Price high);
ORVEX_APP_EXPORT QString formatCommodityChange(Price change, Price price);

} // namespace orvex
