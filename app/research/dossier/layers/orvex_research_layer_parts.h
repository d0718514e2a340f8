#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/report/orvex_research_artifact_lookup.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/ui/palette.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// What every report layer is built from, and the small pieces the layers share.
namespace orvex {

// One build's view of the run: the views read it and keep nothing of it.
struct OrvexResearchLayerInputs {
    const OrvexResearchRunView &run;
    const QList<OrvexResearchStageView> &stages;
    const OrvexResearchArtifactMap &artifacts;
    // The lookup of the published final report; nullptr while the run has none.
    const OrvexResearchArtifactLookupResult *publishedLookup = nullptr;
    // The published final report once loaded.
    const OrvexResearchArtifact *published = nullptr;
    // A final report committed but not (readably) published.
    const OrvexResearchArtifact *candidate = nullptr;
    bool narrow = false;
    OrvexResearchProseContext prose;
};

// The artifact of `nodeKey` when it may be read, else the notice the layer shows in its place.
struct OrvexResearchLayerArtifact {
    const OrvexResearchArtifact *artifact = nullptr;
    QWidget *notice = nullptr;
};
ORVEX_APP_EXPORT OrvexResearchLayerArtifact orvexResearchLayerArtifact(
    const OrvexResearchLayerInputs &inputs, OrvexResearchArtifactKind kind, const QString &nodeKey,
    const OrvexResearchStageView *stage);

// A wrapping, selectable text in a monospaced face.
ORVEX_APP_EXPORT QLabel *orvexResearchMonoText(
    const QString &text, int pixelSize, ColorGetter color);

// Panes side by side with equal widths, or stacked when narrow.
ORVEX_APP_EXPORT QWidget *orvexResearchPaneRow(const QList<QWidget *> &panes, bool narrow);

// A bordered box titled in bold, after a dot in `accent` when one is given.
ORVEX_APP_EXPORT QWidget *orvexResearchTurnPane(
    const QString &title, QWidget *body, ColorGetter accent = nullptr, const QString &key = {});

// A muted line at body size.
ORVEX_APP_EXPORT QWidget *orvexResearchLayerNote(const QString &text);

// A bold heading inside a card, 12 above and 6 below.
ORVEX_APP_EXPORT QWidget *orvexResearchSubheading(const QString &text);

// A column without margins, `spacing` apart; `key` names it.
ORVEX_APP_EXPORT QWidget *orvexResearchLayerColumn(
    const QList<QWidget *> &children, int spacing, const QString &key = {});

} // namespace orvex
