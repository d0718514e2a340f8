#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/report/orvex_research_artifact_lookup.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the Provenance layer and the source traces say, worked out without a window.
namespace orvex {

struct OrvexResearchProvenanceFact {
    QString label;
    QString value;
    bool monospace = false;

    bool operator==(const OrvexResearchProvenanceFact &) const = default;
};

struct OrvexResearchModelPlanRow {
    QString role;
    QString requested;
    QString resolved;
    qsizetype fallbacks = 0;

    bool operator==(const OrvexResearchModelPlanRow &) const = default;
};

// `text` unless it is blank, else `fallback`.
ORVEX_APP_EXPORT QString orvexResearchOr(
    const QString &text, const QString &fallback = QStringLiteral("Not recorded"));

ORVEX_APP_EXPORT QString orvexResearchInputModeExplanation(const OrvexResearchRunView &run);

// One row per role whose entry is a map, by role.
ORVEX_APP_EXPORT QList<OrvexResearchModelPlanRow> orvexResearchModelPlanRows(
    const json::Object &plan);
// The requested target, an arrow and the resolved one when they differ.
ORVEX_APP_EXPORT QString orvexResearchModelPlanText(const OrvexResearchModelPlanRow &row);

// The facts of "How the evidence was captured", "Frozen configuration" and "Recorded versions";
// `provenance` is the final report's "provenance" map (empty without one).
ORVEX_APP_EXPORT QList<OrvexResearchProvenanceFact> orvexResearchCaptureFacts(
    const OrvexResearchRunView &run);
ORVEX_APP_EXPORT QList<OrvexResearchProvenanceFact> orvexResearchConfigurationFacts(
    const OrvexResearchRunView &run);
ORVEX_APP_EXPORT QList<OrvexResearchProvenanceFact> orvexResearchVersionFacts(
    const OrvexResearchRunView &run, const json::Object &provenance);
// The run's artifacts (and those that name no run), oldest first.
ORVEX_APP_EXPORT QList<OrvexResearchProvenanceFact> orvexResearchLoadedReportFacts(
    const QString &runId, const OrvexResearchArtifactMap &artifacts);
// "Attempts 2 of ?".
ORVEX_APP_EXPORT QString orvexResearchAttemptsText(const OrvexResearchStageView &stage);

// One source trace as it reads.
struct OrvexResearchTraceSource {
    QString details; // four lines
    QString evidenceId; // empty unless it can be opened
};
struct OrvexResearchTraceTexts {
    QString header;
    QString figure; // empty when the trace has neither figure nor provenance
    QString support;
    QList<OrvexResearchTraceSource> sources;
    QStringList lineage;
};
ORVEX_APP_EXPORT OrvexResearchTraceTexts orvexResearchTraceTexts(const json::Object &trace);

} // namespace orvex
