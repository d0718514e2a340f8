#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"

#include <boost/json.hpp>

namespace orvex {

// The answer of cancel and recover: the run's status after the action. An answer wrapped as
// {"body": {...}} without its own "run_id" is read from the inner object.
struct ORVEX_APP_EXPORT OrvexResearchLifecycleResult {
    OrvexResearchRunStatus status = OrvexResearchRunStatus::unknown;

    static OrvexResearchLifecycleResult fromJson(const boost::json::object &object);
};

// The body of recover: the run generation the user saw (the client refuses 0 or less).
struct ORVEX_APP_EXPORT OrvexResearchRecoverRequest {
    qint64 expectedGeneration = 0;

    boost::json::object toJson() const;
};

} // namespace orvex
