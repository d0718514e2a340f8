/*
 * Builds a run's action bar and keeps it in step with the lifecycle controller. Clicks start
 * coroutines that may ask for confirmation and then call the controller, except starting again,
 * which hands a draft to a callback. The controller's changed signal leads back to refresh, which
 * sets labels, tooltips, enabled states and the outcome line from the controller's state and the
 * run's eligibility. The run is a fixed copy, while the controller is held weakly and checked
 * before use, since it may go away before the bar or while a dialog is open.
 */
#include "app/research/orvex_research_actions.h"

#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace orvex {

namespace {

using Kind = OrvexResearchActionKind;
using State = OrvexResearchActionState;

constexpr int kButtonGap = 8;

ColorGetter outcomeColor(State state)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added state.
    switch (state) {
    case State::succeeded:
        return &positive;
    case State::failed:
        return &negative;
    case State::ambiguous:
        return &warningAmber;
    case State::idle:
    case State::busy:
        break;
    }
    return &muted;
}

// The label starts empty because refresh sets it, along with the accessible name.
KitButton *actionButton(const QString &key, QWidget *parent)
{
    auto *button = new KitButton(KitButton::Kind::outlined, QString(), parent);
    button->setObjectName(key);
    return button;
}

} // namespace

// The clock is kept as a plain pointer and read at each refresh, so it must outlive this widget.
// The controller may be destroyed earlier.
OrvexResearchRunActions::OrvexResearchRunActions(OrvexResearchRunView run,
    OrvexResearchLifecycleController &controller, bool canStartPaidResearch,
    QString startBlockedReason, StartAgain onStartAgain, QWidget *parent, const Clock &clock)
    : QWidget(parent),
      _run(std::move(run)),
      _controller(&controller),
      _canStartPaidResearch(canStartPaidResearch),
      _startBlockedReason(std::move(startBlockedReason)),
      _onStartAgain(std::move(onStartAgain)),
      _clock(&clock)
{
    setObjectName(QStringLiteral("orvex-research-run-actions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *buttons = new QWidget(this);
    auto *wrap = new FlowLayout(buttons, kButtonGap, kButtonGap);
    _cancel = actionButton(QStringLiteral("orvex-research-action-cancel"), buttons);
    _recover = actionButton(QStringLiteral("orvex-research-action-recover"), buttons);
    _clone = actionButton(QStringLiteral("orvex-research-action-clone"), buttons);
    _export = actionButton(QStringLiteral("orvex-research-action-export"), buttons);
    // Set once here, as refresh updates the tooltips of the other three buttons only.
    _export->setToolTip(QStringLiteral(
        "Saves the server-produced Markdown of this dossier. No report is regenerated."));
    for (auto *button : {_cancel, _recover, _clone, _export})
        wrap->addWidget(button);
    column->addWidget(buttons);

    _outcomeText = new StyledText(QString(), TextStyle {12.5}, &muted, this);
    _outcomeText->setMaxLines(4);
    column->addSpacing(8);
    column->addWidget(_outcomeText);
    _recoverWhy = new StyledText(QString(), TextStyle {12}, &muted, this);
    _recoverWhy->setObjectName(QStringLiteral("orvex-research-recover-why"));
    _recoverWhy->setMaxLines(3);
    column->addSpacing(4);
    column->addWidget(_recoverWhy);

    connect(_cancel, &QAbstractButton::clicked, this,
        [this] { spawn(this, confirmAndCancel(), &ignoreFailure); });
    // A retry goes out without a second dialog, since it repeats a request whose result was
    // unclear. Otherwise the tooltip, which refresh filled with the eligibility reason, becomes
    // the start of the question.
    connect(_recover, &QAbstractButton::clicked, this, [this] {
        if (recoverIsRetry())
            spawn(this, runRecover(), &ignoreFailure);
        else
            spawn(this, confirmAndRecover(_recover->toolTip()), &ignoreFailure);
    });
    // Does not involve the controller: the draft goes to the callback, and without one the click
    // does nothing.
    connect(_clone, &QAbstractButton::clicked, this, [this] {
        if (_onStartAgain)
            _onStartAgain(orvexResearchCloneDraftFor(_run));
    });
    connect(_export, &QAbstractButton::clicked, this,
        [this] { spawn(this, runExport(), &ignoreFailure); });
    connect(&controller, &OrvexResearchLifecycleController::changed, this,
        &OrvexResearchRunActions::refresh);
    // Gives the buttons their first texts and states, before any change signal arrives.
    refresh();
}

bool OrvexResearchRunActions::recoverIsRetry() const
{
    if (!_controller)
        return false;
    // The pending request must match this run and its generation as well. If it was made for
    // generation 2 and this bar shows generation 3, the button offers a fresh recovery that asks
    // first.
    const auto &outcome = _controller->outcome();
    return outcome && outcome->kind == Kind::recover && outcome->state == State::ambiguous
        && _controller->pendingRecoverKey() && _controller->pendingRecoverRunId() == _run.id
        && _controller->pendingRecoverGeneration() == _run.generation.value;
}

void OrvexResearchRunActions::refresh()
{
    if (!_controller)
        return;
    // Worked out anew each time because it depends on the current time as well as on the run.
    const auto eligibility = orvexResearchActionEligibility(
        _run, _canStartPaidResearch, _startBlockedReason, _clock->now());
    const std::optional<Kind> busy = _controller->busyAction();
    // With no action under way the optional is empty and equals no kind, so the idle label is
    // chosen.
    const auto label = [busy](Kind kind, const QString &working, const QString &idle) {
        return busy == kind ? working : idle;
    };
    _cancel->setText(
        label(Kind::cancel, QStringLiteral("Cancelling…"), QStringLiteral("Cancel research")));
    _recover->setText(label(Kind::recover, QStringLiteral("Recovering…"),
        recoverIsRetry() ? QStringLiteral("Retry recovery") : QStringLiteral("Recover")));
    _clone->setText(QStringLiteral("Start again…"));
    _export->setText(label(
        Kind::exportMarkdown, QStringLiteral("Exporting…"), QStringLiteral("Export Markdown…")));
    _cancel->setToolTip(eligibility.cancelWhy);
    _recover->setToolTip(eligibility.recoverWhy);
    _clone->setToolTip(eligibility.startAgainWhy);
    // One action in progress disables all four buttons, so a second cannot be started from this
    // bar meanwhile. Export depends on nothing else.
    const bool idle = !busy;
    _cancel->setEnabled(idle && eligibility.canCancel);
    _recover->setEnabled(idle && eligibility.canRecover);
    _clone->setEnabled(idle && eligibility.canStartAgain);
    _export->setEnabled(idle);
    // Follows the label changes above, so that assistive tools hear "Cancelling…" and not an older
    // name.
    for (auto *button : {_cancel, _recover, _clone, _export})
        button->setAccessibleName(button->text());

    const auto &outcome = _controller->outcome();
    const bool showOutcome = outcome && !outcome->message.isEmpty();
    if (showOutcome) {
        // The object name carries the state, so it changes with the outcome.
        _outcomeText->setObjectName(QStringLiteral("orvex-research-action-outcome-")
            + orvexResearchActionStateName(outcome->state));
        _outcomeText->setColor(outcomeColor(outcome->state));
        // refresh runs on every controller change, so the message is set and announced only if it
        // is new or was hidden. Visibility is asked relative to this bar, so a hidden parent does
        // not cause repeats.
        if (_outcomeText->text() != outcome->message || !_outcomeText->isVisibleTo(this)) {
            _outcomeText->setText(outcome->message);
            _outcomeText->setAccessibleName(outcome->message);
            // Read out once as it appears, as a live region would be.
            QAccessibleEvent announce(_outcomeText, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }
    _outcomeText->setVisible(showOutcome);
    // The line appears only for a failed run that cannot be recovered; in other cases the reason
    // is still in the button's tooltip.
    _recoverWhy->setText(eligibility.recoverWhy);
    _recoverWhy->setVisible(
        !eligibility.canRecover && _run.status == OrvexResearchRunStatus::failed);
}

QCoro::Task<> OrvexResearchRunActions::confirmAndCancel()
{
    // The bar can be destroyed while the dialog is open. After the await, members are reached only
    // through this guarded pointer, once it has been checked.
    QPointer<OrvexResearchRunActions> self(this);
    const QString title = QStringLiteral("Cancel this research?");
    const QString message = QStringLiteral(
        "Work that has not started will not run. Layers already committed stay available. This "
        "does not start any new work.");
    const QString confirmLabel = QStringLiteral("Cancel research");
    const ConfirmationOptions options {.isDestructive = true};
    const bool confirmed
        = co_await showConfirmationDialog(this, title, message, confirmLabel, options);
    if (!confirmed || !self || !self->_controller)
        co_return;
    co_await self->_controller->cancel(self->_run);
}

// The reason is taken by value so that the coroutine keeps its own copy while suspended.
QCoro::Task<> OrvexResearchRunActions::confirmAndRecover(QString recoverWhy)
{
    QPointer<OrvexResearchRunActions> self(this);
    const auto generation = _run.generation.value;
    const QString title = QStringLiteral("Recover this research?");
    // A run without a generation number shows "?" in its place.
    const QString message = recoverWhy + QStringLiteral(" Recovery resumes generation ")
        + (generation ? QString::number(*generation) : QStringLiteral("?"))
        + QStringLiteral(" of this run.");
    const QString confirmLabel = QStringLiteral("Recover and allow paid calls");
    const bool confirmed = co_await showConfirmationDialog(this, title, message, confirmLabel);
    // Only the bar itself is checked here, as runRecover tests the controller.
    if (!confirmed || !self)
        co_return;
    co_await self->runRecover();
}

// Shared by the confirmed path and the direct retry. It passes the same run either way, and does
// nothing once the controller is gone.
QCoro::Task<> OrvexResearchRunActions::runRecover()
{
    if (_controller)
        co_await _controller->recover(_run);
}

// Runs straight from the click, without a confirmation.
QCoro::Task<> OrvexResearchRunActions::runExport()
{
    if (_controller)
        co_await _controller->exportMarkdown(_run);
}

} // namespace orvex

#include "moc_orvex_research_actions.cpp"
