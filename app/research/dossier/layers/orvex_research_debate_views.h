#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"

#include <QWidget>

// The Analysts and Debate layers: one card per analyst, and each round's bull and bear turns
// followed by the research chair's ruling.
namespace orvex {

ORVEX_APP_EXPORT QWidget *orvexResearchAnalystView(const OrvexResearchLayerInputs &inputs);
ORVEX_APP_EXPORT QWidget *orvexResearchDebateView(const OrvexResearchLayerInputs &inputs);

// An artifact badge for "<artifact id>#<pointer>", or the text itself (80 characters at most)
// when it names no artifact.
ORVEX_APP_EXPORT QWidget *orvexResearchRebuttalTarget(const QString &runId, const QString &text);

} // namespace orvex
