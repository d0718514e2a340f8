/*
 * Shows a run's symbol, status, stage counts and action bar, or a hint when there is no run to
 * show. A change of the run or lifecycle controller leads to refresh, which reads the observation
 * anew and sets the texts from it. The action bar is treated differently: refreshActions keeps it
 * until the run's id or status differs, so frequent changes do not rebuild it.
 */
#include "app/research/page/orvex_research_run_detail_pane.h"

#include "app/research/history/orvex_research_generation_availability.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/page/orvex_research_workspace_view.h"
#include "app/research/report/orvex_research_stage_order.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

// The observation refers to its stages indirectly while the totals need a list of values, so each
// stage is copied.
QList<OrvexResearchStageView> stagesOf(const OrvexResearchObservationState &shown)
{
    QList<OrvexResearchStageView> stages;
    for (const auto &stage : shown.stages())
        stages.append(*stage);
    return stages;
}

} // namespace

OrvexResearchRunDetailPane::OrvexResearchRunDetailPane(OrvexResearchController &run,
    OrvexResearchLifecycleController &lifecycle, Availability availability,
    OrvexResearchRunActions::StartAgain onStartAgain, QWidget *parent)
    : QWidget(parent),
      _run(&run),
      _lifecycle(&lifecycle),
      _availability(std::move(availability)),
      _onStartAgain(std::move(onStartAgain)),
      _symbol(new StyledText(QString(), {18, 700}, &ink)),
      _status(new StyledText(QString(), {12, 500}, &muted)),
      _stages(new StyledText(QString(), {12, 400}, &ink)),
      _problem(new StyledText(QString(), {12, 400}, &negative)),
      _empty(new StyledText(
          QStringLiteral("Select a run in the history to see it here."), {13, 400}, &muted))
{
    setObjectName(QStringLiteral("orvex-research-run-detail"));
    _symbol->setObjectName(QStringLiteral("orvex-research-detail-symbol"));
    _status->setObjectName(QStringLiteral("orvex-research-detail-status"));
    _stages->setObjectName(QStringLiteral("orvex-research-detail-stages"));
    _problem->setObjectName(QStringLiteral("orvex-research-detail-problem"));
    _problem->setMaxLines(4);
    _empty->setObjectName(QStringLiteral("orvex-research-detail-empty"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    // The parts share one column and are hidden, not removed; a hidden widget takes no space in
    // the layout, so the hint and the run can use the same place.
    column->addWidget(_empty);
    column->addWidget(_symbol);
    column->addWidget(_status);
    column->addWidget(_stages);
    column->addWidget(_problem);
    // The action bar has a layout of its own, so a new bar lands in the same place above the
    // stretch.
    _actionsSlot = new QVBoxLayout;
    _actionsSlot->setContentsMargins(0, 8, 0, 0);
    column->addLayout(_actionsSlot);
    column->addStretch(1);
    connect(&run, &OrvexResearchController::changed, this, &OrvexResearchRunDetailPane::refresh);
    connect(&lifecycle, &OrvexResearchLifecycleController::changed, this,
        &OrvexResearchRunDetailPane::refresh);
    refresh();
}

void OrvexResearchRunDetailPane::refresh()
{
    // A deleted controller, a missing observation and an observation without a shared run all
    // count as nothing to show. The address is used within this call and not kept.
    const auto *shown = _run && _run->observation() && _run->observation()->sharedRun()
        ? &*_run->observation()
        : nullptr;
    for (StyledText *part : {_symbol, _status, _stages})
        part->setVisible(shown != nullptr);
    _empty->setVisible(shown == nullptr);
    // The problem does not depend on a run being shown, so a message that comes without one
    // appears below the hint.
    const std::optional<QString> problem = _run ? _run->problemMessage() : std::nullopt;
    _problem->setText(problem.value_or(QString()));
    _problem->setVisible(problem && !problem->isEmpty());
    if (!shown) {
        refreshActions(std::nullopt);
        return;
    }
    const OrvexResearchRunView &run = shown->run();
    _symbol->setText(run.symbol);
    _status->setText(orvexResearchJobStatusText(run.status, run.rawStatus));
    _stages->setText(orvexResearchStageCountsText(orvexResearchStageTotals(stagesOf(*shown))));
    refreshActions(run);
}

void OrvexResearchRunDetailPane::refreshActions(const std::optional<OrvexResearchRunView> &run)
{
    const auto wanted = run ? std::optional(std::pair(run->id, run->status)) : std::nullopt;
    // Run A with new stage counts keeps its bar, while run A with a new status gets another. The
    // test of _actions rebuilds a bar that was deleted elsewhere; without a run there is none to
    // rebuild.
    if (wanted == _actionsFor && (_actions || !run))
        return;
    _actionsFor = wanted;
    // Deleting the bar clears the guarded pointer, and deleting null does nothing, so the return
    // below leaves no old bar behind.
    delete _actions;
    if (!run || !_lifecycle)
        return;
    // Asked for when a bar is made, so a bar keeps this answer for as long as it exists.
    const OrvexResearchGenerationAvailability availability = _availability();
    _actions = new OrvexResearchRunActions(
        *run, *_lifecycle, availability.allowed, availability.message, _onStartAgain);
    _actionsSlot->addWidget(_actions);
}

} // namespace orvex

#include "moc_orvex_research_run_detail_pane.cpp"
