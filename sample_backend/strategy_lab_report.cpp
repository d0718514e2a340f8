/*
 * Produces the payloads a run shows after compiling: its report, its trades as CSV and the state
 * of its trading plan. The report's equity curves are calculated from fixed constants and most
 * other figures are literals, so a run contributes only its id, prompt, echo and compile notes.
 * The plan state is worked out anew on each call from the request time and the failure setting.
 * The run is only read here; the routes decide when a report or trades may be served and record
 * plan requests.
 */
#include "sample_backend/strategy_lab_runs.h"

#include "sample_backend/sample_news.h"

#include <cmath>

namespace orvex::sample {

namespace {

// The report's period rows repeat these three dates as text, so a change here must be made there
// too.
const QDate kFirstDay(2015, 1, 2);
const QDate kLastDay(2024, 12, 31);
const QDate kHoldoutStart(2023, 1, 3);

// A smooth, deterministic daily path: `drift` a year with a slow wave on top.
boost::json::array dailyEquity(double drift, double wave)
{
    boost::json::array points;
    for (QDate day = kFirstDay; day <= kLastDay; day = day.addDays(1)) {
        // Qt numbers Monday as 1 and Sunday as 7, so this drops weekends. Public holidays still
        // get a point.
        if (day.dayOfWeek() > 5)
            continue;
        // Time is counted in calendar days, not in points, so growth carries on across the skipped
        // weekends.
        const double years = kFirstDay.daysTo(day) / 365.25;
        // On the first day the exponent and the sine are both 0, so each series starts at exactly
        // 100000. A wave of 0.06 keeps the value within 6% of the trend line, and one full swing
        // takes about three years (2π / 2.1).
        const double value
            = 100000.0 * std::exp(drift * years) * (1.0 + wave * std::sin(years * 2.1));
        points.push_back({{"date", jsonString(day.toString(Qt::ISODate))},
            {"value", std::round(value * 100.0) / 100.0}});
    }
    return points;
}

// The figures arrive as formatted text and are passed on unchanged; nothing is derived from the
// curve.
boost::json::object periodRow(const char *key, const char *label, const char *start,
    const char *end, const char *cagr, const char *sharpe, const char *drawdown, const char *last)
{
    return {{"key", key}, {"label", label}, {"start", start}, {"end", end}, {"cagr", cagr},
        {"sharpe", sharpe}, {"max_drawdown", drawdown}, {"final_value", last}};
}

} // namespace

// The status is not checked here, so the caller must make sure the run has succeeded and work out
// its finish time.
boost::json::object sampleStrategyReport(const SampleStrategyRun &run, const QDateTime &finishedAt)
{
    const boost::json::array names {"Strategy", "Market index", "Equal weight"};
    // Drifts and waves are paired with the names by index. The loop runs over the names, so adding
    // a name without a matching entry in both arrays would read past their end.
    const double drifts[] = {0.112, 0.094, 0.081};
    const double waves[] = {0.06, 0.05, 0.04};
    boost::json::array series;
    for (std::size_t at = 0; at < names.size(); ++at)
        series.push_back({{"name", names[at]}, {"points", dailyEquity(drifts[at], waves[at])}});
    // The literals fit together: $100,000 growing 12.1% a year for eight years is about $250,000,
    // another two years at 10.6% bring about $306,000, and that is 11.8% a year over all ten. The
    // 120 rebalances are twelve a year for the same ten years. Change them as a set. The compile
    // notes are copied from the run's spec, or null if it has none.
    return {{"run_id", jsonString(run.id)},
        {"identity",
            {{"title", "Quality leaders"}, {"prompt", jsonString(run.prompt)},
                {"deterministic_echo", jsonString(run.echo)}, {"fingerprint", "fp-quality"},
                {"registry_label", "Trial 1 of 1"}, {"cadence", "Monthly"}, {"holdings", 20},
                {"trial_copy", "This is the first trial of this idea."},
                {"finished_at", isoUtc(finishedAt)}}},
        {"headline_metrics",
            boost::json::array {{{"key", "cagr"}, {"label", "CAGR"}, {"value", "11.8%"}},
                {{"key", "sharpe"}, {"label", "Sharpe"}, {"value", 0.92}},
                {{"key", "max_drawdown"}, {"label", "Max drawdown"}, {"value", "-24.1%"}}}},
        {"period_rows",
            boost::json::array {periodRow("in_sample", "In-sample", "2015-01-02", "2022-12-30",
                                    "12.1%", "0.95", "-24.1%", "$250,310"),
                periodRow("holdout", "Holdout", "2023-01-03", "2024-12-31", "10.6%", "0.84",
                    "-9.7%", "$306,020")}},
        {"benchmark_rows",
            boost::json::array {{{"name", "Market index"}, {"cagr", "9.9%"}},
                {{"name", "Equal weight"}, {"cagr", "8.4%"}}}},
        {"activity",
            {{"annualized_turnover", "84%"}, {"average_positions", 20}, {"trade_count", 1312},
                {"rebalance_count", 120}}},
        {"compile_disclosures", run.spec.contains("compile") ? run.spec.at("compile") : nullptr},
        {"caveats",
            boost::json::array {{{"key", "survivorship"}, {"title", "Survivorship bias"},
                {"body", "The universe is today's list of companies."}}}},
        {"equity_curve",
            {{"version", 1}, {"holdoutStart", jsonString(kHoldoutStart.toString(Qt::ISODate))},
                {"series", std::move(series)}}}};
}

QByteArray sampleStrategyTrades()
{
    QByteArray csv = "date,symbol,side,shares,price\n";
    const char *symbols[] = {"ACME", "GLOBEX", "INITECH", "UMBRELLA"};
    for (int month = 0; month < 12; ++month) {
        const QDate day = QDate(2024, month + 1, 1);
        // The first arg call fills three markers at once and the next two fill the numbers. Month
        // 0 gives "2024-01-01,ACME,buy,10,100.00" and month 11 gives
        // "2024-12-01,UMBRELLA,sell,21,127.50". With four symbols and alternating sides, each
        // symbol stays on one side all year.
        csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                   .arg(day.toString(Qt::ISODate), QLatin1String(symbols[month % 4]),
                       month % 2 ? QStringLiteral("sell") : QStringLiteral("buy"))
                   .arg(10 + month)
                   .arg(100.0 + month * 2.5, 0, 'f', 2)
                   .toUtf8();
    }
    return csv;
}

boost::json::object sampleStrategyPlanState(const SampleStrategyRun &run, const QDateTime &now)
{
    if (!run.planRequestedAt)
        return {{"status", "not_requested"}, {"retryable", false}};
    // This check comes before the failure check, so a plan bound to fail still shows as generating
    // until its time is up. Exactly at kPlanSeconds the outcome appears.
    if (run.planRequestedAt->secsTo(now) < SampleStrategyLab::kPlanSeconds)
        return {{"status", "generating"}, {"retryable", false}};
    // The optional carries two facts: having a value means the plan fails, and the value says
    // whether a retry is allowed. A stored false is therefore still a failure.
    if (run.planFailureRetryable)
        return {{"status", "failed"}, {"retryable", *run.planFailureRetryable},
            {"error_message",
                *run.planFailureRetryable
                    ? "The plan writer timed out before it finished. Try again."
                    : "This backtest's holdings cannot be turned into a bounded plan."}};
    return {{"status", "succeeded"}, {"retryable", false},
        {"plan",
            {{"title", "Monthly rebalance plan"},
                {"summary", "Rebalance on the first trading day of each month."},
                {"preflight_checks", boost::json::array {"Confirm cash covers the orders."}},
                {"rebalance_steps", boost::json::array {"Rank the universe.", "Pick the top 20."}},
                {"order_construction", boost::json::array {"Equal-weight the new holdings."}},
                {"monitoring_steps", boost::json::array {"Check fills at the close."}},
                {"reconciliation_steps", boost::json::array {"Compare holdings with the plan."}},
                {"flatten_steps", boost::json::array {"Sell every holding at the close."}},
                {"risk_disclosures",
                    boost::json::array {"Past results do not predict returns."}}}}};
}

} // namespace orvex::sample
