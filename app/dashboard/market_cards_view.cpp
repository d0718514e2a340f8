/*
 * Turns the loosely typed JSON of the market cards into texts, colours and numbers ready to show.
 * Fields are read through the json helpers, so an absent or wrongly typed one ends as an empty
 * optional, a fallback or a skipped element. Nothing is remembered between calls except the fixed
 * column table, whose keys suit the column argument of moverRows.
 */
#include "app/dashboard/market_cards_view.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

namespace orvex {

std::optional<QString> tenYearYieldText(const json::Object &payload)
{
    const json::Object *tenYear = json::objectAt(payload, "ten_year");
    if (!tenYear)
        return std::nullopt;
    const std::optional<double> yield = json::number(*tenYear, "yield");
    if (!yield)
        return std::nullopt;
    return QStringLiteral("10Y ") + fixedDecimal(*yield, 2);
}

std::optional<bool> marketIsOpen(const json::Object &payload)
{
    const json::Object *market = json::objectAt(payload, "market");
    if (!market)
        return std::nullopt;
    return json::isTrue(*market, "is_open");
}

std::optional<QString> indexTileLabel(const json::Object &row)
{
    // An engaged label wins even when its text is empty; the symbol is consulted only when
    // payloadLabel gives nothing.
    if (auto label = payloadLabel(json::find(row, "label")))
        return label;
    return payloadLabel(json::find(row, "symbol"));
}

QList<double> sparklinePoints(const json::Value *value)
{
    QList<double> points;
    if (!value || !value->is_array())
        return points;
    // Skipped elements leave no gap: [1, null, 3] becomes 1, 3, so positions may differ from the
    // payload's.
    for (const json::Value &element : value->get_array()) {
        if (const std::optional<double> point = json::number(&element))
            points.append(*point);
    }
    return points;
}

FavoriteChipView favoriteChipView(const json::Object &row)
{
    const std::optional<double> change = json::number(row, "change_percent");
    return {
        payloadLabel(json::find(row, "symbol")).value_or(QString()),
        percent(change),
        changeColor(change),
        sparklinePoints(json::find(row, "sparkline")),
        json::number(row, "previous_close"),
    };
}

// At 712 the share is (712 - 82) / 3.0 = 210, which passes; at 711 it is about 209.67, which does
// not.
bool moverNamesShown(int availableWidth)
{
    // Three columns share the width left after the symbol cells, gaps and rules.
    return (availableWidth - 82) / 3.0 >= 210;
}

const std::vector<MoverColumn> &moverColumns()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<MoverColumn> columns {
        {QStringLiteral("Gainers"), "gainers"},
        {QStringLiteral("Losers"), "losers"},
        {QStringLiteral("Most active"), "most_active"},
    };
    return columns;
}

std::vector<MoverRowView> moverRows(const json::Object &payload, std::string_view column)
{
    std::vector<MoverRowView> rows;
    for (const json::Object &row : payloadRows(json::find(payload, column))) {
        const std::optional<QString> symbol = payloadLabel(json::find(row, "symbol"));
        if (!symbol || symbol->isEmpty())
            continue;
        const std::optional<double> change = json::number(row, "change_percent");
        rows.push_back({*symbol, payloadLabel(json::find(row, "name")).value_or(QString()),
            percent(change), changeColor(change)});
    }
    return rows;
}

} // namespace orvex
