/*
 * Builds the display form of a back-test report from JSON, with two levels of strictness. Report
 * texts and row lists are read leniently: rows that are not objects are dropped and only a missing
 * run id rejects the report. The equity curve is all or nothing, because one bad series or point
 * yields the invalid curve. The report reader calls the curve reader last and stores whatever it
 * returns, so a rejected curve leaves the texts intact.
 */
#include "app/strategylab/strategy_lab_report.h"

#include "app/strategylab/strategy_lab_fields.h"

#include <QSet>

#include <algorithm>

namespace orvex {

using namespace strategylab;

namespace {

// Goes through displayText, so the form of a missing or non-text value is decided there, in one
// place for the whole report.
QString textOf(const boost::json::object &object, std::string_view key)
{
    return displayText(field(object, key));
}

// Build receives the JSON object of one row and returns the Row for it. A missing or non-list
// value gives no rows, and elements that are not objects are skipped before build sees them.
template<typename Row, typename Build>
QList<Row> rowsOf(const boost::json::object &object, std::string_view key, Build build)
{
    QList<Row> rows;
    const boost::json::value *list = field(object, key);
    if (!list || !list->is_array())
        return rows;
    for (const boost::json::value &element : list->get_array()) {
        if (element.is_object())
            rows.append(build(element.get_object()));
    }
    return rows;
}

// Gives nothing at the first fault, which makes the caller drop the whole curve. namesSoFar holds
// the names of the series already accepted, so a repeated name counts as a fault. An empty points
// list is accepted and gives a series without points.
std::optional<StrategyLabEquitySeries> equitySeries(
    const boost::json::value &value, const QSet<QString> &namesSoFar)
{
    if (!value.is_object())
        return std::nullopt;
    const boost::json::object &object = value.get_object();
    const boost::json::value *points = field(object, "points");
    // Trimming comes before the empty and duplicate checks, so " Strategy " and "Strategy" count
    // as the same name.
    const QString name = stringValue(field(object, "name")).value_or(QString()).trimmed();
    if (!points || !points->is_array() || name.isEmpty() || namesSoFar.contains(name))
        return std::nullopt;
    StrategyLabEquitySeries series {name, {}};
    for (const boost::json::value &point : points->get_array()) {
        if (!point.is_object())
            return std::nullopt;
        const std::optional<QDate> date = calendarDate(field(point.get_object(), "date"));
        const std::optional<double> amount = finiteNumber(field(point.get_object(), "value"));
        // A single unreadable point rejects the series instead of being skipped, so a gap is never
        // hidden from the reader of the curve.
        if (!date || !amount)
            return std::nullopt;
        series.points.append({*date, *amount});
    }
    // Points may arrive in any order. The stable sort compares dates only, so points that share a
    // date keep the order in which they arrived.
    std::ranges::stable_sort(series.points, {}, &QPair<QDate, double>::first);
    return series;
}

} // namespace

// The early returns hand back a default curve, whose valid flag is false and whose series list is
// empty, so no half-read curve gets out.
StrategyLabEquityCurve StrategyLabEquityCurve::fromJson(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return {};
    const boost::json::object &object = value->get_object();
    const boost::json::value *version = field(object, "version");
    const boost::json::value *list = field(object, "series");
    // The kind check must come before to_number, which fails on a value that is not a number. The
    // comparison is made as double, so 1 and 1.0 both pass while 2 gives the invalid curve.
    if (!version || !version->is_number() || version->to_number<double>() != 1 || !list
        || !list->is_array())
        return {};
    StrategyLabEquityCurve curve;
    // An absent or null holdout means there is none and the curve can still be valid; a value that
    // is present but is not a date rejects the curve.
    if (const boost::json::value *holdout = field(object, "holdoutStart");
        holdout && !holdout->is_null()) {
        curve.holdoutStart = calendarDate(holdout);
        if (!curve.holdoutStart)
            return {};
    }
    QSet<QString> names;
    for (const boost::json::value &element : list->get_array()) {
        std::optional<StrategyLabEquitySeries> series = equitySeries(element, names);
        if (!series)
            return {};
        names.insert(series->name);
        curve.series.append(std::move(*series));
    }
    // The first series has to be the strategy itself, with exact case, so code that uses a valid
    // curve can rely on at least one series and on its position.
    if (curve.series.isEmpty() || curve.series.first().name != u"Strategy")
        return {};
    curve.valid = true;
    return curve;
}

std::optional<StrategyLabReport> StrategyLabReport::tryParse(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const boost::json::object &object = value->get_object();
    const std::optional<QString> runId = stringValue(field(object, "run_id"));
    if (!runId)
        return std::nullopt;
    const boost::json::object identity = objectValue(field(object, "identity"));
    const boost::json::object activity = objectValue(field(object, "activity"));
    const boost::json::object disclosures = objectValue(field(object, "compile_disclosures"));
    StrategyLabReport report;
    report.runId = *runId;
    report.title = textOf(identity, "title");
    report.prompt = textOf(identity, "prompt");
    report.deterministicEcho = textOf(identity, "deterministic_echo");
    // The labels are fixed and the four pairs are added whatever the payload holds, so their count
    // and order do not depend on the input.
    report.identityPairs = {{QStringLiteral("Fingerprint"), textOf(identity, "fingerprint")},
        {QStringLiteral("Registry"), textOf(identity, "registry_label")},
        {QStringLiteral("Cadence"), textOf(identity, "cadence")},
        {QStringLiteral("Holdings"), textOf(identity, "holdings")}};
    report.trialCopy = textOf(identity, "trial_copy");
    report.metrics = rowsOf<StrategyLabMetric>(object, "headline_metrics", [](const auto &row) {
        return StrategyLabMetric {textOf(row, "key"), textOf(row, "label"), textOf(row, "value")};
    });
    report.periodRows = rowsOf<StrategyLabPeriodRow>(object, "period_rows", [](const auto &row) {
        return StrategyLabPeriodRow {textOf(row, "key"), textOf(row, "label"), textOf(row, "start"),
            textOf(row, "end"), textOf(row, "cagr"), textOf(row, "sharpe"),
            textOf(row, "max_drawdown"), textOf(row, "final_value")};
    });
    // The benchmark name becomes part of the label: a row named "Index" gets the label "Index
    // CAGR", with its cagr text as the value.
    report.benchmarkPairs = rowsOf<StrategyLabPair>(object, "benchmark_rows", [](const auto &row) {
        return StrategyLabPair {textOf(row, "name") + QStringLiteral(" CAGR"), textOf(row, "cagr")};
    });
    report.activityPairs
        = {{QStringLiteral("Annualized turnover"), textOf(activity, "annualized_turnover")},
            {QStringLiteral("Average positions"), textOf(activity, "average_positions")},
            {QStringLiteral("Trades"), textOf(activity, "trade_count")},
            {QStringLiteral("Rebalances"), textOf(activity, "rebalance_count")}};
    report.substitutions = cleanStrings(field(disclosures, "substitutions"));
    report.assumptions = cleanStrings(field(disclosures, "assumptions"));
    report.rejectedClauses = cleanStrings(field(disclosures, "rejected_clauses"));
    report.caveats = rowsOf<StrategyLabCaveat>(object, "caveats", [](const auto &row) {
        return StrategyLabCaveat {textOf(row, "key"), textOf(row, "title"), textOf(row, "body")};
    });
    report.equityCurve = StrategyLabEquityCurve::fromJson(field(object, "equity_curve"));
    return report;
}

} // namespace orvex
