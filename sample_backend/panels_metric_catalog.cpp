/*
 * Keeps one fixed list of sample metrics, each with a range for its values, and answers lookups by
 * id and the catalog JSON from it. buildMetrics starts from 40 entries written out by hand and
 * adds generated families, all made by metric(), for 118 in total. sampleMetrics builds the list
 * on the first call and returns the same one afterwards; the lookup and the catalog both read
 * through it, so they agree on contents and order.
 */
#include "sample_backend/panels_metric_catalog.h"

#include <array>

namespace orvex::sample {

namespace {

// Ranges are in raw values, so a percent is a fraction: 0 to 0.07 for the dividend yield means 0
// to 7 percent. Entries that name no tool are put down to get_key_metrics.
SampleMetric metric(std::string id, std::string label, std::string group,
    std::vector<std::string> aliases, std::string format, double low, double high,
    std::string tool = "get_key_metrics")
{
    SampleMetric m;
    m.id = std::move(id);
    m.label = std::move(label);
    m.group = std::move(group);
    m.aliases = std::move(aliases);
    m.format = std::move(format);
    m.low = low;
    m.high = high;
    m.tool = std::move(tool);
    // Read from m.id, because the text of id was moved out above. A metric thus sits under its own
    // id in the tool's answer unless buildMetrics changes the path.
    m.path = {m.id};
    // Only the text and date formats change the kind; integer, percent, multiple, currency and
    // number keep the default kind, number.
    if (m.format == "text" || m.format == "date")
        m.kind = m.format == "date" ? "date" : "text";
    return m;
}

std::vector<SampleMetric> buildMetrics()
{
    // The order here is the order of the catalog answer. Ids must stay unique, since sampleMetric
    // stops at the first match. Text and date entries pass 0 for both ends of the range because
    // those parameters have no default.
    std::vector<SampleMetric> metrics {
        metric("price", "Stock price", "Quote", {"last", "share price"}, "currency", 8, 900,
            "get_quote"),
        metric(
            "price_change", "Price change", "Quote", {"change"}, "currency", -12, 12, "get_quote"),
        metric("price_change_percent", "Daily price change", "Quote", {"% change", "1d"}, "percent",
            -0.06, 0.06, "get_quote"),
        metric("market_cap", "Market capitalization", "Quote", {"size", "mkt cap"}, "currency", 2e8,
            2e12, "get_quote"),
        metric("volume", "Volume", "Quote", {"shares traded"}, "integer", 1e5, 9e7, "get_quote"),
        metric("company_name", "Company name", "Profile", {"name"}, "text", 0, 0, "get_profile"),
        metric(
            "company_sector", "Sector", "Profile", {"industry group"}, "text", 0, 0, "get_profile"),
        metric("country", "Country", "Profile", {"domicile"}, "text", 0, 0, "get_profile"),
        metric("next_earnings_date", "Next earnings date", "Events",
            {"earnings day", "report date"}, "date", 0, 0, "get_earnings_calendar"),
        metric("pe_ratio", "P/E ratio", "Valuation", {"price earnings", "pe"}, "multiple", 6, 60),
        metric("ev_ebitda", "EV/EBITDA", "Valuation", {"enterprise multiple"}, "multiple", 4, 40),
        metric("price_to_book", "Price to book", "Valuation", {"p/b"}, "multiple", 0.6, 18),
        metric("price_to_sales", "Price to sales", "Valuation", {"p/s"}, "multiple", 0.4, 20),
        metric("fcf_yield", "Free cash flow yield", "Valuation", {"fcf yield"}, "percent", -0.02,
            0.12),
        metric("dividend_yield", "Dividend yield", "Dividends", {"yield"}, "percent", 0, 0.07),
        metric("dividend_payout_ratio", "Dividend payout ratio", "Dividends", {"payout"}, "percent",
            0, 0.9),
        metric("dividend_per_share", "Dividend per share", "Dividends", {"dps"}, "currency", 0, 6),
        metric(
            "gross_margin", "Gross profit margin", "Profitability", {"gm"}, "percent", 0.1, 0.85),
        metric("operating_margin", "Operating margin", "Profitability", {"ebit margin"}, "percent",
            -0.1, 0.45),
        metric("net_margin", "Net profit margin", "Profitability", {"profit margin"}, "percent",
            -0.15, 0.4),
        metric("roic", "Return on invested capital", "Profitability", {"roic"}, "percent", -0.05,
            0.45),
        metric("roe", "Return on equity", "Profitability", {"roe"}, "percent", -0.1, 0.5),
        metric("revenue_growth", "Revenue growth", "Growth", {"sales growth", "top line"},
            "percent", -0.1, 0.4),
        metric("eps_growth", "EPS growth", "Growth", {"earnings growth"}, "percent", -0.3, 0.6),
        metric("revenue", "Revenue", "Financials", {"sales", "turnover"}, "currency", 1e8, 4e11,
            "get_income_statement"),
        metric("free_cash_flow", "Free cash flow", "Financials", {"fcf"}, "currency", -1e9, 8e10,
            "get_cash_flow"),
        metric("operating_cash_flow", "Operating cash flow", "Financials", {"ocf", "cfo"},
            "currency", -5e8, 1e11, "get_cash_flow"),
        metric("net_debt", "Net debt", "Balance sheet", {"debt"}, "currency", -5e10, 1e11,
            "get_balance_sheet"),
        metric("debt_to_equity", "Debt to equity", "Balance sheet", {"leverage", "d/e"}, "multiple",
            0, 4, "get_balance_sheet"),
        metric("current_ratio", "Current ratio", "Balance sheet", {"liquidity"}, "multiple", 0.5, 4,
            "get_balance_sheet"),
        metric("shares_outstanding", "Shares outstanding", "Balance sheet", {"share count"},
            "integer", 5e7, 1e10, "get_balance_sheet"),
        metric("orvex_quality_score", "OrvexQuality score", "Scores", {"quality", "grade"},
            "integer", 20, 98, "get_orvex_quality_grade"),
        metric("intrinsic_value", "Intrinsic value per share", "Scores", {"fair value"}, "currency",
            5, 1000, "get_intrinsic_value"),
        metric("upside", "Upside to fair value", "Scores", {"discount"}, "percent", -0.4, 0.8,
            "get_intrinsic_value"),
        metric("beta", "Beta", "Risk", {"volatility"}, "number", 0.4, 2.2, "get_risk_metrics"),
        metric("max_drawdown", "Maximum drawdown", "Risk", {"drawdown"}, "percent", -0.7, -0.05,
            "get_risk_metrics"),
        metric("short_interest_percent", "Short interest % of float", "Short interest",
            {"short float", "si"}, "percent", 0.005, 0.3, "get_short_interest"),
        metric("days_to_cover", "Days to cover", "Short interest", {"short ratio"}, "number", 0.5,
            12, "get_liquidity_sizing"),
        metric("institutional_ownership", "Institutional ownership", "Ownership",
            {"institutions", "13f"}, "percent", 0.2, 0.95, "get_institutional_ownership"),
        metric("insider_ownership", "Insider ownership", "Ownership", {"insiders"}, "percent",
            0.001, 0.3, "get_institutional_ownership"),
    };
    // This value sits one level deeper, under short_interest, so the single-step path from
    // metric() is replaced. The match is by id: if the id is renamed in the list alone, the path
    // silently stays as metric() set it.
    for (SampleMetric &each : metrics)
        if (each.id == "days_to_cover")
            each.path = {"short_interest", "days_to_cover"};
    // Period variants of the growth and margin figures.
    const std::array<std::pair<const char *, const char *>, 8> bases {{
        {"revenue", "Revenue"},
        {"eps", "EPS"},
        {"free_cash_flow", "Free cash flow"},
        {"gross_margin", "Gross margin"},
        {"operating_margin", "Operating margin"},
        {"dividend", "Dividend"},
        {"book_value", "Book value"},
        {"price", "Price"},
    }};
    const std::array<std::pair<const char *, const char *>, 5> periods {{
        {"1y_change", "1-year change"},
        {"3y_cagr", "3-year CAGR"},
        {"5y_cagr", "5-year CAGR"},
        {"5y_average", "5-year average"},
        {"10y_cagr", "10-year CAGR"},
    }};
    // Joins each of the 8 bases with each of the 5 periods, for 40 metrics. The pair revenue and
    // 3y_cagr gives the id revenue_3y_cagr, the label Revenue 3-year CAGR and the alias revenue
    // 3y_cagr.
    for (const auto &[baseId, baseLabel] : bases)
        for (const auto &[periodId, periodLabel] : periods)
            metrics.push_back(metric(std::string(baseId) + "_" + periodId,
                std::string(baseLabel) + " " + periodLabel, "History",
                {std::string(baseId) + " " + periodId}, "percent", -0.2, 0.35, "get_history"));
    const std::array<std::pair<const char *, const char *>, 6> momentum {{
        {"1m", "1-month momentum"},
        {"3m", "three-month momentum"},
        {"6m", "six-month momentum"},
        {"12m", "twelve-month momentum"},
        {"5d", "5-day price change"},
        {"20d", "20-day return"},
    }};
    // Only the id gets the momentum prefix; the label is used as written, so momentum_5d is
    // labelled 5-day price change.
    for (const auto &[id, label] : momentum)
        metrics.push_back(metric(std::string("momentum_") + id, label, "Momentum", {"trend"},
            "percent", -0.3, 0.4, "get_price_history"));
    const std::array<const char *, 8> analysts {"Analyst target price", "Analyst rating",
        "Number of analysts", "Estimate revisions", "Earnings surprise", "Revenue surprise",
        "Forward P/E", "Forward EPS"};
    // Matched to the names above by position, so an entry added to or taken from one array needs
    // the same change in the other. A shorter list here would end in null pointers, from which no
    // string can be built.
    const std::array<const char *, 8> analystFormats {
        "currency", "number", "integer", "percent", "percent", "percent", "multiple", "currency"};
    // Ids count from 1 by position: index 2 gives analyst_3, Number of analysts, as an integer. A
    // name inserted before it would shift the ids that follow.
    for (std::size_t i = 0; i < analysts.size(); ++i)
        metrics.push_back(metric("analyst_" + std::to_string(i + 1), analysts[i], "Analysts",
            {"consensus"}, analystFormats[i], 0.5, 40, "get_analyst_consensus"));
    // The counter numbers segments: 0 to 23 become segment_share_1 to segment_share_24.
    for (int year = 0; year < 24; ++year)
        metrics.push_back(metric("segment_share_" + std::to_string(year + 1),
            "Segment " + std::to_string(year + 1) + " revenue share", "Segments", {"segment"},
            "percent", 0, 0.6, "get_segments"));
    return metrics;
}

} // namespace

const std::vector<SampleMetric> &sampleMetrics()
{
    // Built once and never changed, so references to the list and pointers from sampleMetric stay
    // good for the rest of the run.
    static const std::vector<SampleMetric> metrics = buildMetrics();
    return metrics;
}

const SampleMetric *sampleMetric(const std::string &id)
{
    // Scans for the exact id; labels and aliases do not match. An unknown id gives null, which
    // callers must check for.
    for (const SampleMetric &each : sampleMetrics())
        if (each.id == id)
            return &each;
    return nullptr;
}

boost::json::object metricCatalogAnswer()
{
    boost::json::array items;
    for (const SampleMetric &each : sampleMetrics()) {
        boost::json::array aliases;
        for (const std::string &alias : each.aliases)
            aliases.emplace_back(alias);
        // Carries only what is needed to find and name a metric; format, tool, path and range are
        // left out of this answer.
        items.push_back(boost::json::object {{"id", each.id}, {"label", each.label},
            {"group", each.group}, {"aliases", std::move(aliases)}});
    }
    return {{"metrics", std::move(items)}};
}

} // namespace orvex::sample
