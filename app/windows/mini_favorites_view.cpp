/*
 * Formats, orders and compares what the panel shows and packs a stock for the host, keeping no
 * state between calls. Ordering and quote comparison are left to sortedStocks() and
 * quotesDiffer(). Missing values become a dash, a waiting text or a null QVariant instead of an
 * error.
 */
#include "app/windows/mini_favorites_view.h"

#include "app/favorites/favorites_screen_view.h"
#include "app/models/decimal_text.h"

#include <cmath>

namespace orvex {

QString miniVolume(std::optional<double> volume)
{
    if (!volume || !std::isfinite(*volume))
        return QStringLiteral("—");
    const double magnitude = std::abs(*volume);
    struct Unit {
        double size;
        char suffix;
    };
    // Runs from the largest unit down, so the first match is the one to use: 2500000 misses T and
    // B and gives "2.5M". The magnitude picks the unit, but the signed value is divided, which
    // keeps the minus.
    for (const Unit unit : {Unit {1e12, 'T'}, Unit {1e9, 'B'}, Unit {1e6, 'M'}, Unit {1e3, 'K'}}) {
        if (magnitude >= unit.size)
            return fixedDecimal(*volume / unit.size, 1) + QLatin1Char(unit.suffix);
    }
    return fixedDecimal(*volume, 0);
}

QList<Stock> orderedMiniStocks(const QList<Stock> &stocks, bool sortByChange)
{
    return sortByChange ? sortedStocks(stocks, FavoritesSort::gainersFirst) : stocks;
}

bool miniStocksDiffer(const QList<Stock> &a, const QList<Stock> &b)
{
    if (quotesDiffer(a, b))
        return true;
    // Relies on quotesDiffer() having returned true for lists of unequal length, because the loop
    // indexes b up to the size of a.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].symbol() != b[i].symbol())
            return true;
    }
    return false;
}

QString miniFooterStatus(std::optional<QuoteFeedState> feedState,
    const std::optional<MarketStatus> &market, const QDateTime &now)
{
    QStringList parts;
    // An empty feedState equals neither value, so it adds no part.
    if (feedState == QuoteFeedState::reconnecting)
        parts.append(QStringLiteral("Reconnecting…"));
    else if (feedState == QuoteFeedState::delayed)
        parts.append(QStringLiteral("Delayed quotes"));
    std::optional<QString> label;
    if (market)
        label = market->atCloseLabel();
    // The close label wins over the summary. An empty summary leaves the label unset, as a missing
    // status does, so a delayed feed then gives "Delayed quotes · Checking market hours…".
    if (market && !label) {
        const QString summary = market->summary(now);
        if (!summary.isEmpty())
            label = summary;
    }
    parts.append(label.value_or(QStringLiteral("Checking market hours…")));
    return parts.join(QStringLiteral(" · "));
}

QVariantMap miniStockPayload(const Stock &stock)
{
    // A missing value is sent as null, so its key is in every payload; "type" is there only for a
    // commodity.
    const auto orNull = [](const auto &value) { return value ? QVariant(*value) : QVariant(); };
    QVariantMap payload {
        {QStringLiteral("symbol"), stock.symbol()},
        {QStringLiteral("name"), stock.name()},
        {QStringLiteral("image"), orNull(stock.imageUrl())},
        {QStringLiteral("price"), orNull(stock.price())},
        {QStringLiteral("change"), orNull(stock.change())},
        {QStringLiteral("change_percentage"), orNull(stock.changePercent())},
        {QStringLiteral("volume"), orNull(stock.volume())},
    };
    if (stock.kind() == StockKind::commodity)
        payload.insert(QStringLiteral("type"), QStringLiteral("commodity"));
    return payload;
}

} // namespace orvex
