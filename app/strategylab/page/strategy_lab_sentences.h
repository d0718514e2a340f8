#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_plan.h"
#include "app/strategylab/strategy_lab_run.h"

#include <QString>

#include <exception>

namespace orvex {

// The sentences the lab's screens show for their failures and outcomes.
ORVEX_APP_EXPORT QString strategyLabCompileFailureMessage(std::exception_ptr error);
ORVEX_APP_EXPORT QString strategyLabRunClosestFailureMessage(std::exception_ptr error);
// A run-closest failure that pressing the button again cannot mend (404, 409 or 422).
ORVEX_APP_EXPORT bool strategyLabRunClosestFinal(std::exception_ptr error);
ORVEX_APP_EXPORT QString strategyLabPlanStartFailureMessage(std::exception_ptr error);
ORVEX_APP_EXPORT QString strategyLabCancelNotice(const StrategyLabRun &run);
// Why the confirmation panel offers no confirm: the run vanished, moved on, or cannot run.
ORVEX_APP_EXPORT QString strategyLabConfirmationSentence(const StrategyLabRun &run, bool gone);
// A failed download: 404 and 409 in words of their own, other server failures as sent, a local
// failure (a write error) after "The trades could not be saved.".
ORVEX_APP_EXPORT QString strategyLabDownloadFailureMessage(std::exception_ptr error);

// The caution over a run whose metrics the registry now computes differently.
ORVEX_APP_EXPORT QString strategyLabRerunNotice(const QStringList &metrics);

// The plan status the panel shows: a "succeeded" state without a plan shows as "failed".
ORVEX_APP_EXPORT QString strategyLabPlanShownStatus(const StrategyLabPlanState &state);
// The server's reason as sent, or the default when it is blank.
ORVEX_APP_EXPORT QString strategyLabPlanFailureReason(const StrategyLabPlanState &state);

} // namespace orvex
