#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/ui/quote_strip.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

// What the contract page shows of its state: pure texts, rows and layout decisions.
namespace orvex {

// "Metals · USD/oz · COMEX · USD · Feb 2027 contract": the known items only.
ORVEX_APP_EXPORT QString commodityMetaLine(const QString &category, const CommodityQuote &quote);
// Day range, 52-week range, both averages, volume and the distance from the 200-day average.
ORVEX_APP_EXPORT QList<QuoteCell> commodityQuoteCells(
    const std::optional<CommodityQuote> &quote, std::optional<double> volume);
// "Down 2% from 52-week high", "At 52-week high", or "—" without a usable range.
ORVEX_APP_EXPORT QString drawdownText(const CommodityQuote &quote);
// The low and high when the range is usable (both finite, high above low).
ORVEX_APP_EXPORT bool rangeUsable(const CommodityQuote &quote);

// A row of the complex card: this contract against the complex's median.
struct ComplexRow {
    QString key;
    QString label;
    QString value;
    QString median;
    // For the change row the values are percentages shown as change chips.
    std::optional<double> valuePercent;
    std::optional<double> medianPercent;
    bool chips = false;
};
ORVEX_APP_EXPORT QList<ComplexRow> complexRows(
    const CommodityQuote &quote, const QList<CommodityQuote> &complex);
// "Metals · 4 contracts · vs Wednesday settle".
ORVEX_APP_EXPORT QString complexSubtitle(const QString &category, int count, int settleWeekday);

struct SpreadRow {
    QString id;
    QString label;
    QString value;
};
// The spreads of the related record, each from the prices `priceOf` gives.
ORVEX_APP_EXPORT QList<SpreadRow> relatedSpreadRows(
    const QStringList &ids, const std::function<Price(const char *symbol)> &priceOf);

// The 12-column grid from a content width of 980: each half 6 columns wide.
struct DetailGrid {
    bool wide = false;
    int half = 0;
};
ORVEX_APP_EXPORT DetailGrid detailGrid(int width);

// The compare menu: one item per candidate ("add:<s>"), disabled once compared or when three
// are; "Clear comparison" ("clear") when any are compared.
ORVEX_APP_EXPORT void fillCompareMenu(QMenu &menu, const QStringList &candidates,
    const QStringList &compared, const std::function<QString(const QString &)> &labelOf);

} // namespace orvex
