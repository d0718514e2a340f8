/*
 * Describes the fund page's sections and gives each a short badge where the loaded data has one.
 * The list has the same entries in the same order whatever is loaded, so a missing overview costs
 * badges and not sections. The entries are filled by position, so their values must keep the order
 * of StockSectionItem's fields.
 */
#include "app/markets/funds/fund_sections.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

namespace orvex {

namespace {

std::optional<QString> firstLabel(const QList<FundAllocation> &entries)
{
    // Takes the first entry as received, without sorting; an empty list gives no badge.
    return entries.isEmpty() ? std::nullopt : std::optional(entries.first().label);
}

} // namespace

QList<StockSectionItem> fundSections(const Stock &stock,
    const std::optional<FundOverview> &overview, const QList<FundHolding> &holdings,
    qint64 holdingsCount)
{
    // Null when either the overview or its info is missing, so the entries below need one test. It
    // points into the caller's overview and is used only during this call.
    const FundInfo *info = overview && overview->info ? &*overview->info : nullptr;
    std::optional<QString> holdingsBadge;
    // With 50 rows loaded of 503 and a loaded weight of 60, the badge reads "50 of 503 · 60%". The
    // percentage covers the loaded rows, so it can change as more pages arrive.
    if (!holdings.isEmpty())
        holdingsBadge = QStringLiteral("%1 of %2 · %3%")
                            .arg(holdings.size())
                            .arg(holdingsCount)
                            .arg(fixedDecimal(loadedHoldingsWeight(holdings), 0));
    return {
        {"chart", "Price History", "Price", "Market", 0xE6E1,
            stock.changePercent() ? std::optional(percent(stock.changePercent())) : std::nullopt,
            "Daily price history, volume, and range",
            {"price", "history", "chart", "volume", "1y", "5y"}},
        {"facts", "Fund Facts", "Facts", "Fund", 0xE85C,
            info && info->expenseRatio ? std::optional(formatExpenseRatio(info->expenseRatio))
                                       : std::nullopt,
            "Expense ratio, net assets, NAV, holdings count, inception",
            {"expense", "fee", "aum", "assets", "nav", "inception"}},
        {"about", "About the Fund", "About", "Fund", 0xE88E, info ? info->etfCompany : std::nullopt,
            "What the fund tracks, who runs it, where it is domiciled",
            {"about", "issuer", "sponsor", "index", "description"}},
        {"holdings", "Holdings", "Holdings", "Portfolio", 0xE896, holdingsBadge,
            "What the fund owns, by weight",
            {"holdings", "positions", "top", "weight", "constituents"}},
        {"sectors", "Sectors", "Sectors", "Portfolio", 0xE6C4,
            overview ? firstLabel(overview->sectors) : std::nullopt, "Sector exposure",
            {"sector", "industry", "exposure", "technology"}},
        {"countries", "Countries", "Countries", "Portfolio", 0xE80B,
            overview ? firstLabel(overview->countries) : std::nullopt, "Geographic allocation",
            {"country", "region", "geography", "international"}},
    };
}

} // namespace orvex
