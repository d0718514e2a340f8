#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_stages.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The layers a report is read in, and how far each has got.
namespace orvex {

enum class OrvexResearchLayerSlug {
    overview,
    analysts,
    debate,
    proposal,
    risks,
    evidence,
    provenance,
    inspect
};

constexpr std::array<OrvexResearchLayerSlug, 8> kOrvexResearchLayerSlugs {
    OrvexResearchLayerSlug::overview, OrvexResearchLayerSlug::analysts,
    OrvexResearchLayerSlug::debate, OrvexResearchLayerSlug::proposal, OrvexResearchLayerSlug::risks,
    OrvexResearchLayerSlug::evidence, OrvexResearchLayerSlug::provenance,
    OrvexResearchLayerSlug::inspect};

// The slug's deep-link text ("overview", "risks"...).
ORVEX_APP_EXPORT QString orvexResearchLayerSlugText(OrvexResearchLayerSlug slug);
// The slug's label ("Summary", "Risk review"...).
ORVEX_APP_EXPORT QString orvexResearchLayerLabel(OrvexResearchLayerSlug slug);
// The slug of a deep-link segment: "summary" or a slug text, case-sensitive.
ORVEX_APP_EXPORT std::optional<OrvexResearchLayerSlug> tryParseOrvexResearchLayerSlug(
    QStringView text);

enum class OrvexResearchLayerState {
    completed,
    running,
    queued,
    waiting,
    failed,
    cancelled,
    skipped,
    unknown
};

ORVEX_APP_EXPORT QString orvexResearchLayerStateLabel(OrvexResearchLayerState state);
// One character that stands for the state in the layer rail.
ORVEX_APP_EXPORT QString orvexResearchLayerStateGlyph(OrvexResearchLayerState state);

struct OrvexResearchLayerSummary {
    OrvexResearchLayerSlug slug = OrvexResearchLayerSlug::overview;
    QString label;
    OrvexResearchLayerState state = OrvexResearchLayerState::unknown;
    QString detail;

    bool operator==(const OrvexResearchLayerSummary &) const = default;
};

// The layer a stage belongs to; final, publication and unknown stages belong to the overview.
ORVEX_APP_EXPORT OrvexResearchLayerSlug orvexResearchLayerOfNode(
    QStringView rawNodeKey, OrvexResearchNodeKey nodeKey);

// One summary per layer, in slug order; `runEnded` tells whether the run reached a terminal
// status, so that work still waiting reads as work that did not run.
ORVEX_APP_EXPORT QList<OrvexResearchLayerSummary> summarizeOrvexResearchLayers(
    const QList<OrvexResearchStageView> &stages, bool runEnded);

} // namespace orvex
