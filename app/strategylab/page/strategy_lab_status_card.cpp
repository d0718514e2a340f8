/*
 * Builds the status card as plain data from a run and a flag for its report. The subtitle and the
 * polled flag are filled first for any status, then one branch on the status string sets title,
 * icon, body and action. A running backtest hands its body and progress fill to addRunningBody.
 * Fields that a branch leaves alone keep the struct's defaults, so a missing action means no
 * button action is offered.
 */
#include "app/strategylab/page/strategy_lab_status_card.h"

#include "app/strategylab/page/strategy_lab_icons.h"
#include <algorithm>

namespace orvex {

namespace {

void addRunningBody(StrategyLabStatusCard &card, const StrategyLabRun &run)
{
    const std::optional<StrategyLabProgress> progress = run.progress();
    // Returning here leaves card.progress empty, so no fill is given before the run reports
    // progress.
    if (!progress) {
        card.body.append({QStringLiteral("The worker is starting the deterministic backtest.")});
        return;
    }
    // Message, stage and counts are independent, and each is added only when present, so the body
    // may hold one, two or all three in this order.
    if (progress->message)
        card.body.append({*progress->message});
    if (progress->stage)
        card.body.append(
            {QStringLiteral("Stage: %1").arg(*progress->stage), StrategyLabTone::muted});
    // A total of 0 still gets its sentence, "0 of 0 work items complete.", but no fill.
    if (progress->completed && progress->total) {
        card.body.append({QStringLiteral("%1 of %2 work items complete.")
                              .arg(*progress->completed)
                              .arg(*progress->total),
            StrategyLabTone::normal, QStringLiteral("strategy-lab-run-progress")});
        // Guards the division, and the clamp keeps odd counts within the bar: 30 of 40 gives 0.75,
        // while 45 of 40 gives 1.125 and is cut to 1.0.
        if (*progress->total > 0)
            card.progress
                = std::clamp(double(*progress->completed) / double(*progress->total), 0.0, 1.0);
    }
}

} // namespace

StrategyLabStatusCard strategyLabStatusCard(const StrategyLabRun &run, bool hasReport)
{
    StrategyLabStatusCard card;
    QStringList subtitle;
    if (const std::optional<qint64> trial = run.trialNumber())
        subtitle.append(QStringLiteral("Trial %1").arg(*trial));
    // The id is added with or without a trial number: trial 7 of run "r1" reads "Trial 7 · r1",
    // otherwise just "r1".
    subtitle.append(run.id);
    card.subtitle = subtitle.join(QStringLiteral(" · "));
    card.polled = run.polled();
    const QString &status = run.status;
    if (status == u"queued") {
        card.title = QStringLiteral("Backtest queued");
        card.icon = strategylabicons::kScheduleIcon;
        card.body.append(
            {QStringLiteral("Your confirmed strategy is waiting for the backtest worker.")});
        card.action = StrategyLabRunAction::cancel;
    } else if (status == u"running") {
        card.title = QStringLiteral("Backtest running");
        card.icon = strategylabicons::kRunningIcon;
        addRunningBody(card, run);
        card.action = StrategyLabRunAction::cancel;
    } else if (status == u"cancelling") {
        card.title = QStringLiteral("Cancellation requested");
        card.icon = strategylabicons::kCancelIcon;
        // The action stays none, so a run that is already stopping does not offer cancel a second
        // time.
        card.body.append({QStringLiteral("The worker is stopping the active backtest safely.")});
    } else if (status == u"failed") {
        card.title = QStringLiteral("Backtest failed");
        card.icon = strategylabicons::kErrorIcon;
        // Trimmed before the test, so a message of blanks gets the default sentence and a real one
        // is shown without surrounding space.
        const QString reason = run.errorMessage.value_or(QString()).trimmed();
        card.body.append(
            {reason.isEmpty() ? QStringLiteral("The backtest could not be completed.") : reason,
                StrategyLabTone::negative, QStringLiteral("strategy-lab-run-failure-reason")});
        card.action = StrategyLabRunAction::tryAnother;
    } else if (status == u"cancelled") {
        card.title = QStringLiteral("Backtest cancelled");
        card.icon = strategylabicons::kCancelIcon;
        card.body.append({QStringLiteral("No result was produced for this run."),
            StrategyLabTone::normal, QStringLiteral("strategy-lab-run-cancelled-reason")});
        card.action = StrategyLabRunAction::tryAnother;
    } else if (status == u"succeeded" && !hasReport) {
        card.title = QStringLiteral("Backtest complete");
        card.icon = strategylabicons::kDoneIcon;
        card.body.append({QStringLiteral(
            "The report is unavailable right now. You can still download the trade ledger.")});
        // The ledger comes from a request of its own, so it can be offered without the report.
        card.action = StrategyLabRunAction::download;
    } else {
        // Takes any status not named above, and also a succeeded run whose report is present, so
        // callers should use the card only while no report is on screen.
        card.title = QStringLiteral("Run %1").arg(run.statusLabel().toLower());
        card.icon = strategylabicons::kInfoIcon;
        card.body.append(
            {QStringLiteral("This run has no backtest to show (%1).").arg(run.statusLabel()),
                StrategyLabTone::muted});
    }
    return card;
}

} // namespace orvex
