/*
 * Gives each field of a widget's evidence a label and a format, and writes its value in that
 * format. genericField looks the key up in the table of the widget's kind, then in the shared
 * table, and otherwise makes a label from the key and treats the value as text. formatGenericValue
 * takes the chosen format but applies it to JSON numbers only. The tables are constant, so new
 * fields and kinds are added as data. A wrong format there changes the size of the figure shown,
 * because fractions and percentage points are written differently.
 */
#include "app/panels/widgets/generic_evidence_format.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <QRegularExpression>

#include <span>

namespace orvex {

namespace {

using F = GenericFormat;

// An entry with the text format and no label gives the same result as no entry at all, unless it
// hides a shared entry of the same key.
struct Entry {
    const char *key;
    GenericFormat format;
    // Null: the humanized key.
    const char *label = nullptr;
};

// Used by the kinds whose table keeps the shared flag on, after their own entries. Labels are
// given where the humanized key would read badly: "eps" would become "Eps" and "ev_ebitda" would
// become "Ev ebitda".
constexpr Entry kShared[] {
    {"symbol", F::text},
    {"symbols", F::text, "Companies"},
    {"data", F::text, "Evidence"},
    {"summary", F::text},
    {"periods", F::text},
    {"fiscal_year", F::text},
    {"reported_currency", F::text, "Reporting currency"},
    {"source_timestamp", F::date},
    {"source_period", F::text},
    {"status", F::text},
    {"kind", F::text, "Evidence type"},
    {"as_of", F::date},
    {"revenue", F::currency},
    {"net_income", F::currency},
    {"operating_cash_flow", F::currency},
    {"free_cash_flow", F::currency},
    {"market_cap", F::currency},
    {"enterprise_value", F::currency},
    {"price", F::currency},
    {"fair_value", F::currency},
    {"upside", F::percent},
    {"weight", F::percent},
    {"margin", F::percent},
    {"gross_margin", F::percent},
    {"operating_margin", F::percent},
    {"net_margin", F::percent},
    {"pe", F::multiple, "P/E"},
    {"pe_ratio", F::multiple, "P/E"},
    {"ev_ebitda", F::multiple, "EV/EBITDA"},
    {"count", F::integer},
    {"date", F::date},
    {"eps", F::number, "EPS"},
    {"beta", F::number},
    {"notes", F::text},
    {"limitations", F::text},
};

// The span only points at the entries, so they must live as long as the table; the constant arrays
// below do.
struct KindTable {
    const char *kind;
    std::span<const Entry> entries;
    bool shared = true;
};

// Percent entries expect fractions, so an accruals_ratio of 0.05 shows as "5.0%". Multiples are
// not scaled: an ocf_net_income of 1.2 shows as "1.2×".
constexpr Entry kEarningsQuality[] {{"accruals_ratio", F::percent}, {"ocf_net_income", F::multiple},
    {"fcf_net_income", F::multiple}, {"sbc_revenue", F::percent}, {"gap_percent", F::percent},
    {"capex_intensity", F::percent}, {"cash_conversion_cycle", F::number}};
constexpr Entry kWorkingCapital[] {{"days_sales_outstanding", F::number},
    {"days_inventory", F::number}, {"days_payables", F::number},
    {"cash_conversion_cycle", F::number}, {"accruals_ratio", F::percent}};
constexpr Entry kSolvencyStress[] {{"net_debt", F::currency}, {"interest_coverage", F::multiple},
    {"net_debt_ebitda", F::multiple}, {"altman_z", F::number}, {"cash_runway_months", F::number}};
constexpr Entry kBeatMiss[] {{"earnings", F::text}, {"forward_estimates", F::text},
    {"rating_changes", F::text}, {"price_target_changes", F::text}, {"eps_avg", F::number},
    {"revenue_avg", F::currency}, {"revision_trend", F::text}};
constexpr Entry kCatalystTimeline[] {
    {"events", F::text}, {"event_type", F::text}, {"market_date", F::date}};
constexpr Entry kKpiGuidance[] {
    {"kpis", F::text}, {"guidance", F::text}, {"sources", F::text}, {"generated_at", F::date}};
constexpr Entry kCallDigest[] {
    {"digest", F::text}, {"generated_at", F::date}, {"sources", F::text}};
constexpr Entry kRevenueMix[] {{"segments", F::text}, {"segment_name", F::text},
    {"revenue_share", F::percent}, {"growth", F::percent}};
constexpr Entry kCompetitive[] {
    {"peers", F::text}, {"shared_segments", F::text}, {"overlap", F::text}, {"moat", F::text}};
constexpr Entry kGovernance[] {
    {"executive_pay", F::text}, {"beneficial_ownership", F::text}, {"compensation", F::currency}};
constexpr Entry kInsiders[] {
    {"insider_trades", F::text}, {"cluster_buying", F::text}, {"shares", F::integer}};
constexpr Entry kWhyItMoved[] {
    {"drivers", F::text}, {"price_change", F::percent}, {"return", F::percent}};
constexpr Entry kTldr[] {{"thesis", F::text}, {"risks", F::text}, {"catalysts", F::text}};
constexpr Entry kMultiplesBands[] {
    {"percentile", F::percent}, {"history", F::text}, {"current", F::text}, {"bands", F::text}};
constexpr Entry kRelativeValue[] {{"peers", F::text}, {"x_metric", F::text}, {"y_metric", F::text}};
constexpr Entry kOperatingProfile[] {{"returns", F::text}, {"roic", F::percent},
    {"roe", F::percent}, {"asset_turnover", F::multiple}};
constexpr Entry kEventStudy[] {{"share_positive", F::percent}, {"median", F::percent},
    {"mean", F::percent}, {"events", F::text}};
constexpr Entry kYearlyComparison[] {{"series", F::text}, {"metric", F::text}, {"years", F::text}};
// shares_change_pct already comes in percentage points: 4.2 shows as "4.2%". With the percent
// format it would show as "420.0%".
constexpr Entry kGuruTables[] {
    {"holdings", F::text}, {"market_value", F::currency}, {"shares_change_pct", F::percentPoints}};
constexpr Entry kBenchmarkStrip[] {{"benchmarks", F::text}, {"total_return", F::percent},
    {"annualized_volatility", F::percent}, {"correlation", F::number}};
constexpr Entry kFactorProfile[] {
    {"factors", F::text}, {"exposures", F::text}, {"score", F::number}};
// The same kind of statistic can differ in scale: a correlation of 0.85 stays "0.85", while an
// r_squared of 0.85 becomes "85.0%".
constexpr Entry kMacroSensitivity[] {{"factors", F::text}, {"correlation", F::number},
    {"r_squared", F::percent}, {"t_stat", F::number}, {"observations", F::integer}};
constexpr Entry kSpecialSituation[] {
    {"situation", F::text}, {"events", F::text}, {"evidence", F::text}};
constexpr Entry kBridgeWaterfall[] {{"return_bridge", F::text}, {"revenue_bridge", F::text},
    {"cash_dividends_per_share", F::currency}};
constexpr Entry kSumOfParts[] {{"segments", F::text}, {"segment_name", F::text},
    {"equity_value", F::currency}, {"net_debt", F::currency}, {"implied_price", F::currency}};
constexpr Entry kThesisScenarios[] {{"scenarios", F::text}, {"probability", F::percent},
    {"expected_value", F::currency}, {"upside_percent", F::percent}};
// The two market-implied labels are spelled out to keep the hyphen, which humanizeKey would turn
// into "Market implied growth".
constexpr Entry kImpliedExpectations[] {{"implied_growth", F::percent},
    {"implied_discount_rate", F::percent}, {"implied_margin", F::percent},
    {"market_implied_growth", F::percent, "Market-implied growth"},
    {"market_implied_margin", F::percent, "Market-implied margin"},
    {"expectations_gap", F::percent}};
constexpr Entry kSensitivityGrid[] {
    {"grids", F::text}, {"row_label", F::text}, {"column_label", F::text}, {"values", F::text}};
// The target labels turn the word order of the key around: target_high would otherwise read
// "Target high".
constexpr Entry kConsensus[] {{"ratings", F::text, "Analyst ratings"}, {"price_targets", F::text},
    {"target_consensus", F::currency, "Consensus target"},
    {"target_high", F::currency, "High target"}, {"target_low", F::currency, "Low target"},
    {"target_median", F::currency, "Median target"}, {"strong_buy", F::integer},
    {"buy", F::integer}, {"hold", F::integer}, {"sell", F::integer}, {"strong_sell", F::integer}};
constexpr Entry kValuationSection[] {
    {"scenarios", F::text}, {"discount_rate", F::percent}, {"growth_rate", F::percent}};
// Several labels carry the period the figure covers, which the key leaves out or humanizeKey would
// write in lower case, as in "Roe 5y avg".
constexpr Entry kOverviewSection[] {{"key_financials", F::text, "Key financials (TTM)"},
    {"growth_metrics", F::text, "Growth & efficiency (5y)"}, {"total_assets", F::currency},
    {"total_debt", F::currency}, {"cash_and_equivalents", F::currency, "Cash & equivalents"},
    {"revenue_growth", F::percent, "Revenue growth (5y)"},
    {"eps_growth", F::percent, "EPS growth (5y)"}, {"fcf_growth", F::percent, "FCF growth (5y)"},
    {"roce_5y_avg", F::percent, "ROCE (5y average)"},
    {"roe_5y_avg", F::percent, "ROE (5y average)"}, {"debt_to_equity", F::number, "Debt / equity"},
    {"description", F::text}, {"company_name", F::text}, {"full_time_employees", F::integer}};
// The only kind without the shared entries.
constexpr Entry kShareBuybacks[] {{"sbc_buyback_offset", F::percent, "Stock-based pay offset"},
    {"net_shares_retired", F::integer}, {"later_price", F::currency}, {"symbol", F::text},
    {"kind", F::text, "Evidence type"}, {"as_of", F::date},
    {"reported_currency", F::text, "Reporting currency"}, {"periods", F::text},
    {"fiscal_year", F::text}, {"diluted_shares", F::integer},
    {"buyback_dollars", F::currency, "Buybacks"}, {"sbc_dollars", F::currency, "Stock-based pay"},
    {"share_change_percent", F::percent, "Share count change"},
    {"implied_average_price", F::currency}};

// Kinds are matched whole and with case. The stock sections include their prefix, so "consensus"
// alone finds no table. If a kind were listed twice, only the first table would be used.
const KindTable kKinds[] {
    {"earnings_quality", kEarningsQuality},
    {"working_capital", kWorkingCapital},
    {"solvency_stress", kSolvencyStress},
    {"beat_miss_estimates", kBeatMiss},
    {"catalyst_timeline", kCatalystTimeline},
    {"kpi_guidance_tracker", kKpiGuidance},
    {"call_digest", kCallDigest},
    {"revenue_mix", kRevenueMix},
    {"competitive_landscape", kCompetitive},
    {"management_governance", kGovernance},
    {"insider_activity", kInsiders},
    {"why_it_moved", kWhyItMoved},
    {"stock_tldr", kTldr},
    {"multiples_bands", kMultiplesBands},
    {"relative_value_scatter", kRelativeValue},
    {"operating_profile", kOperatingProfile},
    {"event_study", kEventStudy},
    {"yearly_metric_comparison", kYearlyComparison},
    {"guru_tables", kGuruTables},
    {"benchmark_strip", kBenchmarkStrip},
    {"factor_profile", kFactorProfile},
    {"macro_sensitivity", kMacroSensitivity},
    {"special_situation", kSpecialSituation},
    {"bridge_waterfall", kBridgeWaterfall},
    {"sum_of_parts", kSumOfParts},
    {"thesis_scenarios", kThesisScenarios},
    {"implied_expectations", kImpliedExpectations},
    {"sensitivity_grid", kSensitivityGrid},
    {"stock_section:consensus", kConsensus},
    {"stock_section:valuation", kValuationSection},
    {"stock_section:overview", kOverviewSection},
    {"share_buybacks", kShareBuybacks, false},
};

// Returns the first match or null. The pointer goes into the constant tables, so it stays valid
// after the call.
const Entry *findEntry(std::span<const Entry> entries, const QString &key)
{
    for (const Entry &entry : entries)
        if (key == QLatin1String(entry.key))
            return &entry;
    return nullptr;
}

GenericField fieldOf(const Entry &entry, const QString &key)
{
    return {entry.label ? QString::fromUtf8(entry.label) : humanizeKey(key), entry.format};
}

// Whole numbers are printed from their integer form, since a double cannot hold every integer
// above 2^53: 9007199254740993 would end in 992. The value must be a number, because the last line
// reads a double without checking.
QString plainNumber(const boost::json::value &value)
{
    if (value.is_int64())
        return QString::number(value.get_int64());
    if (value.is_uint64())
        return QString::number(value.get_uint64());
    return shortestNumber(value.get_double());
}

} // namespace

GenericField genericField(const QString &kind, const QString &key)
{
    for (const KindTable &table : kKinds) {
        if (kind != QLatin1String(table.kind))
            continue;
        // A kind's own entry wins over a shared one of the same key.
        if (const Entry *own = findEntry(table.entries, key))
            return fieldOf(*own, key);
        // For "earnings_quality" and "pe" the kind's own table has no match, so the shared entry
        // gives "P/E" as a multiple.
        if (const Entry *shared = table.shared ? findEntry(kShared, key) : nullptr)
            return fieldOf(*shared, key);
        // The kind was found but not the key, so no other table is tried. An unknown kind ends at
        // the same fallback without seeing the shared entries: its "revenue" is labelled "Revenue"
        // but formatted as text.
        break;
    }
    return {humanizeKey(key), GenericFormat::text};
}

// Splits camel case first, while the capitals are still there to show the word breaks, then turns
// separators into spaces and lowers everything but the first letter. "netIncome" and "net_income"
// both become "Net income". A run of capitals is not split, so "EPSGrowth" becomes "Epsgrowth".
QString humanizeKey(const QString &key)
{
    static const QRegularExpression camel(QStringLiteral("([a-z0-9])([A-Z])"));
    static const QRegularExpression separators(QStringLiteral("[_\\-.]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // replace changes the string in place, so it works on a copy of the key.
    QString words = QString(key).replace(camel, QStringLiteral("\\1 \\2"));
    words = words.replace(separators, QStringLiteral(" ")).trimmed();
    // Separators next to existing spaces leave several spaces in a row: "a _ b" has three at this
    // point.
    words.replace(spaces, QStringLiteral(" "));
    // A key made only of separators, such as "--", has nothing left and is returned as it came.
    // This also keeps at(0) from reading an empty string.
    if (words.isEmpty())
        return key;
    return words.at(0).toUpper() + words.mid(1).toLower();
}

// The format matters for numbers alone. A string is shown unchanged, so the text "0.12" is not
// turned into a percentage, and booleans, arrays and objects appear as their JSON text.
QString formatGenericValue(const boost::json::value *value, GenericFormat format)
{
    if (!value || value->is_null())
        return missingFigure();
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    if (!value->is_number())
        return QString::fromStdString(boost::json::serialize(*value));
    const double number = value->to_number<double>();
    switch (format) {
    case GenericFormat::text:
    case GenericFormat::date:
        // Takes the JSON value and not the double above, so large integers keep all their digits.
        // Numeric dates are printed as plain numbers too.
        return plainNumber(*value);
    case GenericFormat::integer:
        return formatVolume(number);
    case GenericFormat::number: {
        static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
        QString text = fixedDecimal(number, 2);
        // Turns "1.50" into "1.5" and "2.00" into "2". The test for a point protects whole
        // numbers, since the pattern would cut "100" down to "1".
        if (text.contains(u'.'))
            text.remove(trailingZeros);
        return text;
    }
    case GenericFormat::percent:
        // The value is a fraction: 0.1234 becomes "12.3%". The percentPoints case below skips the
        // factor of 100, so there 12.34 gives the same text.
        return fixedDecimal(number * 100, 1) + u'%';
    case GenericFormat::percentPoints:
        return fixedDecimal(number, 1) + u'%';
    case GenericFormat::currency:
        // Only the amount is passed on; which currency it is in is not known here.
        return compact(std::optional<double>(number));
    case GenericFormat::multiple:
        return fixedDecimal(number, 1) + QStringLiteral("\u00d7");
    }
    // Reached only when the format holds a value that none of the cases names.
    return plainNumber(*value);
}

} // namespace orvex
