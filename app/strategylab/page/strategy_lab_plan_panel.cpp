/*
 * Shows the trading plan section and turns clicks into calls on the controller. The panel keeps no
 * plan state of its own: each changed() signal makes refresh() build the whole content anew from
 * the controller and swap it in. A click on generate or retry therefore runs in a circle, from the
 * button to start(), to changed(), to a new button that is disabled while the request is under
 * way. The controller is held by reference and must outlive any refresh.
 */
#include "app/strategylab/page/strategy_lab_plan_panel.h"

#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/strategylab/page/strategy_lab_plan_controller.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

void addHeading(QVBoxLayout *column, const QString &text)
{
    column->addWidget(label(QStringLiteral("User-requested plan")));
    column->addSpacing(2);
    column->addWidget(new StyledText(text, {12, 600}, &ink));
    column->addSpacing(4);
}

// Lays out the title, the summary and then the sections in order. All sections but the last are
// numbered steps, and the last is a bulleted list.
void addPlan(QVBoxLayout *column, const StrategyLabPlan &plan)
{
    addHeading(column, plan.title);
    column->addWidget(new StrategyLabText(plan.summary));
    for (qsizetype index = 0; index < plan.sections.size(); ++index) {
        const auto &[heading, items] = plan.sections[index];
        // Decided by position and not by heading, so adding a section at the end turns the former
        // last one into a numbered list. With four sections, indexes 0 to 2 are numbered and 3 has
        // bullets; a single section has bullets.
        const bool bulleted = index == plan.sections.size() - 1;
        column->addSpacing(12);
        auto *title = new StyledText(heading, {12, 600}, &ink);
        title->setObjectName(QStringLiteral("strategy-lab-plan-section-%1").arg(index));
        column->addWidget(title);
        column->addSpacing(4);
        for (qsizetype item = 0; item < items.size(); ++item) {
            if (!bulleted) {
                column->addWidget(
                    new StrategyLabText(QStringLiteral("%1. %2").arg(item + 1).arg(items[item])));
            } else {
                auto *row = new QHBoxLayout;
                row->setSpacing(4);
                // Aligned to the top so that the bullet stays beside the first line when the text
                // wraps; the text takes all the remaining width.
                row->addWidget(new StyledText(QStringLiteral("•"), {12}, &muted), 0, Qt::AlignTop);
                row->addWidget(new StrategyLabText(items[item]), 1);
                column->addLayout(row);
            }
            column->addSpacing(2);
        }
    }
}

} // namespace

StrategyLabTradingPlanPanel::StrategyLabTradingPlanPanel(
    StrategyLabPlanController &controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    auto *body = new QWidget;
    _slot = strategyLabColumn(body);
    QVBoxLayout *column = strategyLabColumn(this);
    column->addWidget(strategyLabKeyed(
        new SectionCard(QStringLiteral("Trading plan"), body,
            {.subtitle = QStringLiteral("Generate a bounded operating checklist from "
                                        "this validated result only when you want one."),
                .icon = strategylabicons::kPlanIcon,
                .padding = {10, 10, 10, 10}}),
        QStringLiteral("strategy-lab-report-plan")));
    // Only later changes arrive by signal, so the first content is built by the direct call below.
    connect(&controller, &StrategyLabPlanController::changed, this,
        &StrategyLabTradingPlanPanel::refresh);
    refresh();
}

// The new content is built in full before the old is taken out. This can run inside the click of a
// button in the old content, because start() emits changed() before it returns; the old widget
// must therefore survive the call, which strategyLabReplace() ensures.
void StrategyLabTradingPlanPanel::refresh()
{
    strategyLabReplace(_slot, _content, buildContent());
}

QWidget *StrategyLabTradingPlanPanel::buildContent()
{
    const StrategyLabPlanState &state = _controller.state();
    // The branches below go by this derived status and not by the raw one in the state, and it
    // also ends the state box's object name, as in "strategy-lab-plan-failed".
    const QString shown = strategyLabPlanShownStatus(state);
    auto *content = new QWidget;
    QVBoxLayout *outer = strategyLabColumn(content);
    auto *stateBox = new QWidget;
    stateBox->setObjectName(QStringLiteral("strategy-lab-plan-") + shown);
    QVBoxLayout *column = strategyLabColumn(stateBox);
    outer->addWidget(stateBox);
    const bool starting = _controller.starting();
    if (shown == u"generating") {
        addHeading(column, QStringLiteral("Generating trading plan"));
        column->addWidget(new StrategyLabText(QStringLiteral(
            "Turning the validated backtest into a bounded, human-controlled operating "
            "checklist.")));
        column->addSpacing(4);
        column->addWidget(label(QStringLiteral("This page checks the plan every few seconds.")));
    } else if (shown == u"failed") {
        addHeading(column, QStringLiteral("Trading plan unavailable"));
        column->addWidget(
            strategyLabKeyed(new StrategyLabText(strategyLabPlanFailureReason(state), &negative),
                QStringLiteral("strategy-lab-plan-failure-reason")));
        // A failure that cannot be retried shows its reason alone, with no button.
        if (state.retryable) {
            column->addSpacing(8);
            auto *retry = new KitButton(KitButton::Kind::outlined,
                starting ? QStringLiteral("Retrying") : QStringLiteral("Try again"));
            retry->setObjectName(QStringLiteral("strategy-lab-plan-retry"));
            retry->setEnabled(!starting);
            // Calls the same start() as the generate button, so the guard against a second request
            // covers both.
            connect(
                retry, &QAbstractButton::clicked, &_controller, &StrategyLabPlanController::start);
            column->addWidget(retry, 0, Qt::AlignLeft);
        }
    } else if (shown == u"succeeded") {
        // The plan is dereferenced without a check, so "succeeded" must only be shown for a state
        // that holds one.
        addPlan(column, *state.plan);
    } else {
        // Any other status lands here, so an unfamiliar one offers generation instead of an empty
        // card.
        auto *generate = new KitButton(KitButton::Kind::filled,
            starting ? QStringLiteral("Starting") : QStringLiteral("Generate trading plan"));
        generate->setObjectName(QStringLiteral("strategy-lab-plan-generate"));
        generate->setEnabled(!starting);
        connect(
            generate, &QAbstractButton::clicked, &_controller, &StrategyLabPlanController::start);
        column->addWidget(generate, 0, Qt::AlignLeft);
    }
    // Added to the outer column and not to the state box, so a message such as a lost connection
    // appears below the last known state without replacing it.
    if (const std::optional<QString> &message = _controller.message()) {
        outer->addSpacing(8);
        outer->addWidget(strategyLabKeyed(
            new Notice(*message, NoticeTone::error), QStringLiteral("strategy-lab-plan-error")));
    }
    return content;
}

} // namespace orvex

#include "moc_strategy_lab_plan_panel.cpp"
