/*
 * Builds the scrolling page of one research run from the data handed to it. setRun stores the data
 * and the selected layer, drops the widgets tied to a previous run, schedules the evidence and
 * inspect controllers to follow the new one, and rebuilds. A rebuild makes a new body each time,
 * but first lifts the evidence layer, the inspect view, the action bar and an unchanged layer pane
 * out of the old one so they can be placed again. Choosing a layer only tells the owner, whose
 * next setRun brings the change back in.
 */
#include "app/research/dossier/orvex_research_dossier_view.h"

#include "app/research/dossier/layers/orvex_research_debate_views.h"
#include "app/research/dossier/layers/orvex_research_layer_signature.h"
#include "app/research/dossier/layers/orvex_research_overview_layer.h"
#include "app/research/dossier/layers/orvex_research_provenance_layer.h"
#include "app/research/dossier/layers/orvex_research_recommendation_header.h"
#include "app/research/dossier/layers/orvex_research_risk_views.h"
#include "app/research/dossier/orvex_research_dossier_rules.h"
#include "app/research/dossier/orvex_research_layer_rail.h"
#include "app/research/dossier/orvex_research_stage_progress_card.h"
#include "app/research/evidence/orvex_research_assessment_panel.h"
#include "app/research/evidence/orvex_research_evidence_drawer.h"
#include "app/research/evidence/orvex_research_evidence_layer.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/evidence/orvex_research_source_opener.h"
#include "app/research/history/orvex_research_generation_availability.h"
#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/inspect/orvex_research_inspect_view.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/report/orvex_research_dossier_reference.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/notice.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Fills the evidence layer's place when there is no evidence loader.
QWidget *notYetSection()
{
    auto *text = new StyledText(
        QStringLiteral("This layer is not in this version yet."), {13, 400}, &muted);
    text->setObjectName(QStringLiteral("orvex-research-layer-not-yet"));
    text->setMaxLines(2);
    return text;
}

// Fills the inspect layer's place while the inspect controller does not hold the shown run's id;
// it needs only the explanation derived from the run and its stages.
QWidget *diagnosticsHook(const OrvexResearchExplanation &explanation)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new StyledText(explanation.title, {14, 700}, &ink);
    title->setMaxLines(2);
    column->addWidget(title);
    auto *body = new StyledText(explanation.body, {13, 400}, &ink);
    body->setMaxLines(8);
    column->addWidget(body);
    auto *card = new SectionCard(QStringLiteral("Run diagnostics and call ledger"), content);
    card->setObjectName(QStringLiteral("orvex-research-inspect-hook"));
    return card;
}

} // namespace

OrvexResearchDossierView::OrvexResearchDossierView(
    OrvexResearchDossierServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("orvex-research-dossier"));
    _scroll->setObjectName(QStringLiteral("orvex-research-dossier-scroll"));
    // Lets the content follow the viewport's width, so the body reflows instead of keeping its own
    // size.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The page's canvas shows through in either palette.
    _scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(12, 12, 12, 12);
    _scroll->setWidget(content);
    // Must follow setWidget, which switches the content's background filling on.
    content->setAutoFillBackground(false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scroll);
    if (_services.inspect) {
        connect(_services.inspect, &OrvexResearchInspectController::changed, this, [this] {
            // The inspect layer turns from the hook to the view once the controller is bound.
            if (_selected == OrvexResearchLayerSlug::inspect && !_inspectView)
                rebuild();
        });
    }
}

// Measures the whole view and not the scroll viewport, so a scroll bar coming or going does not
// flip the layout.
bool OrvexResearchDossierView::isNarrow() const
{
    return isOrvexResearchDossierNarrow(width());
}

void OrvexResearchDossierView::setRun(
    OrvexResearchDossierRunData data, OrvexResearchLayerSlug selected)
{
    // The first call counts as a change too, as there is no earlier data to compare with.
    const bool runChanged = !_data || _data->run.id != data.run.id;
    if (runChanged) {
        // These two belong to one run. Deleting them clears their QPointers, which is what makes
        // evidenceLayer and inspectLayer create new ones; on the first call both are null and the
        // deletes do nothing.
        delete _evidenceLayer;
        delete _inspectView;
    }
    _data = std::move(data);
    _selected = selected;
    // This only posts the binding, so the rebuild below runs first. After a run change the inspect
    // layer therefore starts as the hook, and the controller's changed signal replaces it once the
    // ids agree.
    bindRunControllers(_data->run.id, runChanged);
    rebuild();
}

// Brings the lent controllers to the shown run in posted calls. If run A is followed by run B
// before the event loop turns, the call posted for A finds B's id in the data and returns, so only
// B is bound.
void OrvexResearchDossierView::bindRunControllers(const QString &runId, bool runChanged)
{
    const auto bound = [this, runId] {
        return _services.evidence && _services.evidence->runId() == runId && _services.inspect
            && _services.inspect->runId() == runId;
    };
    if (!bound()) {
        // After the frame, and only while this run is still the one shown.
        QTimer::singleShot(0, this, [this, runId] {
            if (!_data || _data->run.id != runId)
                return;
            if (_services.evidence)
                _services.evidence->setRun(runId);
            if (_services.inspect)
                _services.inspect->setRun(runId);
        });
    }
    // Skipped when the same run is handed in again, so an action's outcome outlasts ordinary
    // updates of its run.
    if (runChanged) {
        // So the outcome of an action on the previous run disappears.
        QTimer::singleShot(0, this, [this, runId] {
            if (_data && _data->run.id == runId && _services.lifecycle)
                _services.lifecycle->reset();
        });
    }
}

// Rebuilds only when the width crosses the limit since the last build: 800 to 700 does, 800 to 900
// does not. Before the first build there is no recorded form and nothing to redo.
void OrvexResearchDossierView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_builtNarrow && *_builtNarrow != isNarrow())
        rebuild();
}

// Moves the kept widgets under the scroll content, which outlives each body, so that deleting the
// old body does not delete them. They stay hidden there until a build places them and shows them
// again.
void OrvexResearchDossierView::keepAside()
{
    QWidget *content = _scroll->widget();
    for (QWidget *kept :
        {static_cast<QWidget *>(_evidenceLayer.data()), static_cast<QWidget *>(_inspectView.data()),
            static_cast<QWidget *>(_actions.data()), _layerPane.data()}) {
        if (kept) {
            kept->hide();
            kept->setParent(content);
        }
    }
}

void OrvexResearchDossierView::rebuild()
{
    // The inspect controller can signal, and the view can be resized, before a run has been set.
    if (!_data)
        return;
    // Keyboard focus stays on the same control of the new build (a rail entry just chosen).
    const QWidget *focused = QApplication::focusWidget();
    // The object name is the link between the old and the new control, so a control must keep its
    // name across builds to keep the focus. Focus outside the body is left alone.
    const QString focusKey
        = focused && _body && _body->isAncestorOf(focused) ? focused->objectName() : QString();
    const bool narrow = isNarrow();
    _builtNarrow = narrow;
    const OrvexResearchRunView &run = _data->run;
    const auto publishedLookup
        = resolvePublishedOrvexResearchFinalArtifact(run, _data->stages, _data->artifacts);
    // Null unless the published report is both found and loaded; the layers can still tell those
    // cases apart through the lookup itself.
    const OrvexResearchArtifact *published
        = publishedLookup && publishedLookup->isLoaded() ? publishedLookup->artifact : nullptr;
    // The lookup passed here is a local of this call, so that pointer holds only while the build
    // runs and must not be stored by a layer.
    const OrvexResearchLayerInputs inputs {.run = run,
        .stages = _data->stages,
        .artifacts = _data->artifacts,
        .publishedLookup = publishedLookup ? &*publishedLookup : nullptr,
        .published = published,
        .candidate
        = resolveCandidateOrvexResearchFinalArtifact(run, _data->stages, _data->artifacts),
        .narrow = narrow,
        .prose = {*_services.clock,
            [self = QPointer(this)](const QString &reference) {
                // The reader may follow a citation long after this build, so the handler checks
                // that the view still exists.
                if (self)
                    self->openEvidence(reference);
            },
            _services.onOpenStock, _services.markdown}};
    // A live run's commit elsewhere leaves the layer's content, and where it was read, in place.
    const QString signature = orvexResearchLayerSignature(_selected, inputs);
    // An empty signature never matches, so a layer that gives one is built anew each time.
    const bool keepContent = _layerPane && !signature.isEmpty() && signature == _layerSignature;
    // Clears the pointer without deleting the pane. It has to happen before keepAside, which would
    // otherwise save the outdated pane; this way it goes with the old body, while an evidence
    // layer or inspect view inside it is still lifted out.
    if (!keepContent)
        _layerPane = nullptr;
    _layerSignature = signature;
    keepAside();
    // The old body stays in the column until its deferred deletion, and hiding it makes the layout
    // give it no room beside the new one.
    if (_body) {
        // A rail entry may still be delivering the click that led here.
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget;
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header shows the report itself only on the Summary layer.
    OrvexResearchLayerInputs headerInputs = inputs;
    const bool summary = _selected == OrvexResearchLayerSlug::overview;
    // Only the header's copy loses the report; the layers below still receive it through the
    // untouched inputs.
    if (!summary)
        headerInputs.published = nullptr;
    column->addWidget(
        new OrvexResearchRecommendationHeader(headerInputs, !summary, _services.assessment));
    column->addSpacing(14);
    column->addWidget(new OrvexResearchStageProgressCard(
        run, _data->stages, _data->elapsed, _data->connection, _data->notice));
    // Null when there is no lifecycle controller, in which case neither the bar nor its spacing is
    // added.
    if (QWidget *actions = runActions()) {
        column->addSpacing(12);
        column->addWidget(actions);
        // A reused bar was hidden by keepAside, and an explicit hide lasts until show is called.
        actions->show();
    }
    if (!_data->failedArtifactIds.isEmpty()) {
        column->addSpacing(12);
        auto *banner = new Notice(QStringLiteral("Some saved reports could not be loaded."),
            NoticeTone::caution, 0,
            NoticeAction {QStringLiteral("Try again"),
                QStringLiteral("orvex-research-missing-reports-retry"), [this] {
                    if (_services.onRefresh)
                        _services.onRefresh();
                }});
        banner->setObjectName(QStringLiteral("orvex-research-missing-reports-banner"));
        column->addWidget(banner);
    }
    column->addSpacing(16);
    column->addWidget(buildLayers(inputs));
    column->addSpacing(12);
    auto *footer = new StyledText(
        QStringLiteral("Current research with frozen inputs; this capture is not a historical "
                       "point-in-time reconstruction. Authored explanations only: private model "
                       "reasoning is never requested or shown."),
        {11.5, 400}, &muted);
    footer->setObjectName(QStringLiteral("orvex-research-dossier-footer"));
    footer->setMaxLines(4);
    column->addWidget(footer);
    column->addStretch(1);
    _column->addWidget(_body);
    // Runs after all parts are in place, so controls inside the kept widgets are found too. An
    // empty key is not searched for, since a null name would match any child; if no control has
    // the name, the focus is not moved.
    if (QWidget *refocus = focusKey.isEmpty() ? nullptr : _body->findChild<QWidget *>(focusKey))
        refocus->setFocus();
}

// Returns the existing bar while the run's id and status stay the same, so new stages or artifacts
// leave it as it is. A change of status, for instance to failed, replaces it. The caller places
// the bar in a layout and shows it.
QWidget *OrvexResearchDossierView::runActions()
{
    if (!_services.lifecycle)
        return nullptr;
    const auto wanted = std::pair(_data->run.id, _data->run.status);
    if (_actions && _actionsFor == wanted)
        return _actions;
    delete _actions;
    _actionsFor = wanted;
    // Asked only when a bar is made; without the callback the type's default values apply.
    const OrvexResearchGenerationAvailability availability = _services.availability
        ? _services.availability()
        : OrvexResearchGenerationAvailability {};
    _actions = new OrvexResearchRunActions(_data->run, *_services.lifecycle, availability.allowed,
        availability.message, _services.onStartAgain);
    return _actions;
}

// Puts the rail above the content when narrow, or beside it in a column of fixed width when wide.
// The object name differs between the two forms.
QWidget *OrvexResearchDossierView::buildLayers(const OrvexResearchLayerInputs &inputs)
{
    const bool narrow = inputs.narrow;
    auto *layers = new QWidget;
    layers->setObjectName(narrow ? QStringLiteral("orvex-research-dossier-layers-stacked")
                                 : QStringLiteral("orvex-research-dossier-layers-side"));
    const auto form
        = narrow ? OrvexResearchLayerRailForm::stacked : OrvexResearchLayerRailForm::side;
    auto *rail = new OrvexResearchLayerRail(
        _data->stages, _selected, [this](OrvexResearchLayerSlug slug) { selectLayer(slug); },
        orvexResearchRunEndedWithoutSuccess(_data->run.status), form);
    QBoxLayout *box = nullptr;
    if (narrow) {
        box = new QVBoxLayout(layers);
        box->setSpacing(14);
        box->addWidget(rail);
    } else {
        box = new QHBoxLayout(layers);
        box->setSpacing(12);
        auto *railColumn = new QWidget;
        railColumn->setFixedWidth(kOrvexResearchLayerRailWidth);
        auto *railLayout = new QVBoxLayout(railColumn);
        railLayout->setContentsMargins(0, 0, 0, 0);
        railLayout->addWidget(rail);
        // Keeps the rail at the top of its column when the content beside it is taller.
        railLayout->addStretch(1);
        box->addWidget(railColumn);
    }
    box->setContentsMargins(0, 0, 0, 0);
    QWidget *content = buildLayerContent(inputs);
    // The stretch gives the content the space the rail does not use.
    box->addWidget(content, 1);
    // The pane may be one that keepAside has hidden.
    content->show();
    return layers;
}

// A pane still set at this point is one rebuild chose to keep, so it is returned as it stands and
// the inputs are not read. Otherwise a new pane is made and remembered for the next build's
// comparison.
QWidget *OrvexResearchDossierView::buildLayerContent(const OrvexResearchLayerInputs &inputs)
{
    if (_layerPane)
        return _layerPane;
    auto *pane = new QWidget;
    _layerPane = pane;
    pane->setObjectName(
        QStringLiteral("orvex-research-layer-pane-") + orvexResearchLayerSlugText(_selected));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new StyledText(orvexResearchLayerLabel(_selected), {15, 700}, &ink));
    column->addWidget(layerBody(inputs));
    column->addStretch(1);
    return pane;
}

// Most layers are made from the inputs and returned directly. Evidence and inspect instead break
// out of the switch, because their widgets may be reused and are wrapped in a new stack, below the
// assessment panel if there is one.
QWidget *OrvexResearchDossierView::layerBody(const OrvexResearchLayerInputs &inputs)
{
    QWidget *layer = nullptr;
    switch (_selected) {
    case OrvexResearchLayerSlug::evidence:
        layer = evidenceLayer();
        break;
    case OrvexResearchLayerSlug::inspect:
        layer = inspectLayer();
        break;
    case OrvexResearchLayerSlug::overview:
        return orvexResearchOverviewLayer(inputs,
            {_services.assessment.data(), _services.preferences,
                [this] { selectLayer(OrvexResearchLayerSlug::inspect); }});
    case OrvexResearchLayerSlug::analysts:
        return orvexResearchAnalystView(inputs);
    case OrvexResearchLayerSlug::debate:
        return orvexResearchDebateView(inputs);
    case OrvexResearchLayerSlug::proposal:
        return orvexResearchProposalView(inputs);
    case OrvexResearchLayerSlug::risks:
        return orvexResearchRiskView(inputs);
    case OrvexResearchLayerSlug::provenance:
        return orvexResearchProvenanceLayer(inputs);
    }
    // The kept layer joins this build as a child before it shows, never as a window of its own.
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A published report's quality and assessment lead the evidence and inspect layers.
    if (inputs.published && _services.preferences) {
        // Made anew with each stack, unlike the layer under it; both the report and the
        // preferences are dereferenced here, hence the two checks.
        column->addWidget(new OrvexResearchAssessmentPanel(
            *inputs.published, _services.assessment.data(),
            [this] { selectLayer(OrvexResearchLayerSlug::inspect); }, *_services.preferences));
    }
    column->addWidget(layer);
    layer->show();
    return stack;
}

// Creates the layer once per run and then only hands it the latest run, stages and artifacts, so
// what the reader has done in it survives new data.
QWidget *OrvexResearchDossierView::evidenceLayer()
{
    if (!_services.evidence)
        return notYetSection();
    if (!_evidenceLayer) {
        _evidenceLayer
            = new OrvexResearchEvidenceLayer(*_services.evidence, [this](const QString &address) {
                  if (_services.preferences)
                      spawn(this, openOrvexResearchSourceUrl(this, *_services.preferences, address),
                          ignoreFailure);
              });
        _evidenceLayer->setObjectName(QStringLiteral("orvex-research-evidence-layer"));
    }
    _evidenceLayer->setRun(_data->run, _data->stages, _data->artifacts);
    return _evidenceLayer;
}

// The id check keeps the view from showing another run's diagnostics while the posted binding is
// still due. Once the ids agree the view is created, and later builds refresh that same view.
QWidget *OrvexResearchDossierView::inspectLayer()
{
    if (!_services.inspect || _services.inspect->runId() != _data->run.id)
        return diagnosticsHook(explainOrvexResearchRun(_data->run, _data->stages));
    if (!_inspectView)
        _inspectView = new OrvexResearchInspectView(_services.inspect.data());
    else
        _inspectView->refresh();
    return _inspectView;
}

// Leaves the current selection untouched; without a callback the choice has no effect.
void OrvexResearchDossierView::selectLayer(OrvexResearchLayerSlug slug)
{
    if (_services.onLayerChanged)
        _services.onLayerChanged(slug);
}

// Returns null when no run has been set, or when the evidence loader or the preferences are
// absent, so callers must check the sheet before using it. Citations in report prose arrive here
// through the handler made in rebuild.
OrvexResearchEvidenceSheet *OrvexResearchDossierView::openEvidence(const QString &reference)
{
    if (!_services.evidence || !_services.preferences || !_data)
        return nullptr;
    const OrvexResearchEvidenceReference split = splitOrvexResearchEvidenceReference(reference);
    return showOrvexResearchEvidence(this, split.evidenceId, *_services.evidence,
        *_services.preferences, _data->run.inputMode, split.pointer);
}

} // namespace orvex

#include "moc_orvex_research_dossier_view.cpp"
