#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/models/commodities.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// What the commodities overview shows, from the controller's state: pure, table-tested.
namespace orvex {

// One complex with its quotes, in display order.
using QuoteGroup = QPair<QString, QList<CommodityQuote>>;

struct BenchmarkCellData {
    QString symbol;
    QString complex;
    std::optional<CommodityQuote> quote;
    QList<BenchmarkPoint> points; // cut to the period
};

struct LaneContract {
    CommodityQuote quote;
    double position = 0; // 52-week range position, 0 … 1
};

struct CommoditySpreads {
    Price brentWti;
    Price crack;
    Price goldSilver;
    Price copperGold;
    Price soyCrush;
    Price cattleCrush;
};

struct CommoditiesCardsData {
    QList<BenchmarkCellData> cells;
    CommoditySpreads spreads;
    QList<QPair<QString, QList<LaneContract>>> lanes; // every complex, possibly empty
    std::optional<QString> lanesNote;
    QList<CommodityQuote> movers;
    QString moversSubtitle;
    QList<QuoteGroup> boardGroups;
};

// BZUSD, GCUSD and ZSUSX: one benchmark per complex.
ORVEX_APP_EXPORT const QStringList &benchmarkSymbols();

// The quotes of each complex without the micro contracts.
ORVEX_APP_EXPORT QList<QuoteGroup> displayedQuotes(const QList<CommodityCategory> &categories);

ORVEX_APP_EXPORT CommoditiesCardsData commoditiesCards(const QList<CommodityCategory> &categories,
    const QList<CommodityBenchmark> &benchmarks, BenchmarkPeriod period, const QString &group,
    const FuturesSession &session);

// The 12-column grid from a width of 980 (width + 16 ≥ 996): 8 columns left, 4 right.
struct CommoditiesGrid {
    bool wide = false;
    int left = 0;
    int right = 0;
};
ORVEX_APP_EXPORT CommoditiesGrid commoditiesGrid(int width);

// The header's session: that of the snapshot time when known, else of now.
struct CommoditiesHeaderData {
    FuturesSession session;
    bool live = false;
    QString line; // "Energy, metals and agriculture futures · change vs Friday settle"
    QString chip; // "Day session · Thu 4:05 PM ET"
};
ORVEX_APP_EXPORT CommoditiesHeaderData commoditiesHeader(
    const std::optional<QDateTime> &asOf, const QDateTime &now);

// "+1.25%", "-0.40%", "—" for the movers' values; the sign follows the rounded hundredths.
ORVEX_APP_EXPORT QString moverValueText(std::optional<double> change);
// "12 front-month contracts", "1 front-month contract".
ORVEX_APP_EXPORT QString boardSubtitle(int count);

} // namespace orvex
