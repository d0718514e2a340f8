/*
 * Shows the outcome of compiling a prompt: a strategy to confirm, or a refusal with the closest
 * alternatives. The confirmation panel keeps its outer card and rebuilds only the content in
 * `_slot` when StrategyLabConfirmation emits `changed`; its buttons call act() on that object or
 * the callbacks the owner passed in. The refusal panel is built once from its arguments and never
 * refreshes, so a new `preparing` or `error` value takes a new panel.
 */
#include "app/strategylab/page/strategy_lab_compile_panels.h"

#include "app/strategylab/page/strategy_lab_confirmation.h"
#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

const QMargins kCardPadding {10, 10, 10, 10};

// The key becomes the button's object name, by which it can be looked up.
KitButton *keyedButton(KitButton::Kind kind, const QString &text, const QString &key)
{
    auto *button = new KitButton(kind, text);
    button->setObjectName(key);
    return button;
}

QWidget *flowOf(const QList<QWidget *> &widgets)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        flow->addWidget(widget);
    return row;
}

} // namespace

// The confirmation is used by reference and not owned, so it has to outlive the panel's use of it.
// The run id in the object name is read once, here.
StrategyLabConfirmationPanel::StrategyLabConfirmationPanel(StrategyLabConfirmation &confirmation,
    std::function<void(const QString &)> onOpenRun, std::function<void()> onRevise, QWidget *parent)
    : QWidget(parent),
      _confirmation(confirmation),
      _onOpenRun(std::move(onOpenRun)),
      _onRevise(std::move(onRevise))
{
    setObjectName(QStringLiteral("strategy-lab-confirmation-") + confirmation.run().id);
    auto *body = new QWidget;
    // refresh() fills this column, so it must be set before the call at the end of the
    // constructor.
    _slot = strategyLabColumn(body);
    QVBoxLayout *column = strategyLabColumn(this);
    auto *card = new SectionCard(QStringLiteral("Compiled strategy"), body,
        {.subtitle = QStringLiteral("Review the rules before any backtest runs"),
            .icon = strategylabicons::kRulesIcon,
            .padding = kCardPadding});
    card->setObjectName(QStringLiteral("strategy-lab-compiled"));
    column->addWidget(card);
    connect(&confirmation, &StrategyLabConfirmation::changed, this,
        &StrategyLabConfirmationPanel::refresh);
    refresh();
}

void StrategyLabConfirmationPanel::refresh()
{
    // The review text is rebuilt with the run line, which names the run's status.
    if (_lower) {
        // The refresh may have been set off by a button inside `_lower` whose click is still being
        // delivered, so the widget is deleted later, not at once. Until then, removing and hiding
        // it keep it from taking room or showing beside its replacement.
        _slot->removeWidget(_lower);
        _lower->hide();
        _lower->deleteLater();
    }
    _lower = new QWidget;
    QVBoxLayout *column = strategyLabColumn(_lower);
    const StrategyLabRun &run = _confirmation.run();
    // Both values go into one arg() call, so a percent sign in the id is not taken for a
    // placeholder.
    QString runLine = QStringLiteral("Run %1 · %2").arg(run.id, run.statusLabel());
    // Without a fingerprint the line ends at the status, with no dangling label.
    if (!run.fingerprint().isEmpty())
        runLine += QStringLiteral(" · Fingerprint ") + run.fingerprint();
    column->addWidget(label(runLine));
    column->addSpacing(8);
    // An empty echo gets a sentence of its own, so the card does not open on a gap.
    column->addWidget(new StrategyLabText(_confirmation.echo().isEmpty()
            ? QStringLiteral("The compiler returned no summary for this strategy.")
            : _confirmation.echo()));
    for (const StrategyLabSpecSection &section : _confirmation.sections()) {
        column->addSpacing(12);
        column->addWidget(new StyledText(section.title, {12, 600}, &ink));
        column->addSpacing(4);
        for (const QString &line : section.lines) {
            column->addWidget(new StrategyLabText(line));
            column->addSpacing(2);
        }
    }
    // The error stands between the rules and the buttons, so the rules stay readable and the
    // message sits next to the action to try again.
    if (const std::optional<QString> &error = _confirmation.error()) {
        column->addSpacing(12);
        column->addWidget(strategyLabKeyed(
            new Notice(*error, NoticeTone::error), QStringLiteral("strategy-lab-confirm-error")));
    }
    column->addSpacing(12);
    column->addWidget(buildActions());
    // Put into the slot only when complete, so the card takes in the finished content in one step.
    _slot->addWidget(_lower);
}

// Has two forms. While the run is actionable it gives Confirm, Cancel and Revise; otherwise a
// sentence on the run's state, with Revise and, for a confirmed run that is not gone, "Open run"
// before it.
QWidget *StrategyLabConfirmationPanel::buildActions()
{
    using Action = StrategyLabConfirmation::Action;
    const StrategyLabRun &run = _confirmation.run();
    const bool actionable = _confirmation.actionable();
    // Both forms use this button, so it is made first. It is plain text beside Confirm and Cancel,
    // and outlined when the run can no longer be acted on.
    auto *revise = keyedButton(actionable ? KitButton::Kind::text : KitButton::Kind::outlined,
        QStringLiteral("Revise prompt"), QStringLiteral("strategy-lab-revise"));
    connect(revise, &QAbstractButton::clicked, this, _onRevise);
    if (actionable) {
        // An empty optional equals neither action, so both buttons then carry their normal labels.
        const std::optional<Action> &pending = _confirmation.pending();
        auto *confirm = keyedButton(KitButton::Kind::filled,
            pending == Action::confirm ? QStringLiteral("Starting")
                                       : QStringLiteral("Confirm and run backtest"),
            QStringLiteral("strategy-lab-confirm"));
        confirm->setGlyph(strategylabicons::kPlayIcon, 16);
        auto *cancel = keyedButton(KitButton::Kind::outlined,
            pending == Action::cancel ? QStringLiteral("Cancelling") : QStringLiteral("Cancel"),
            QStringLiteral("strategy-lab-cancel"));
        // Either pending action disables all three buttons, though only its own label changes: a
        // pending confirm reads "Starting" while Cancel keeps its text. This stops a second action
        // from being started on top of the first.
        for (KitButton *button : {confirm, cancel, revise})
            button->setEnabled(!pending);
        // The handlers capture the confirmation, not the panel, and use it as the connection's
        // context, so they do not depend on the panel's members and end with the confirmation.
        StrategyLabConfirmation *confirmation = &_confirmation;
        connect(confirm, &QAbstractButton::clicked, confirmation,
            [confirmation] { confirmation->act(Action::confirm); });
        connect(cancel, &QAbstractButton::clicked, confirmation,
            [confirmation] { confirmation->act(Action::cancel); });
        return flowOf({confirm, cancel, revise});
    }
    auto *box = new QWidget;
    QVBoxLayout *column = strategyLabColumn(box);
    auto *sentence
        = new StrategyLabText(strategyLabConfirmationSentence(run, _confirmation.gone()), &muted);
    sentence->setObjectName(QStringLiteral("strategy-lab-run-state"));
    column->addWidget(sentence);
    column->addSpacing(8);
    QList<QWidget *> buttons;
    if (run.confirmed() && !_confirmation.gone()) {
        auto *open = keyedButton(KitButton::Kind::filled, QStringLiteral("Open run"),
            QStringLiteral("strategy-lab-open-run"));
        // Copied, so the button opens the run it was built for even if the confirmation's run has
        // changed since.
        const QString id = run.id;
        connect(open, &QAbstractButton::clicked, this, [this, id] { _onOpenRun(id); });
        buttons.append(open);
    }
    buttons.append(revise);
    column->addWidget(flowOf(buttons));
    return box;
}

// Each part below appears only if the refusal carries it. The arguments are read during
// construction only, so what a click needs later is copied into its handler.
StrategyLabRefusalPanel::StrategyLabRefusalPanel(const StrategyLabRefused &refused,
    StrategyLabRefusalActions actions, bool preparing, const std::optional<QString> &error,
    bool final, QWidget *parent)
    : QWidget(parent)
{
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    column->addWidget(new StrategyLabText(refused.refusalReason.isEmpty()
            ? QStringLiteral("The compiler refused this prompt.")
            : refused.refusalReason));
    // The trimmed copy only decides whether there is a prompt to offer. The text shown and the one
    // handed to usePrompt() are the original, with its outer spaces.
    const QString prompt = refused.closestSupportedPrompt.value_or(QString()).trimmed();
    if (!prompt.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(
            new StyledText(QStringLiteral("Closest supported prompt"), {12, 600}, &ink));
        column->addSpacing(4);
        column->addWidget(new StrategyLabText(*refused.closestSupportedPrompt));
        column->addSpacing(8);
        auto *use = keyedButton(KitButton::Kind::outlined, QStringLiteral("Use this prompt"),
            QStringLiteral("strategy-lab-use-closest-prompt"));
        const QString full = *refused.closestSupportedPrompt;
        connect(use, &QAbstractButton::clicked, this,
            [usePrompt = actions.usePrompt, full] { usePrompt(full); });
        column->addWidget(use, 0, Qt::AlignLeft);
    }
    // The same test as for the prompt: an echo of blanks alone counts as none, and otherwise it is
    // shown untrimmed.
    const QString echo = refused.closestSpecEcho.value_or(QString()).trimmed();
    if (!echo.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(
            new StyledText(QStringLiteral("Closest runnable strategy"), {12, 600}, &ink));
        column->addSpacing(4);
        column->addWidget(strategyLabKeyed(new StrategyLabText(*refused.closestSpecEcho),
            QStringLiteral("strategy-lab-closest-echo")));
    }
    const QString runId = refused.runId.value_or(QString()).trimmed();
    // Both are needed: the spec says there is something runnable, and the run id is what
    // runClosest() is given. A spec with a blank id gets no button.
    if (refused.closestSpec && !runId.isEmpty()) {
        column->addSpacing(8);
        auto *run = keyedButton(KitButton::Kind::filled,
            preparing ? QStringLiteral("Preparing") : QStringLiteral("Run this instead"),
            QStringLiteral("strategy-lab-run-closest"));
        run->setGlyph(strategylabicons::kPlayIcon, 16);
        // `final` disables the button but leaves its label, so it reads "Run this instead" in
        // grey; `preparing` changes the label as well.
        run->setEnabled(!preparing && !final);
        const QString id = *refused.runId;
        connect(run, &QAbstractButton::clicked, this,
            [runClosest = actions.runClosest, id] { runClosest(id); });
        column->addWidget(run, 0, Qt::AlignLeft);
    }
    // Outside the branch above, so an error is shown even when there is no run button.
    if (error) {
        column->addSpacing(8);
        column->addWidget(strategyLabKeyed(new Notice(*error, NoticeTone::error),
            QStringLiteral("strategy-lab-run-closest-error")));
    }
    // The panel's own column only holds the card; the content built above lives in `body`, which
    // the card wraps.
    QVBoxLayout *outer = strategyLabColumn(this);
    auto *card = new SectionCard(QStringLiteral("Strategy not supported"), body,
        {.subtitle = QStringLiteral("This request cannot be compiled safely"),
            .icon = strategylabicons::kBlockIcon,
            .padding = kCardPadding});
    card->setObjectName(QStringLiteral("strategy-lab-refusal"));
    outer->addWidget(card);
}

} // namespace orvex

#include "moc_strategy_lab_compile_panels.cpp"
