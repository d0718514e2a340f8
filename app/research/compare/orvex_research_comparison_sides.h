#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_comparison.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What each side of a comparison shows, before any widget: the report it published, why it has
// none, and the lines of its configuration and cost.
namespace orvex {

// The payload of the run's own published report: a final dossier of schema 1 of this run (or
// naming no run), with something in it, from a succeeded run. Anything else is absent.
ORVEX_APP_EXPORT std::optional<json::Object> orvexResearchPublishedSide(
    const OrvexResearchComparedRun &side);

// "No published report was returned", "This run ended without a published report" or "This run
// has not finished", by the run's status.
ORVEX_APP_EXPORT QString orvexResearchNoPublishedReason(OrvexResearchRunStatus status);

// Label and value of each configuration line, top to bottom.
ORVEX_APP_EXPORT QList<std::pair<QString, QString>> orvexResearchComparisonConfigLines(
    const OrvexResearchRunView &run);

// The two sides with the one whose id is `leftRunId` first.
ORVEX_APP_EXPORT QList<OrvexResearchComparedRun> orvexResearchOrderedSides(
    const OrvexResearchComparison &comparison, const std::optional<QString> &leftRunId);

} // namespace orvex
