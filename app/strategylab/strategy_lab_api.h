#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_plan.h"
#include "app/strategylab/strategy_lab_report.h"
#include "app/strategylab/strategy_lab_run.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;
class OrvexRawHttpResponse;

struct StrategyLabRunDetail {
    StrategyLabRun run;
    std::optional<StrategyLabReport> report;
    // The not-requested state when the detail carries none.
    StrategyLabPlanState plan;

    bool operator==(const StrategyLabRunDetail &) const = default;
};

// A run's detail answer; throws ApiFailure when it names no run.
ORVEX_APP_EXPORT StrategyLabRunDetail strategyLabRunDetail(const boost::json::object &answer);

// The strategy lab's calls on the backend client. Run ids go into paths as one encoded segment.
namespace StrategyLabApi {

ORVEX_APP_EXPORT QCoro::Task<StrategyLabPageState> getStrategyLabPage(OrvexApi &api);
// Sent once, without an idempotency key: a compile only stores a run awaiting confirmation.
ORVEX_APP_EXPORT QCoro::Task<StrategyLabCompileOutcome> compileStrategy(
    OrvexApi &api, QString prompt);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabRun> confirmStrategyLabRun(OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabRun> cancelStrategyLabRun(OrvexApi &api, QString id);
// `id` is the refused run; the answer is the new compiled run.
ORVEX_APP_EXPORT QCoro::Task<StrategyLabCompiled> runStrategyLabClosestSpec(
    OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabRunDetail> getStrategyLabRunDetail(
    OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabRun> getStrategyLabRun(OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabTradesFile> downloadStrategyLabTrades(
    OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabPlanState> getStrategyLabTradingPlan(
    OrvexApi &api, QString id);
ORVEX_APP_EXPORT QCoro::Task<StrategyLabPlanState> startStrategyLabTradingPlan(
    OrvexApi &api, QString id);

} // namespace StrategyLabApi

// The trades file of a raw download answer: the server's file name reduced to a bare name, or
// "strategy-lab-<id>-trades.csv"; the CSV as sent. Throws ApiFailure for a non-success status.
ORVEX_APP_EXPORT StrategyLabTradesFile strategyLabTradesFile(
    const OrvexRawHttpResponse &answer, const QString &runId);

} // namespace orvex
