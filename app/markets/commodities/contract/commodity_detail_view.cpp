/*
 * Turns a quote and its complex into the texts and rows of the contract page, and decides its grid
 * and compare menu. The functions keep no state between calls, and absent values come out as the
 * missing figure or are left out, so callers can pass a partly filled quote. Only
 * fillCompareMenu() changes an object it is given; the strings it stores in the menu's items are
 * read back by the screen when one is chosen.
 */
#include "app/markets/commodities/contract/commodity_detail_view.h"

#include "app/models/number_format.h"
#include "app/ui/material_icons.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace orvex {

namespace {

constexpr char32_t kCheckGlyph = 0xE5CA;

// The check of a compared symbol, drawn from the icon font.
QIcon checkIcon()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined pixels, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(materialIconFont(14));
    painter.setPen(QColor(0x2E7D6B));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, materialGlyph(kCheckGlyph));
    return QIcon(pixmap);
}

QString price(Price value)
{
    return usablePrice(value) ? formatCommodityPrice(value) : missingFigure();
}

} // namespace

// Absent and blank items are skipped together with their separator: "Metals", a blank unit,
// "COMEX" and no currency give "Metals · COMEX". With nothing known the result is empty, and the
// header hides its line.
QString commodityMetaLine(const QString &category, const CommodityQuote &quote)
{
    QStringList items;
    for (const std::optional<QString> &item :
        {std::optional(category), quote.unit, quote.exchange, quote.currency})
        if (item && !item->trimmed().isEmpty())
            items.append(item->trimmed());
    if (quote.tradeMonth && !quote.tradeMonth->trimmed().isEmpty())
        items.append(quote.tradeMonth->trimmed() + QStringLiteral(" contract"));
    return items.join(QStringLiteral(" · "));
}

QList<QuoteCell> commodityQuoteCells(
    const std::optional<CommodityQuote> &quote, std::optional<double> volume)
{
    // An empty quote stands in for a missing one, so the strip has the same six cells in the same
    // order from the start.
    const CommodityQuote shown = quote.value_or(CommodityQuote {});
    const Price distance = distanceFrom200Day(shown.price, shown.priceAvg200);
    QString vs200 = missingFigure();
    // The dereferences below rely on a distance being there only when both the price and the
    // average are.
    if (distance) {
        const QString side = *shown.price > *shown.priceAvg200 ? QStringLiteral("Above")
            : *shown.price < *shown.priceAvg200                ? QStringLiteral("Below")
                                                               : QStringLiteral("At");
        vs200 = side + QStringLiteral(" · ") + formatDistanceFrom200Day(distance);
    }
    // The volume is loaded apart from the quote and is held back until there is one.
    return {
        {"day_range", "Day range", formatCommodityRange(shown.dayLow, shown.dayHigh)},
        {"year_range", "52W range", formatCommodityRange(shown.yearLow, shown.yearHigh)},
        {"avg_50", "50-day avg", price(shown.priceAvg50)},
        {"avg_200", "200-day avg", price(shown.priceAvg200)},
        {"volume", "Volume", quote && usablePrice(volume) ? compact(volume) : missingFigure()},
        {"vs_200", "vs 200-day", vs200},
    };
}

// Equal bounds do not count as a range: a low and high of 60 give false.
bool rangeUsable(const CommodityQuote &quote)
{
    return quote.yearLow && quote.yearHigh && std::isfinite(*quote.yearLow)
        && std::isfinite(*quote.yearHigh) && *quote.yearHigh > *quote.yearLow;
}

QString drawdownText(const CommodityQuote &quote)
{
    // rangeUsable() accepts a range such as -5 to 0, so the high also goes through usablePrice()
    // before it is divided by.
    if (!rangeUsable(quote) || !usablePrice(quote.price) || !usablePrice(quote.yearHigh))
        return missingFigure();
    // Whole percent decide the text: 98 against a high of 100 gives "Down 2%", while 99.6 rounds
    // to 0 and 103 gives -3, both shown as at the high.
    const double percent = std::round((1 - *quote.price / *quote.yearHigh) * 100);
    if (percent <= 0)
        return QStringLiteral("At 52-week high");
    return QStringLiteral("Down %1% from 52-week high").arg(qint64(percent));
}

// Members without a figure still add an empty entry to the lists, which are handed to medianOf()
// as they are. The medians cover the whole of `complex`, this contract included when the caller
// has put it there.
QList<ComplexRow> complexRows(const CommodityQuote &quote, const QList<CommodityQuote> &complex)
{
    QList<std::optional<double>> positions, changes, distances;
    for (const CommodityQuote &member : complex) {
        positions.append(rangePosition(member.price, member.yearLow, member.yearHigh));
        changes.append(member.changePercent);
        distances.append(distanceFrom200Day(member.price, member.priceAvg200));
    }
    const std::optional<ChangeRank> rank = changeRank(quote.symbol, complex);
    // The change row leaves its two texts empty and carries numbers instead, with `chips` set.
    ComplexRow change {"complex-row-change", "Today's change", {}, {}, quote.changePercent,
        medianOf(changes), true};
    return {
        {"complex-row-position", "In 52-week range",
            formatRangePosition(rangePosition(quote.price, quote.yearLow, quote.yearHigh)),
            formatRangePosition(medianOf(positions))},
        change,
        {"complex-row-vs200", "vs 200-day",
            formatDistanceFrom200Day(distanceFrom200Day(quote.price, quote.priceAvg200)),
            formatDistanceFrom200Day(medianOf(distances))},
        {"complex-row-rank", "Rank by change",
            rank ? QStringLiteral("%1 of %2").arg(rank->rank).arg(rank->of) : missingFigure(),
            missingFigure()},
    };
}

QString complexSubtitle(const QString &category, int count, int settleWeekday)
{
    // Only a count of 1 drops the "s"; 0 reads "0 contracts".
    return QStringLiteral("%1 · %2 contract%3 · vs %4 settle")
        .arg(category)
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(weekdayName(settleWeekday));
}

// Gives one row per id, in the order of `ids`. The prices are passed by position and share one
// type, so the compiler would not notice two swapped legs. Copper / gold is the branch without a
// test; a new id needs its own branch above it.
QList<SpreadRow> relatedSpreadRows(
    const QStringList &ids, const std::function<Price(const char *symbol)> &priceOf)
{
    QList<SpreadRow> rows;
    for (const QString &id : ids) {
        if (id == QLatin1String("brent-wti"))
            rows.append({id, "Brent \u2013 WTI",
                formatDollarSpread(brentWtiSpread(priceOf("BZUSD"), priceOf("CLUSD")))});
        else if (id == QLatin1String("crack-321"))
            rows.append({id, "3-2-1 crack",
                formatDollarSpread(
                    crackSpread321(priceOf("HOUSD"), priceOf("RBUSD"), priceOf("CLUSD")))});
        else if (id == QLatin1String("gold-silver"))
            rows.append({id, "Gold / silver",
                formatGoldSilverRatio(goldSilverRatio(priceOf("GCUSD"), priceOf("SIUSD")))});
        else if (id == QLatin1String("soy-crush"))
            rows.append({id, "Soybean crush",
                formatDollarSpread(
                    soybeanCrush(priceOf("ZMUSD"), priceOf("ZLUSX"), priceOf("ZSUSX")))});
        else if (id == QLatin1String("wheat-corn"))
            rows.append({id, "Wheat \u2013 corn",
                formatDollarSpread(wheatCornSpread(priceOf("KEUSX"), priceOf("ZCUSX")))});
        else if (id == QLatin1String("cattle-crush"))
            rows.append({id, "Cattle crush",
                formatDollarSpread(
                    cattleCrush(priceOf("ZCUSX"), priceOf("GFUSX"), priceOf("LEUSX")))});
        else
            rows.append({id, "Copper / gold",
                formatCopperGoldRatio(copperGoldRatio(priceOf("HGUSD"), priceOf("GCUSD")))});
    }
    return rows;
}

DetailGrid detailGrid(int width)
{
    // The 16 equals the 8 px the screen pads on both sides of the cards, so the grid starts at a
    // width of 980.
    if (width + 16 < 996)
        return {};
    // Twelve columns have eleven gaps of 8 px, 88 in all, and a half spans six columns and five
    // gaps, 40. A width of 1000 gives 912 / 12 = 76 per column and a half of 496; two halves and
    // one gap make 1000 again. Rounding down keeps the halves from exceeding the width.
    return {true, int(std::floor((width - 88) / 12.0 * 6 + 40))};
}

void fillCompareMenu(QMenu &menu, const QStringList &candidates, const QStringList &compared,
    const std::function<QString(const QString &)> &labelOf)
{
    // Counts every compared symbol, even one that is not a candidate. With two compared the other
    // items stay enabled; with three only the clearing item can be chosen.
    const bool full = compared.size() >= 3;
    for (const QString &symbol : candidates) {
        const bool chosen = compared.contains(symbol);
        QAction *item = menu.addAction(labelOf(symbol));
        item->setObjectName(QStringLiteral("compare-option-") + symbol);
        // The screen cuts off exactly four characters to get the symbol back, so the prefix and
        // that number must change together.
        item->setData(QStringLiteral("add:") + symbol);
        item->setEnabled(!chosen && !full);
        if (chosen)
            item->setIcon(checkIcon());
    }
    // Depends on what is compared, not on the candidates, so a comparison can be cleared when the
    // menu is full.
    if (compared.isEmpty())
        return;
    menu.addSeparator();
    QAction *clear = menu.addAction(QStringLiteral("Clear comparison"));
    clear->setObjectName(QStringLiteral("compare-clear"));
    clear->setData(QStringLiteral("clear"));
}

} // namespace orvex
