/*
 * Stateless helpers that turn a search, its result count or a recorded history item into display
 * text, and a history item back into a stock that can be opened. Missing result fields fall back
 * to the query or the symbol.
 */
#include "app/search/search_screen_view.h"

namespace orvex {

QString searchResultTypeText(std::optional<StockKind> kind)
{
    switch (kind.value_or(StockKind::stock)) {
    case StockKind::etf:
        return QStringLiteral("etf");
    case StockKind::fund:
        return QStringLiteral("fund");
    case StockKind::commodity:
        return QStringLiteral("commodity");
    case StockKind::stock:
        break;
    }
    return QStringLiteral("stock");
}

QString searchResultCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" matching ")
        + (count == 1 ? QStringLiteral("company") : QStringLiteral("companies"));
}

SearchHistoryRowText searchHistoryRowText(const SearchHistoryItem &item)
{
    // Query "apple" with AAPL and "Apple Inc." gives the title AAPL over both other texts; query
    // "aapl" would repeat the title, so just the name follows.
    SearchHistoryRowText row {item.resultSymbol.value_or(item.query), {}};
    if (item.resultName && !item.resultName->isEmpty() && *item.resultName != item.query)
        row.lines.append(*item.resultName);
    if (item.resultSymbol && item.query.toUpper() != *item.resultSymbol)
        row.lines.append(item.query);
    return row;
}

std::optional<Stock> searchHistoryStock(const SearchHistoryItem &item)
{
    QString symbol = item.resultSymbol.value_or(QString());
    if (symbol.isEmpty()) {
        const QString query = item.query.trimmed().toUpper();
        // "brk.b" becomes the symbol BRK.B, while "apple inc" holds a blank and opens nothing.
        if (query.contains(u' '))
            return std::nullopt;
        symbol = query;
    }
    if (symbol.isEmpty())
        return std::nullopt;
    std::optional<StockKind> kind;
    if (item.resultType)
        kind = stockKindFromJson({{"type", item.resultType->toStdString()}});
    return Stock(Stock::Fields {.symbol = symbol,
        .name = item.resultName && !item.resultName->isEmpty() ? *item.resultName : symbol,
        .kind = kind});
}

} // namespace orvex
