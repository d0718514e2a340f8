#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The rows of the full financial statements, how a row finds its value in a reported period, and
// the number formats of the statements table. Pure data and functions.
namespace orvex {

enum class StatementTab { income, balance, cashflow, condensed };
enum class PeriodType { annual, quarterly };
enum class ScaleValue { raw, thousands, millions, billions };
enum class StatementRowType { sectionHeader, primary, sub, subIndent2, subtotal, total };
enum class ValueFormatType { currency, shares, eps };

inline constexpr StatementTab kStatementTabs[] = {
    StatementTab::income, StatementTab::balance, StatementTab::cashflow, StatementTab::condensed};
inline constexpr ScaleValue kScaleValues[]
    = {ScaleValue::raw, ScaleValue::thousands, ScaleValue::millions, ScaleValue::billions};

ORVEX_APP_EXPORT QString statementTabCaption(StatementTab tab);
ORVEX_APP_EXPORT QString periodTypeCaption(PeriodType type);
// "annual" or "quarterly", as the statements call asks for it.
ORVEX_APP_EXPORT QString periodTypeRequest(PeriodType type);
ORVEX_APP_EXPORT QString scaleCaption(ScaleValue scale);

// The period records of one statement, latest first, as the server sent them.
using StatementPeriods = std::vector<const boost::json::object *>;

struct StatementRowDef {
    QString label;
    std::string key; // empty for section headers
    StatementRowType type = StatementRowType::sub;
    ValueFormatType format = ValueFormatType::currency;
    std::string fallbackKey; // tried when `key` gives no number
    // Only condensed rows read another statement than their columns' own.
    std::function<std::optional<double>(int column)> valueAt;
};

ORVEX_APP_EXPORT const QList<StatementRowDef> &incomeRows();
ORVEX_APP_EXPORT const QList<StatementRowDef> &balanceRows();
ORVEX_APP_EXPORT const QList<StatementRowDef> &cashFlowRows();
// The condensed view over the income periods; its balance-sheet and cash-flow rows read the
// period at the same position of those lists, which must outlive the rows.
ORVEX_APP_EXPORT QList<StatementRowDef> condensedRows(
    const StatementPeriods &balance, const StatementPeriods &cashFlow);

// The value of `row` in column `column` of `periods`; none for section headers and gaps.
ORVEX_APP_EXPORT std::optional<double> statementValue(
    const StatementRowDef &row, int column, const StatementPeriods &periods);

// Inserts "," between groups of three digits before the first ".".
ORVEX_APP_EXPORT QString formatNumberWithCommas(const QString &text);
// Money at a scale: "$1,234.5", negatives in parentheses "($1.2)", "—" for none.
ORVEX_APP_EXPORT QString formatScaled(std::optional<double> value, ScaleValue scale);
// Share counts at a scale, without "$".
ORVEX_APP_EXPORT QString formatShares(std::optional<double> value, ScaleValue scale);
// Per-share amounts with two decimals; the scale does not apply.
ORVEX_APP_EXPORT QString formatEps(std::optional<double> value);
// The cell text of a value in a row of `format`.
ORVEX_APP_EXPORT QString formatStatementValue(
    ValueFormatType format, std::optional<double> value, ScaleValue scale);

// "+12.3%", "-5.0%", "0.0%"; "—" when there is no finite ratio.
ORVEX_APP_EXPORT QString formatStatementYoy(std::optional<double> ratio);
// The column holding the same period a year before the latest, or none.
ORVEX_APP_EXPORT std::optional<int> statementPriorYearIndex(const StatementPeriods &periods);
// (latest − prior) ÷ |prior| of a row, or none when a value is missing or the prior is 0.
ORVEX_APP_EXPORT std::optional<double> statementYoyRatio(
    const StatementRowDef &row, const StatementPeriods &periods, std::optional<int> priorColumn);
// "FY2024" or "2024 Q3".
ORVEX_APP_EXPORT QString statementPeriodLabel(const boost::json::object &period);

} // namespace orvex
