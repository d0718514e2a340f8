#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// The backend's failure inside `error`, if it is one.
ORVEX_APP_EXPORT std::optional<ApiFailure> strategyLabApiFailure(std::exception_ptr error);
// The server's code "csrf": the session security check expired.
ORVEX_APP_EXPORT bool isStrategyLabCsrfFailure(std::exception_ptr error);
// 409 "active_run_conflict": another run is still active.
ORVEX_APP_EXPORT bool isStrategyLabActiveRunConflict(std::exception_ptr error);

// A sentence for a status, or none to fall through to the general sentence.
using StrategyLabStatusSentence = std::function<std::optional<QString>(int status)>;

// The sentence a screen shows for a failed strategy-lab action.
ORVEX_APP_EXPORT QString strategyLabFailureMessage(std::exception_ptr error,
    const QString &csrfSentence, const QString &action,
    const StrategyLabStatusSentence &byStatus = {});

// The sentence for a failed confirm or cancel; `action` is the button's verb ("Confirm").
ORVEX_APP_EXPORT QString strategyLabRunActionFailureMessage(std::exception_ptr error,
    const QString &action, const std::optional<QString> &buttonText = std::nullopt);

} // namespace orvex
