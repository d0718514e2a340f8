/*
 * Keeps the research controllers on one selected run and turns links, builder results and
 * comparisons into changes of that selection. The coroutines change fields, call notify so that
 * listeners redraw, wait on the history or the builder, and test that the object still exists
 * before they touch it again. selectRun is the shared step that moves the share, lifecycle,
 * assessment and evidence controllers together; runChanged uses it when the run controller moves
 * by itself. After dispose, notify stays silent.
 */
#include "app/research/page/orvex_research_page_state.h"

#include "app/core/orvex_api.h"
#include "app/research/compare/orvex_research_comparison_controller.h"
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/orvex_research_validation.h"
#include "app/research/orvex_research_viewer_access.h"
#include "app/research/page/orvex_research_page_links.h"
#include "app/research/share/orvex_research_shares_controller.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// Nobody waits for the count of new runs.
QCoro::Task<> refreshNewestRuns(QPointer<OrvexResearchHistoryController> history)
{
    co_await history->refreshNewest();
}

} // namespace

// Members are built in the order the header declares them, so _run exists before the controllers
// made from it and is destroyed after them. The same holds for _assessmentClient and _assessment.
OrvexResearchPageState::OrvexResearchPageState(
    OrvexApi &api, ShowBuilder showBuilder, ShowMessage showMessage, QObject *parent)
    : QObject(parent),
      _api(api),
      _showBuilder(std::move(showBuilder)),
      _showMessage(std::move(showMessage)),
      _run(OrvexResearchController::fromApi(api)),
      _history(OrvexResearchHistoryController::fromApi(api, *_run)),
      _lifecycle(std::make_unique<OrvexResearchLifecycleController>(
          *_run->research(), [run = _run.get()] { return run->refresh(); })),
      _shares(std::make_unique<OrvexResearchSharesController>(_run->research())),
      _assessmentClient(OrvexResearchClient::fromApi(api)),
      _assessment(std::make_unique<OrvexResearchAssessmentController>(*_assessmentClient)),
      _evidence(OrvexResearchEvidenceLoader::fromApi(_run->research())),
      _comparison(OrvexResearchComparisonController::fromApi(_run->research()))
{
    connect(
        _run.get(), &OrvexResearchController::changed, this, &OrvexResearchPageState::runChanged);
    // The page flag starts false and the application flag true, so the run controller is told to
    // be inactive until the page becomes current.
    syncActive();
}

OrvexResearchPageState::~OrvexResearchPageState()
{
    // The page normally disposes the state first, and the flag makes this second call return at
    // once; it matters when the state is destroyed on its own.
    dispose();
}

void OrvexResearchPageState::dispose()
{
    if (_disposed)
        return;
    // Set before the controllers are disposed, so that anything they trigger on the way finds
    // notify silent.
    _disposed = true;
    // A late change of the run would otherwise reach runChanged and select a run on controllers
    // that are already disposed.
    disconnect(_run.get(), nullptr, this, nullptr);
    _shares->dispose();
    _lifecycle->dispose();
    _assessment->dispose();
    _evidence->dispose();
    _comparison->dispose();
    _history->dispose();
    // The run controller goes last, after the controllers that were built from it.
    _run->dispose();
}

void OrvexResearchPageState::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

OrvexResearchGenerationAvailability OrvexResearchPageState::generation() const
{
    // The shared pointer keeps the user object alive while fromUser reads it through a raw
    // pointer.
    const std::shared_ptr<const json::Object> user = _api.user();
    return OrvexResearchGenerationAvailability::resolve(
        OrvexResearchViewerAccess::fromUser(user.get()));
}

// A target is followed in a fixed order of precedence: a comparison pair, then new research, then
// a run id. One with none of these still closes the comparison and then stops.
QCoro::Task<> OrvexResearchPageState::apply(OrvexResearchTarget target)
{
    // A link naming something other than a run id changes nothing.
    if (_disposed || !orvexResearchTargetRunIdsValid(target))
        co_return;
    if (target.compareRuns) {
        compare(target.compareRuns->first, target.compareRuns->second);
        co_return;
    }
    leaveComparison();
    notify();
    if (target.startNew) {
        co_await openBuilder(std::nullopt, target.symbol);
        co_return;
    }
    if (!target.runId)
        co_return;
    const QString runId = target.runId->trimmed();
    // A link without a known layer opens the overview, so the layer of the run shown before does
    // not carry over.
    _selectedLayer
        = orvexResearchLayerFromLink(target.view).value_or(OrvexResearchLayerSlug::overview);
    _evidenceRequest.reset();
    selectRun(runId);
    notify();
    // The state can be deleted while the history is awaited, so this guard is tested before any
    // member is read.
    const QPointer<OrvexResearchPageState> self(this);
    co_await _history->selectRun(runId);
    if (!self || _disposed || !target.evidenceId)
        co_return;
    const auto &shown = _run->observation();
    // Built after the wait because the input mode comes from the run's observation; without one it
    // falls back to refresh.
    _evidenceRequest = OrvexResearchEvidenceRequest {runId, *target.evidenceId, target.pointer,
        shown ? shown->run().inputMode : OrvexResearchInputMode::refresh};
    notify();
}

QCoro::Task<> OrvexResearchPageState::openBuilder(
    std::optional<OrvexResearchCloneDraft> clone, std::optional<QString> symbol)
{
    // A second call while a builder is open is dropped, not queued.
    if (_builderOpen || _disposed)
        co_return;
    const OrvexResearchGenerationAvailability availability = generation();
    if (!availability.allowed) {
        if (_showMessage)
            _showMessage(availability.message.isEmpty()
                    ? QStringLiteral("Starting research is not available for this account.")
                    : availability.message);
        co_return;
    }
    _builderOpen = true;
    notify();
    const QPointer<OrvexResearchPageState> self(this);
    std::optional<OrvexResearchCreateResponse> created;
    // Built before the wait: g++ destroys a temporary inside a co_await expression twice.
    OrvexResearchBuilderSetup setup {std::move(symbol), std::move(clone), true, &_keeper,
        OrvexResearchViewerAccess::fromUser(_api.user().get()).userId.value_or(QString())};
    try {
        created = co_await _showBuilder(std::move(setup));
    } catch (...) {
        // A failing builder counts as one that was closed without a run, which lets the code below
        // go on to clear the open flag.
        created.reset();
    }
    if (!self)
        co_return;
    if (created && !_disposed)
        co_await showCreated(created->runId.trimmed());
    // Showing the created run waits too, so the state may have been deleted since the check above.
    if (!self)
        co_return;
    // Cleared only after the created run has been shown, so no other builder can open in between.
    _builderOpen = false;
    notify();
}

QCoro::Task<> OrvexResearchPageState::showCreated(QString runId)
{
    leaveComparison();
    _selectedLayer = OrvexResearchLayerSlug::overview;
    _evidenceRequest.reset();
    // An id that is not a run id still closes the comparison, resets the layer and refreshes the
    // history; just the selection is skipped.
    const bool followable = isValidOrvexResearchUuid(runId);
    if (followable)
        selectRun(runId);
    notify();
    spawn(_history.get(), refreshNewestRuns(_history.get()), ignoreFailure);
    if (followable)
        co_await _history->selectRun(runId);
}

void OrvexResearchPageState::compare(const QString &first, const QString &second)
{
    if (_disposed)
        return;
    // The pair is stored and announced before the comparison starts, so the page already shows the
    // comparison face while the work runs. The trimmed ids are kept here, while the controller
    // gets the strings as passed.
    _comparePair = std::pair(first.trimmed(), second.trimmed());
    notify();
    spawn(_comparison.get(), _comparison->compare(first, second), ignoreFailure);
}

void OrvexResearchPageState::backToResearch()
{
    if (!_comparePair)
        return;
    leaveComparison();
    _comparison->reset();
    notify();
}

void OrvexResearchPageState::leaveComparison()
{
    _comparePair.reset();
    // Evidence opened from the comparison bound the loader to one of the compared runs.
    _evidence->setRun(_selectedRunId);
}

void OrvexResearchPageState::setSelectedLayer(OrvexResearchLayerSlug layer)
{
    if (_selectedLayer == layer)
        return;
    _selectedLayer = layer;
    notify();
}

void OrvexResearchPageState::selectRun(const QString &runId)
{
    // Stored first, so that when the run controller later reports the same id, runChanged finds
    // them equal and does not select it again.
    _selectedRunId = runId;
    _shares->setRun(runId);
    _lifecycle->reset();
    _assessment->setRun(runId);
    spawn(_assessment->load(), ignoreFailure);
    _evidence->setRun(runId);
}

bool OrvexResearchPageState::bindSharesToCurrentRun()
{
    // This is the run controller's own run, which need not equal _selectedRunId at this moment.
    const std::optional<QString> &current = _run->selectedRunId();
    if (_disposed || !current)
        return false;
    _shares->setRun(*current);
    return true;
}

void OrvexResearchPageState::runChanged()
{
    const std::optional<QString> &current = _run->selectedRunId();
    // With A selected, a change that still reports A stops here, and so does one that reports no
    // run, which leaves A selected. A change to B goes on and moves the controllers to B.
    if (!current || current == _selectedRunId)
        return;
    selectRun(*current);
    notify();
}

void OrvexResearchPageState::setPageActive(bool active)
{
    _pageActive = active;
    syncActive();
}

void OrvexResearchPageState::setAppActive(bool active)
{
    _appActive = active;
    syncActive();
}

void OrvexResearchPageState::syncActive()
{
    // Both flags must hold: a current page in an inactive application passes false.
    if (!_disposed)
        _run->setActive(_pageActive && _appActive);
}

} // namespace orvex

#include "moc_orvex_research_page_state.cpp"
