#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_comparison.h"
#include "app/research/report/orvex_research_dossier_blocks.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The pieces of the comparison: one cell per run and section, and the compatibility box.
namespace orvex {

// Receives a run id and an evidence reference found in that run's report.
using OrvexResearchComparedEvidenceHandler
    = std::function<void(const QString &runId, const QString &reference)>;

struct OrvexResearchComparisonServices {
    Clock &clock;
    ResearchMarkdownServices markdown;
    OrvexResearchComparedEvidenceHandler onOpenEvidence;
    std::function<void(const QString &runId)> onOpenRun;
};

// The sections shown for each run, top to bottom.
ORVEX_APP_EXPORT const QStringList &orvexResearchComparisonSections();

// The cell of one run (`letter` 'a' or 'b') under the section `title`.
ORVEX_APP_EXPORT QWidget *orvexResearchComparisonCell(const OrvexResearchComparedRun &side,
    char letter, const QString &title, const OrvexResearchComparisonServices &services);

// The server's verdict on the two runs and every difference it found.
ORVEX_APP_EXPORT QWidget *orvexResearchCompatibilityBox(
    const OrvexResearchComparisonCompatibility &compatibility);

} // namespace orvex
