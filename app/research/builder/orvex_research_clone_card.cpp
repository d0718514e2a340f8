/*
 * Builds and updates the card shown when a run is cloned. The constructor lays out the source
 * run's details once from the draft and connects two chips that choose the evidence input mode. A
 * click writes the mode to the controller, and `refresh` reads it back to set the selection, the
 * enabled state and the message below. The two directions meet only in the controller, so
 * `refresh` must follow a change for the card to show it.
 */
#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/builder/orvex_research_builder_sheet_text.h"
#include "app/research/builder/orvex_research_builder_steps.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCloneGlyph = 0xE14D;

} // namespace

// The chips and the message are made without a parent; adding them to the layouts below brings
// them into the card's widget tree.
OrvexResearchCloneCard::OrvexResearchCloneCard(
    const OrvexResearchCloneDraft &draft, OrvexResearchBuilderController &builder, QWidget *parent)
    : TintedBox({&surface, 1, &line, 1, 4}, parent),
      _refresh(orvexResearchChoiceChip(QStringLiteral("Refresh live market & filing inputs"),
          QStringLiteral("orvex-research-clone-mode-refresh"))),
      _saved(orvexResearchChoiceChip(QStringLiteral("Reuse saved source evidence snapshot"),
          QStringLiteral("orvex-research-clone-mode-saved"))),
      _unavailable(new StyledText(QString(), {11}, &warningAmber))
{
    setObjectName(QStringLiteral("orvex-research-clone-mode-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new IconGlyph(kCloneGlyph, 16, &accent));
    // The stretch of 1 gives the spare width to the title, leaving the icon at its own size.
    title->addWidget(
        new StyledText(QStringLiteral("Cloning Source Run ") + draft.sourceRunId, {13, 600}, &ink),
        1);
    column->addLayout(title);
    // An invalid cutoff leaves out the line and its spacing, where formatting it would give a
    // label without a time.
    if (draft.evidenceCutoff.isValid()) {
        column->addSpacing(4);
        column->addWidget(
            new StyledText(orvexResearchEvidenceCutoffText(draft.evidenceCutoff), {11}, &muted));
    }
    // Decided once, at construction, so this note neither appears nor goes away later.
    if (draft.budgetPolicyChanged) {
        auto *changed = new StyledText(
            QStringLiteral("Note: Server budget policy has changed since the source run was "
                           "created. Current policy applies to this cloned run."),
            {11}, &warningAmber);
        changed->setObjectName(QStringLiteral("orvex-research-clone-budget-policy-changed"));
        changed->setMaxLines(3);
        column->addSpacing(6);
        column->addWidget(changed);
    }
    column->addSpacing(8);
    column->addWidget(new StyledText(QStringLiteral("Evidence Input Mode"), {11, 600}, &ink));
    column->addSpacing(6);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    // Pairs each chip with its mode so that both get the same wiring; another mode would need an
    // entry here and a matching line in `refresh`.
    for (const auto &choice : {std::pair {_refresh, OrvexResearchInputMode::refresh},
             std::pair {_saved, OrvexResearchInputMode::saved}}) {
        KitChip *chip = choice.first;
        // Copied out of the pair because the list is gone after the loop, while the click handler
        // needs the mode for as long as the card exists.
        const auto mode = choice.second;
        // `this` as context ends the connection with the card, but nothing here guards the
        // lifetime of `builder`.
        connect(
            chip, &KitChip::clicked, this, [&builder, mode] { builder.setCloneInputMode(mode); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    _unavailable->setObjectName(QStringLiteral("orvex-research-saved-input-unavailable"));
    _unavailable->setMaxLines(3);
    // The 8 px gap belongs to the message itself, so it disappears along with it; spacing added to
    // the column would remain.
    _unavailable->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_unavailable);
}

void OrvexResearchCloneCard::refresh(const OrvexResearchBuilderController &builder)
{
    // Both chips are compared with the same controller value, so at most one is selected.
    _refresh->setSelected(builder.cloneInputMode() == OrvexResearchInputMode::refresh);
    _saved->setSelected(builder.cloneInputMode() == OrvexResearchInputMode::saved);
    // A retry must send the mode it shows, so the choice stays while a submission is unresolved.
    const bool open = !builder.hasUnresolvedSubmission();
    _refresh->setEnabled(open);
    _saved->setEnabled(open);
    // Without a message the text is cleared and the widget hidden, so an earlier warning does not
    // linger after the mode changes.
    const std::optional<QString> unavailable = builder.cloneInputUnavailableMessage();
    _unavailable->setText(unavailable.value_or(QString()));
    _unavailable->setVisible(unavailable.has_value());
}

} // namespace orvex
