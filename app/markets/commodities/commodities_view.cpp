/*
 * Turns the controller's categories, benchmark series, period and group into plain data for the
 * header and cards, without keeping state between calls. commoditiesHeader picks the futures
 * session, and commoditiesCards takes that session to word the movers' subtitle, so the header
 * comes first. Micro contracts are filtered out for the lanes, movers and board, but price lookups
 * for benchmarks and spreads still see every quote. The grid widths and the small text helpers are
 * used by the widgets directly.
 */
#include "app/markets/commodities/commodities_view.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <QHash>

#include <cmath>

namespace orvex {

// The order matters: commoditiesCards pairs each symbol with the entry of commodityComplexes() at
// the same index.
const QStringList &benchmarkSymbols()
{
    static const QStringList symbols {
        QStringLiteral("BZUSD"), QStringLiteral("GCUSD"), QStringLiteral("ZSUSX")};
    return symbols;
}

// A category whose quotes are all micro contracts stays in the result with an empty list, so
// callers have to test the lists and not just the number of groups.
QList<QuoteGroup> displayedQuotes(const QList<CommodityCategory> &categories)
{
    QList<QuoteGroup> groups;
    for (const CommodityCategory &category : categories) {
        QList<CommodityQuote> quotes;
        for (const CommodityQuote &quote : category.commodities)
            if (!isMicroContract(quote.symbol))
                quotes.append(quote);
        groups.append({category.name, quotes});
    }
    return groups;
}

CommoditiesCardsData commoditiesCards(const QList<CommodityCategory> &categories,
    const QList<CommodityBenchmark> &benchmarks, BenchmarkPeriod period, const QString &group,
    const FuturesSession &session)
{
    // Built from the unfiltered categories. If a symbol occurs twice, insert keeps the later
    // quote.
    QHash<QString, CommodityQuote> bySymbol;
    for (const CommodityCategory &category : categories)
        for (const CommodityQuote &quote : category.commodities)
            bySymbol.insert(quote.symbol, quote);
    // An absent symbol and a quote without a price both come back as an empty Price, so the
    // spreads below need no separate check for missing contracts.
    const auto price = [&bySymbol](const char *symbol) -> Price {
        const auto found = bySymbol.constFind(QString::fromLatin1(symbol));
        return found != bySymbol.constEnd() ? found->price : std::nullopt;
    };

    CommoditiesCardsData data;
    for (qsizetype i = 0; i < benchmarkSymbols().size(); ++i) {
        const QString &symbol = benchmarkSymbols()[i];
        // The complex by index is the fallback; a quote that names its own category replaces it. A
        // cell is added even without a quote or series, so the benchmarks card gets one for each
        // symbol.
        BenchmarkCellData cell {symbol, commodityComplexes()[i], std::nullopt, {}};
        if (bySymbol.contains(symbol)) {
            cell.quote = bySymbol.value(symbol);
            if (!cell.quote->category.isEmpty())
                cell.complex = cell.quote->category;
        }
        for (const CommodityBenchmark &benchmark : benchmarks)
            if (benchmark.symbol == symbol) {
                cell.points = sliceSeries(benchmark.series, period);
                break;
            }
        data.cells.append(cell);
    }
    data.spreads = {brentWtiSpread(price("BZUSD"), price("CLUSD")),
        crackSpread321(price("HOUSD"), price("RBUSD"), price("CLUSD")),
        goldSilverRatio(price("GCUSD"), price("SIUSD")),
        copperGoldRatio(price("HGUSD"), price("GCUSD")),
        soybeanCrush(price("ZMUSD"), price("ZLUSX"), price("ZSUSX")),
        cattleCrush(price("ZCUSX"), price("GFUSX"), price("LEUSX"))};

    const QList<QuoteGroup> displayed = displayedQuotes(categories);
    QList<CommodityQuote> all;
    for (const QuoteGroup &complex : displayed)
        all += complex.second;
    for (const QString &complex : commodityComplexes()) {
        QList<LaneContract> lane;
        QList<CommodityQuote> quotes;
        for (const QuoteGroup &shown : displayed)
            if (shown.first == complex)
                quotes = shown.second;
        // A quote without a 52-week position is left out of its lane but still reaches the movers
        // and the board.
        for (const CommodityQuote &quote : quotes)
            if (const auto position = rangePosition(quote.price, quote.yearLow, quote.yearHigh))
                lane.append({quote, *position});
        data.lanes.append({complex, lane});
        // The group filter narrows the board alone; lanes and movers cover all complexes whatever
        // is selected. Complexes without quotes get no board section.
        if (!quotes.isEmpty() && (group == QLatin1String("All") || group == complex))
            data.boardGroups.append({complex, quotes});
    }
    data.lanesNote = lanesNote(all);
    data.movers = sortMovers(all);
    QList<std::optional<double>> changes;
    for (const CommodityQuote &quote : data.movers)
        changes.append(quote.changePercent);
    data.moversSubtitle = moversSubtitle(changes, weekdayName(session.settleWeekday));
    return data;
}

// width + 16 is the width with the page's 8 px padding on both sides. The 88 is eleven 8 px gaps
// between twelve columns; eight columns span seven gaps (56) and four span three (24). At 980 a
// column is 74.33, giving 650 and 321, which with the 8 px gap make 979. Rounding down keeps the
// pair from exceeding the width.
CommoditiesGrid commoditiesGrid(int width)
{
    if (width + 16 < 996)
        return {};
    const double unit = (width - 88) / 12.0;
    return {true, int(std::floor(8 * unit + 56)), int(std::floor(4 * unit + 24))};
}

CommoditiesHeaderData commoditiesHeader(const std::optional<QDateTime> &asOf, const QDateTime &now)
{
    CommoditiesHeaderData header;
    // The session text describes the snapshot, while live follows the present clock. A snapshot
    // from an open session that is viewed after the close keeps its session label and time, but
    // live is false.
    header.session = futuresSessionAt(asOf.value_or(now));
    header.live = futuresSessionAt(now).kind != FuturesSessionKind::closed;
    const QString settle = weekdayName(header.session.settleWeekday);
    header.line = QStringLiteral("Energy, metals and agriculture futures · change vs %1 settle")
                      .arg(settle);
    header.chip = sessionLabel(header.session.kind);
    if (asOf)
        header.chip += QStringLiteral(" · ") + futuresStamp(*asOf);
    return header;
}

QString moverValueText(std::optional<double> change)
{
    if (!change || !std::isfinite(*change))
        return missingFigure();
    // Rounding comes before the sign is chosen: 1.254 becomes 125 hundredths and then "+1.25%".
    // Missing, infinite and NaN changes have already returned the placeholder.
    const double hundredths = std::round(*change * 100);
    const QString text = fixedDecimal(hundredths / 100, 2) + QLatin1Char('%');
    return hundredths >= 0 ? QLatin1Char('+') + text : text;
}

QString boardSubtitle(int count)
{
    // Only a count of 1 drops the plural ending, so an empty board reads "0 front-month
    // contracts".
    return QStringLiteral("%1 front-month contract%2")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace orvex
