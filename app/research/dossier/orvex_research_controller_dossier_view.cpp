/*
 * Shows the dossier of whichever run the run controller holds. Each change the controller signals
 * leads to refresh, which either copies the observed run, its stages and its artifacts into the
 * dossier, or turns to a second face with a progress ring or a message. The selected layer is kept
 * here and handed over with each refresh, so a layer change takes the same path as new run data.
 */
#include "app/research/dossier/orvex_research_controller_dossier_view.h"

#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

OrvexResearchControllerDossierView::OrvexResearchControllerDossierView(
    OrvexResearchController &run, OrvexResearchDossierServices services, QWidget *parent)
    : QWidget(parent),
      _run(&run),
      _inspect(OrvexResearchInspectController::fromApi(run.research())),
      _faces(new QStackedLayout(this)),
      _loading(new ProgressRing(28, 3, &accent)),
      _message(new StyledText(QString(), {13, 400}, &muted)),
      _messageFace(new QWidget)
{
    setObjectName(QStringLiteral("orvex-research-dossier-binding"));
    services.inspect = _inspect.get();
    // Reads the QPointer at the time of the call, so a refresh asked for after the controller is
    // gone does nothing.
    services.onRefresh = [this] {
        if (_run)
            spawn(this, _run->refresh(), ignoreFailure);
    };
    // The services are moved away here, so both fields above must be set before this line.
    _dossier = new OrvexResearchDossierView(std::move(services));
    _message->setObjectName(QStringLiteral("orvex-research-dossier-message"));
    _message->setMaxLines(4);
    _message->setAlignment(Qt::AlignCenter);
    auto *centre = new QVBoxLayout(_messageFace);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch(1);
    centre->addWidget(_loading, 0, Qt::AlignHCenter);
    centre->addWidget(_message);
    centre->addStretch(1);
    _faces->addWidget(_messageFace);
    _faces->addWidget(_dossier);
    connect(&run, &OrvexResearchController::changed, this,
        &OrvexResearchControllerDossierView::refresh);
    // The signal reports later changes only; this draws what the controller already holds.
    refresh();
}

OrvexResearchControllerDossierView::~OrvexResearchControllerDossierView()
{
    // Must run in this body, since the inspect controller itself is freed right after it.
    _inspect->dispose();
}

void OrvexResearchControllerDossierView::setSelectedLayer(OrvexResearchLayerSlug layer)
{
    if (_selected == layer)
        return;
    _selected = layer;
    refresh();
}

void OrvexResearchControllerDossierView::refresh()
{
    const auto *shown = _run && _run->observation() && _run->observation()->sharedRun()
        ? &*_run->observation()
        : nullptr;
    if (!shown) {
        const bool loading = _run && _run->isLoading();
        _loading->setVisible(loading);
        _message->setVisible(!loading);
        const std::optional<QString> notice = _run ? _run->problemMessage() : std::nullopt;
        // An empty notice counts as none and gives way to the hint.
        _message->setText(notice && !notice->isEmpty()
                ? *notice
                : QStringLiteral("Select a research run to view its dossier."));
        _faces->setCurrentWidget(_messageFace);
        return;
    }
    OrvexResearchDossierRunData data {.run = shown->run(),
        .artifacts = _run->artifacts(),
        .failedArtifactIds = _run->failedArtifactIds(),
        .connection = shown->connection(),
        .elapsed = _run->elapsedTime(),
        .notice = _run->problemMessage()};
    // Each stage is copied by value, so the dossier's data does not hang on the controller's list.
    for (const auto &stage : shown->stages())
        data.stages.append(*stage);
    _dossier->setRun(std::move(data), _selected);
    _faces->setCurrentWidget(_dossier);
}

} // namespace orvex

#include "moc_orvex_research_controller_dossier_view.cpp"
