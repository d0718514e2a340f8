/*
 * Defines which lines each financial statement shows and turns JSON period records into cell
 * values, growth ratios and texts. The row tables pair a label with a record key; statementValue
 * follows that key, or a row's own getter, to an optional number, and the format functions turn it
 * into text, with a dash for a missing one. Periods are expected latest first, so the
 * year-over-year functions take column 0 as the latest. The only lasting state is the static row
 * lists and regular expressions, built on first use and not changed afterwards.
 */
#include "app/stock/financials/statement_rows.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"

#include <QRegularExpression>

#include <cmath>

namespace orvex {

namespace {

using Type = StatementRowType;
using Format = ValueFormatType;

// Key and getter stay empty, which is what makes statementValue return none for a section title.
StatementRowDef header(const char *label)
{
    return {QString::fromUtf8(label), {}, Type::sectionHeader};
}

StatementRowDef row(const char *label, const char *key, Type type, Format format = Format::currency,
    const char *fallback = "")
{
    return {QString::fromUtf8(label), key, type, format, fallback};
}

// A JSON scalar as text: strings as they are, numbers in their shortest form.
QString valueText(const boost::json::object &period, std::string_view key)
{
    // Missing keys, nulls, arrays and objects all end as an empty string, which the callers read
    // as not reported. A year stored as 2024 or as "2024" gives the same text.
    const json::Value *value = json::find(period, key);
    if (!value)
        return {};
    if (value->is_string())
        return json::toQString(value->get_string());
    if (value->is_number())
        return shortestNumber(value->to_number<double>());
    if (value->is_bool())
        return value->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// The fiscal year goes first because it can differ from the calendar year: fiscal_year 2024 wins
// over a date in 2023. None means that neither field gave a year.
std::optional<int> yearOf(const boost::json::object &period)
{
    bool whole = false;
    const int fiscal = valueText(period, "fiscal_year").toInt(&whole);
    if (whole)
        return fiscal;
    // The word boundaries accept a year set off by punctuation, as in "2023-09-30", and refuse
    // four digits inside a longer run such as "20230930".
    static const QRegularExpression year(QStringLiteral("\\b(19|20)\\d\\d\\b"));
    const QRegularExpressionMatch match = year.match(valueText(period, "date"));
    if (match.hasMatch())
        return match.captured(0).toInt();
    return std::nullopt;
}

// A record without a period counts as a full year, so annual records match in
// statementPriorYearIndex whether they say "FY" or leave the field out.
QString periodText(const boost::json::object &period)
{
    const QString text = valueText(period, "period");
    return text.isEmpty() ? QStringLiteral("FY") : text;
}

struct ScaleRule {
    double divisor;
    int decimals;
};

// In billions one step of the first decimal is 100 million, hence the second decimal:
// 1,234,567,890 becomes 1.23 there and 1,234.6 in millions.
ScaleRule ruleOf(ScaleValue scale)
{
    switch (scale) {
    case ScaleValue::raw:
        return {1, 0};
    case ScaleValue::thousands:
        return {1e3, 1};
    case ScaleValue::millions:
        return {1e6, 1};
    case ScaleValue::billions:
        return {1e9, 2};
    }
    return {1, 0};
}

// The magnitude at the scale with separators, and whether the value is below zero.
std::optional<std::pair<QString, bool>> scaledParts(std::optional<double> value, ScaleValue scale)
{
    // Infinity and NaN count as missing, so they show as a dash instead of "inf" or "nan".
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const ScaleRule rule = ruleOf(scale);
    const double scaled = *value / rule.divisor;
    // The sign travels separately because the callers show negatives in parentheses, not with a
    // minus: -1,500 in thousands gives "1.5" and true.
    return std::pair {
        formatNumberWithCommas(QString::number(std::abs(scaled), 'f', rule.decimals)), scaled < 0};
}

} // namespace

QString statementTabCaption(StatementTab tab)
{
    switch (tab) {
    case StatementTab::income:
        return QStringLiteral("INCOME STATEMENT");
    case StatementTab::balance:
        return QStringLiteral("BALANCE SHEET");
    case StatementTab::cashflow:
        return QStringLiteral("CASH FLOW");
    case StatementTab::condensed:
        return QStringLiteral("CONDENSED");
    }
    return {};
}

QString periodTypeCaption(PeriodType type)
{
    return type == PeriodType::annual ? QStringLiteral("ANNUAL (FY)")
                                      : QStringLiteral("QUARTERLY (Q1–Q4)");
}

QString periodTypeRequest(PeriodType type)
{
    return type == PeriodType::annual ? QStringLiteral("annual") : QStringLiteral("quarterly");
}

QString scaleCaption(ScaleValue scale)
{
    switch (scale) {
    case ScaleValue::raw:
        return QStringLiteral("RAW ($1)");
    case ScaleValue::thousands:
        return QStringLiteral("THOUSANDS ($1K)");
    case ScaleValue::millions:
        return QStringLiteral("MILLIONS ($1M)");
    case ScaleValue::billions:
        return QStringLiteral("BILLIONS ($1B)");
    }
    return {};
}

// The list order is the display order. The list is built on the first call and shared afterwards,
// so callers may keep the reference. Keys must match the field names of the period records, since
// a key that gives no number shows as a dash. Only the last three rows leave the currency format.
const QList<StatementRowDef> &incomeRows()
{
    static const QList<StatementRowDef> rows {header("REVENUE"),
        row("Revenue", "revenue", Type::primary),
        row("Cost of Revenue", "cost_of_revenue", Type::sub),
        row("Gross Profit", "gross_profit", Type::subtotal), header("OPERATING EXPENSES"),
        row("Research & Development (R&D)", "research_and_development_expenses", Type::sub),
        row("Selling, General & Admin (SG&A)", "selling_general_and_administrative_expenses",
            Type::sub),
        row("Other Operating Expenses", "other_expenses", Type::sub),
        row("Total Operating Expenses", "operating_expenses", Type::subtotal),
        header("OPERATING INCOME"),
        row("Operating Income (EBIT)", "operating_income", Type::subtotal),
        row("Interest Expense", "interest_expense", Type::sub),
        row("Interest Income", "interest_income", Type::sub), header("PROFITABILITY"),
        row("EBITDA", "ebitda", Type::sub), row("EBIT", "ebit", Type::sub),
        row("Income Before Tax", "income_before_tax", Type::sub),
        row("Income Tax Expense", "income_tax_expense", Type::sub),
        row("NET INCOME", "net_income", Type::total), header("PER SHARE DATA"),
        row("EPS (Basic)", "eps", Type::primary, Format::eps),
        row("EPS (Diluted)", "eps_diluted", Type::primary, Format::eps),
        row("Weighted Avg Shares Out", "weighted_average_shs_out", Type::sub, Format::shares)};
    return rows;
}

// Subtotals and totals are fields of the record like the other rows. Nothing is added up here, so
// a shown total need not equal the sum of its lines.
const QList<StatementRowDef> &balanceRows()
{
    static const QList<StatementRowDef> rows {header("CURRENT ASSETS"),
        row("Cash & Cash Equivalents", "cash_and_cash_equivalents", Type::primary),
        row("Short-Term Investments", "short_term_investments", Type::sub),
        row("Net Receivables", "net_receivables", Type::sub),
        row("Inventory", "inventory", Type::sub),
        row("Other Current Assets", "other_current_assets", Type::sub),
        row("Total Current Assets", "total_current_assets", Type::subtotal),
        header("NON-CURRENT ASSETS"),
        row("Property, Plant & Equipment (Net)", "property_plant_equipment_net", Type::sub),
        row("Goodwill", "goodwill", Type::sub),
        row("Intangible Assets", "intangible_assets", Type::sub),
        row("Long-Term Investments", "long_term_investments", Type::sub),
        row("Other Non-Current Assets", "other_non_current_assets", Type::sub),
        row("Total Non-Current Assets", "total_non_current_assets", Type::subtotal),
        row("TOTAL ASSETS", "total_assets", Type::total), header("CURRENT LIABILITIES"),
        row("Account Payables", "account_payables", Type::sub),
        row("Short-Term Debt", "short_term_debt", Type::sub),
        row("Deferred Revenue", "deferred_revenue", Type::sub),
        row("Other Current Liabilities", "other_current_liabilities", Type::sub),
        row("Total Current Liabilities", "total_current_liabilities", Type::subtotal),
        header("NON-CURRENT LIABILITIES"), row("Long-Term Debt", "long_term_debt", Type::sub),
        row("Deferred Tax Liabilities", "deferred_tax_liabilities_non_current", Type::sub),
        row("Other Non-Current Liabilities", "other_non_current_liabilities", Type::sub),
        row("Total Non-Current Liabilities", "total_non_current_liabilities", Type::subtotal),
        row("TOTAL LIABILITIES", "total_liabilities", Type::total), header("STOCKHOLDERS' EQUITY"),
        row("Common Stock", "common_stock", Type::sub),
        row("Retained Earnings", "retained_earnings", Type::sub),
        row("Accumulated Other Comprehensive Income", "accumulated_other_comprehensive_income_loss",
            Type::sub),
        row("Total Stockholders' Equity", "total_stockholders_equity", Type::subtotal),
        row("TOTAL LIABILITIES & EQUITY", "total_liabilities_and_total_equity", Type::total),
        header("DEBT METRICS"), row("Total Debt", "total_debt", Type::primary),
        row("Net Debt / (Net Cash)", "net_debt", Type::primary)};
    return rows;
}

// The subIndent2 rows sit one level below the working capital change they belong to. Two rows
// carry a fallback key that also has its own row in the summary: when a record lacks the detailed
// field, both rows show the same figure.
const QList<StatementRowDef> &cashFlowRows()
{
    static const QList<StatementRowDef> rows {header("OPERATING ACTIVITIES"),
        row("Net Income", "net_income", Type::primary),
        row("Depreciation & Amortization", "depreciation_and_amortization", Type::sub),
        row("Stock-Based Compensation", "stock_based_compensation", Type::sub),
        row("Change in Working Capital", "change_in_working_capital", Type::sub),
        row("Accounts Receivable", "accounts_receivables", Type::subIndent2),
        row("Inventory", "inventory", Type::subIndent2),
        row("Accounts Payable", "accounts_payables", Type::subIndent2),
        row("Other Non-Cash Items", "other_non_cash_items", Type::sub),
        row("Net Cash Provided by Operating Activities",
            "net_cash_provided_by_operating_activities", Type::subtotal, Format::currency,
            "operating_cash_flow"),
        header("INVESTING ACTIVITIES"),
        row("Property, Plant & Equipment (Capex)", "investments_in_property_plant_and_equipment",
            Type::sub, Format::currency, "capital_expenditure"),
        row("Acquisitions (Net)", "acquisitions_net", Type::sub),
        row("Purchases of Investments", "purchases_of_investments", Type::sub),
        row("Sales/Maturities of Investments", "sales_maturities_of_investments", Type::sub),
        row("Other Investing Activities", "other_investing_activities", Type::sub),
        row("Net Cash Provided by (Used in) Investing", "net_cash_provided_by_investing_activities",
            Type::subtotal),
        header("FINANCING ACTIVITIES"),
        row("Common Stock Repurchased", "common_stock_repurchased", Type::sub),
        row("Net Dividends Paid", "net_dividends_paid", Type::sub),
        row("Net Debt Issuance / Repayment", "net_debt_issuance", Type::sub),
        row("Other Financing Activities", "other_financing_activities", Type::sub),
        row("Net Cash Provided by (Used in) Financing", "net_cash_provided_by_financing_activities",
            Type::subtotal),
        header("CASH SUMMARY & FREE CASH FLOW"),
        row("Net Change in Cash", "net_change_in_cash", Type::primary),
        row("Cash at Beginning of Period", "cash_at_beginning_of_period", Type::sub),
        row("Cash at End of Period", "cash_at_end_of_period", Type::sub),
        row("Operating Cash Flow", "operating_cash_flow", Type::primary),
        row("Capital Expenditure (Capex)", "capital_expenditure", Type::primary),
        row("FREE CASH FLOW", "free_cash_flow", Type::total)};
    return rows;
}

// Returned by value, not kept in a static list, because the getters refer to the two lists given
// here. Rows with a key read the periods that the caller passes to statementValue; the getter rows
// use that list only for its length.
QList<StatementRowDef> condensedRows(
    const StatementPeriods &balance, const StatementPeriods &cashFlow)
{
    // Matched by position only: the same column of another statement.
    const auto from = [](const StatementPeriods &periods, const char *key) {
        return [&periods, key](int column) -> std::optional<double> {
            // The other statement may have fewer periods: with five income columns and four
            // balance periods, column 4 passes the check in statementValue but has no value here.
            if (column < 0 || column >= int(periods.size()))
                return std::nullopt;
            return json::number(*periods[column], key);
        };
    };
    const auto other = [](const char *label, Type type, auto getter) {
        StatementRowDef def {QString::fromUtf8(label), {}, type};
        def.valueAt = std::move(getter);
        return def;
    };
    return {header("INCOME STATEMENT HIGHLIGHTS"), row("Revenue", "revenue", Type::primary),
        row("Gross Profit", "gross_profit", Type::sub),
        row("Operating Income", "operating_income", Type::sub),
        row("Net Income", "net_income", Type::total),
        row("EPS (Diluted)", "eps_diluted", Type::primary, Format::eps),
        header("BALANCE SHEET HIGHLIGHTS"),
        other("Cash & Equivalents", Type::primary, from(balance, "cash_and_cash_equivalents")),
        other("Total Assets", Type::primary, from(balance, "total_assets")),
        other("Total Debt", Type::primary, from(balance, "total_debt")),
        other("Stockholders' Equity", Type::subtotal, from(balance, "total_stockholders_equity")),
        header("CASH FLOW HIGHLIGHTS"),
        other("Operating Cash Flow", Type::primary, from(cashFlow, "operating_cash_flow")),
        other("Capital Expenditure", Type::sub, from(cashFlow, "capital_expenditure")),
        other("Free Cash Flow", Type::total, from(cashFlow, "free_cash_flow"))};
}

// Tries the getter, the key and the fallback key in that order. None means nothing was reported,
// which the formatters keep apart from a reported 0.
std::optional<double> statementValue(
    const StatementRowDef &row, int column, const StatementPeriods &periods)
{
    // Applies to getter rows as well, so a condensed row cannot reach past the columns of the list
    // passed in.
    if (column < 0 || column >= int(periods.size()))
        return std::nullopt;
    // Must come before the test for an empty key, since rows with a getter have no key and would
    // otherwise end there.
    if (row.valueAt)
        return row.valueAt(column);
    if (row.key.empty())
        return std::nullopt;
    const boost::json::object &period = *periods[column];
    // Tests whether a number is present, not whether it is nonzero: a reported 0 is returned and
    // the fallback key is not tried.
    if (const auto value = json::number(period, row.key))
        return value;
    if (!row.fallbackKey.empty())
        return json::number(period, row.fallbackKey);
    return std::nullopt;
}

QString formatNumberWithCommas(const QString &text)
{
    // Matches the empty spot before each run of digits whose length is a multiple of three, so
    // replacing it inserts a comma: "1234567" becomes "1,234,567". The leading \B keeps a comma
    // away from the front of "123456" and from behind a minus sign.
    static const QRegularExpression groups(QStringLiteral("\\B(?=(\\d{3})+(?!\\d))"));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Only the part before the dot is grouped, since the pattern would also split long decimals
    // and turn "0.1234" into "0.1,234".
    QString whole = dot < 0 ? text : text.left(dot);
    whole.replace(groups, QStringLiteral(","));
    return dot < 0 ? whole : whole + text.mid(dot);
}

QString formatScaled(std::optional<double> value, ScaleValue scale)
{
    // An exact zero reads the same at each scale; without this it would be "$0" in raw and "$0.00"
    // in billions.
    if (value && *value == 0)
        return QStringLiteral("$0.0");
    const auto parts = scaledParts(value, scale);
    if (!parts)
        return QStringLiteral("—");
    return parts->second ? QStringLiteral("($") + parts->first + QLatin1Char(')')
                         : QLatin1Char('$') + parts->first;
}

QString formatShares(std::optional<double> value, ScaleValue scale)
{
    // Zero is fixed here for the same reason as in formatScaled. A value of -2,500,000 in millions
    // gives "(2.5)".
    if (value && *value == 0)
        return QStringLiteral("0.0");
    const auto parts = scaledParts(value, scale);
    if (!parts)
        return QStringLiteral("—");
    return parts->second ? QLatin1Char('(') + parts->first + QLatin1Char(')') : parts->first;
}

QString formatEps(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    // The decimals do not vary, so zero needs no case of its own and prints as "$0.00"; -1.5
    // prints as "($1.50)".
    const QString text = formatNumberWithCommas(QString::number(std::abs(*value), 'f', 2));
    return *value < 0 ? QStringLiteral("($") + text + QLatin1Char(')') : QLatin1Char('$') + text;
}

QString formatStatementValue(ValueFormatType format, std::optional<double> value, ScaleValue scale)
{
    switch (format) {
    case ValueFormatType::currency:
        return formatScaled(value, scale);
    case ValueFormatType::shares:
        return formatShares(value, scale);
    case ValueFormatType::eps:
        return formatEps(value);
    }
    return {};
}

QString formatStatementYoy(std::optional<double> ratio)
{
    if (!ratio || !std::isfinite(*ratio))
        return QStringLiteral("—");
    const QString text = QString::number(*ratio * 100, 'f', 1);
    // The minus sign comes from the number itself, so just the plus has to be added; zero gets
    // neither.
    return *ratio > 0 ? QLatin1Char('+') + text + QLatin1Char('%') : text + QLatin1Char('%');
}

// Searches by year and period name instead of stepping back a fixed four columns, so gaps do not
// mislead it. With Q3, Q2 and Q1 of 2024 followed by Q4 and Q3 of 2023 the answer is 4; without
// the Q1 record it is 3.
std::optional<int> statementPriorYearIndex(const StatementPeriods &periods)
{
    if (periods.size() < 2)
        return std::nullopt;
    const std::optional<int> latest = yearOf(*periods.front());
    if (!latest)
        return std::nullopt;
    const QString label = periodText(*periods.front());
    for (int i = 1; i < int(periods.size()); ++i) {
        // A period without a year is an empty optional, which never equals a number, so it is
        // skipped. The name must match too, or Q3 could be compared with Q4.
        if (yearOf(*periods[i]) == *latest - 1 && periodText(*periods[i]) == label)
            return i;
    }
    return std::nullopt;
}

std::optional<double> statementYoyRatio(
    const StatementRowDef &row, const StatementPeriods &periods, std::optional<int> priorColumn)
{
    if (row.type == StatementRowType::sectionHeader || !priorColumn)
        return std::nullopt;
    const std::optional<double> latest = statementValue(row, 0, periods);
    const std::optional<double> prior = statementValue(row, *priorColumn, periods);
    if (!latest || !prior || *prior == 0)
        return std::nullopt;
    // Dividing by the magnitude keeps the sign tied to the direction of change when the prior
    // value is negative: from -50 to 25 gives 75 / 50 = 1.5, a rise, where dividing by -50 would
    // show a fall.
    return (*latest - *prior) / std::abs(*prior);
}

QString statementPeriodLabel(const boost::json::object &period)
{
    QString year = valueText(period, "fiscal_year");
    if (year.isEmpty()) {
        static const QRegularExpression found(QStringLiteral("\\b(19\\d\\d|20\\d\\d)\\b"));
        // Without a match the capture is empty, and the label then carries no year.
        year = found.match(valueText(period, "date")).captured(0);
    }
    const QString text = valueText(period, "period");
    // A missing period is labelled as a full year, in line with periodText, so the column header
    // agrees with how prior years are matched.
    if (text.isEmpty() || text == QLatin1String("FY"))
        return QStringLiteral("FY") + year;
    return year + QLatin1Char(' ') + text;
}

} // namespace orvex
