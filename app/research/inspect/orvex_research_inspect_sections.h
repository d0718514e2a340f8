#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_diagnostics.h"

class QWidget;

// The section cards of the Inspect layer, each built from its part of the diagnostics.
namespace orvex {

ORVEX_APP_EXPORT QWidget *orvexResearchReadinessSection(
    const OrvexResearchDiagnosticsReadiness &readiness);
ORVEX_APP_EXPORT QWidget *orvexResearchFailuresSection(
    const QList<OrvexResearchDiagnosticsFailure> &failures);
ORVEX_APP_EXPORT QWidget *orvexResearchStagesSection(
    const QList<OrvexResearchDiagnosticsStage> &stages);
ORVEX_APP_EXPORT QWidget *orvexResearchSpendSection(const OrvexResearchDiagnosticsSpend &spend);
ORVEX_APP_EXPORT QWidget *orvexResearchSizingSection(const OrvexResearchDiagnosticsSizing &sizing);
ORVEX_APP_EXPORT QWidget *orvexResearchAttemptsSection(
    const OrvexResearchDiagnosticsAttemptSection &attempts);

} // namespace orvex
