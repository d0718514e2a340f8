#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/orvex_research_actions.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/orvex_research_observation_state.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/report/orvex_research_artifact_lookup.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/research/report/orvex_research_layers.h"
#include "base/clock.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class OrvexResearchEvidenceLayer;
struct OrvexResearchLayerInputs;
class OrvexResearchEvidenceSheet;
class OrvexResearchInspectView;
class UiPreferences;
struct OrvexResearchGenerationAvailability;

// What the dossier shows of one run, as the run controller holds it now.
struct OrvexResearchDossierRunData {
    OrvexResearchRunView run;
    QList<OrvexResearchStageView> stages;
    OrvexResearchArtifactMap artifacts;
    QSet<QString> failedArtifactIds;
    OrvexResearchConnectionMode connection = OrvexResearchConnectionMode::idle;
    std::optional<std::chrono::milliseconds> elapsed;
    std::optional<QString> notice;
};

// The controllers and callbacks the page lends the dossier for its life.
struct OrvexResearchDossierServices {
    QPointer<OrvexResearchLifecycleController> lifecycle;
    QPointer<OrvexResearchEvidenceLoader> evidence;
    QPointer<OrvexResearchInspectController> inspect;
    QPointer<OrvexResearchAssessmentController> assessment;
    UiPreferences *preferences = nullptr;
    // What report prose renders with: its clock, guarded web links and stock links.
    Clock *clock = &Clock::system();
    ResearchMarkdownServices markdown;
    OrvexResearchStockLinkHandler onOpenStock;
    std::function<OrvexResearchGenerationAvailability()> availability;
    OrvexResearchRunActions::StartAgain onStartAgain;
    // The caller owns the selected layer and hands it back through `setRun`.
    std::function<void(OrvexResearchLayerSlug slug)> onLayerChanged;
    std::function<void()> onRefresh;
};

// The reader of one research run: where it stands, its actions, the layer rail and the selected
// layer. Every `setRun` builds it anew from what it is handed; it keeps the evidence layer, the
// inspect view and the action bar across builds of the same run so their state survives.
class ORVEX_APP_EXPORT OrvexResearchDossierView : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchDossierView(
        OrvexResearchDossierServices services, QWidget *parent = nullptr);

    void setRun(OrvexResearchDossierRunData data, OrvexResearchLayerSlug selected);
    // Opens a cited item: the text before the first "#" is its id, the rest its pointer.
    OrvexResearchEvidenceSheet *openEvidence(const QString &reference);

    bool isNarrow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void bindRunControllers(const QString &runId, bool runChanged);
    QWidget *buildLayers(const OrvexResearchLayerInputs &inputs);
    QWidget *buildLayerContent(const OrvexResearchLayerInputs &inputs);
    QWidget *layerBody(const OrvexResearchLayerInputs &inputs);
    QWidget *evidenceLayer();
    QWidget *inspectLayer();
    QWidget *runActions();
    void selectLayer(OrvexResearchLayerSlug slug);
    // Takes the kept widgets out of the body about to go.
    void keepAside();

    OrvexResearchDossierServices _services;
    std::optional<OrvexResearchDossierRunData> _data;
    OrvexResearchLayerSlug _selected = OrvexResearchLayerSlug::overview;
    std::optional<bool> _builtNarrow;
    QScrollArea *_scroll;
    QVBoxLayout *_column;
    QWidget *_body = nullptr;
    QPointer<OrvexResearchEvidenceLayer> _evidenceLayer;
    QPointer<OrvexResearchInspectView> _inspectView;
    QPointer<OrvexResearchRunActions> _actions;
    // The selected layer's content and what it was built from.
    QPointer<QWidget> _layerPane;
    QString _layerSignature;
    // The run and status the action bar was made for.
    std::optional<std::pair<QString, OrvexResearchRunStatus>> _actionsFor;
};

} // namespace orvex
