/*
 * Fills two builder steps with cards to pick from. Both get a controller and an edit function: a
 * click passes the change to the edit function as a closure, and refresh later reads the
 * controller and brings the cards in line with it. The preset cards are made again when the
 * catalog's presets change, whereas the analyst cards are made once and only updated. Cards are
 * never marked as selected by the click itself, so the controller stays the one source of what is
 * chosen.
 */
#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/builder/orvex_research_builder_steps.h"
#include "app/research/builder/orvex_research_costs.h"
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Steps 2 and 3: the preset and the analysts, each a row of cards to pick from.
namespace orvex {

namespace {

constexpr char32_t kRequiredGlyph = 0xE897;
constexpr char32_t kChosenGlyph = 0xE86C;
constexpr char32_t kOpenGlyph = 0xE836;

// A function and not a constant, because setSelected takes a colour getter; the half-transparent
// shade is worked out from the current accent on each call.
QColor accentHalf()
{
    QColor color = accent();
    color.setAlphaF(0.5);
    return color;
}

// A preset counts as usable only if it is configured and carries no reason against it. The card's
// warning and its enabled state both rely on this one test.
bool isUsable(const OrvexResearchPreset &preset)
{
    return preset.configured && !preset.unavailableReason;
}

// Builds the fixed part of a card. Selection and enabled state are left to refresh, since they
// change without the preset changing.
OrvexResearchPickCard *presetCard(const OrvexResearchPreset &preset, bool budgetUnlimited)
{
    auto *card = new OrvexResearchPickCard(220, 260, 280);
    card->setObjectName(QStringLiteral("orvex-research-preset-card-") + preset.idText);
    auto *title = new QHBoxLayout;
    auto *label = new StyledText(preset.label, {13, 700}, &ink);
    title->addWidget(label, 1);
    title->addWidget(new StyledText(QStringLiteral("v") + preset.version, {10}, &muted));
    card->column()->addLayout(title);
    // Adds a small line of at most four rows of text and returns it, so that the warning below can
    // be given an object name.
    const auto addLine = [card](const QString &text, ColorGetter color, int space) {
        auto *line = new StyledText(text, {11}, color);
        line->setMaxLines(4);
        card->column()->addSpacing(space);
        card->column()->addWidget(line);
        return line;
    };
    if (!preset.description.isEmpty())
        addLine(preset.description, &muted, 4);
    // A default cap means nothing under an unlimited budget, so the line is left out then. This is
    // why refresh also makes the cards again when that flag changes.
    if (!budgetUnlimited && preset.defaultCapMicroUsd > 0)
        addLine(QStringLiteral("Catalog default cap: ")
                + formatOrvexResearchMicroUsd(preset.defaultCapMicroUsd),
            &muted, 6);
    if (!isUsable(preset)) {
        addLine(orvexResearchReadinessReasonMessage(
                    preset.unavailableReason, preset.unavailableReasonText),
            &warningAmber, 6)
            ->setObjectName(QStringLiteral("orvex-research-preset-unavailable-") + preset.idText);
        label->setColor(&muted);
    }
    return card;
}

} // namespace

// The controller is held by reference and used on later clicks, so it must outlive this step. The
// flow layout is built on _cards, which therefore has to be declared before _flow in the class, as
// members are initialised in declaration order.
OrvexResearchPresetStep::OrvexResearchPresetStep(
    OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit, QWidget *parent)
    : OrvexResearchBuilderStep(QStringLiteral("2. Go Catalog Preset"),
        QStringLiteral("Presets, role plans, and availability come directly from the Go server "
                       "catalog."),
        parent),
      _builder(builder),
      _edit(std::move(edit)),
      _empty(new StyledText(QStringLiteral("No presets loaded."), {12}, &muted)),
      _cards(new QWidget),
      _flow(new FlowLayout(_cards, 10, 10))
{
    body()->addWidget(_empty);
    body()->addWidget(_cards);
}

// Works in two stages: the cards are made again only if the presets or the unlimited flag changed,
// then selection and enabled state are set on every call.
void OrvexResearchPresetStep::refresh(const OrvexResearchBuilderController &builder)
{
    const QList<OrvexResearchPreset> presets = builder.catalogPreview()
        ? builder.catalogPreview()->catalog.presets
        : QList<OrvexResearchPreset>();
    const bool unlimited = builder.budgetUnlimited();
    if (presets != _shownPresets || unlimited != _shownUnlimited) {
        _shownPresets = presets;
        _shownUnlimited = unlimited;
        // takeAt passes ownership of the layout item to the caller, and deleting the item does not
        // delete its widget, so both are deleted.
        while (QLayoutItem *item = _flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const OrvexResearchPreset &preset : presets) {
            OrvexResearchPickCard *card = presetCard(preset, unlimited);
            // Copied because the click comes long after this loop, when the local preset list is
            // gone. The inner closure copies it once more, as the edit function receives it by
            // value.
            const QString idText = preset.idText;
            connect(card, &OrvexResearchPickCard::clicked, this,
                [this, idText] { _edit([this, idText] { _builder.selectPreset(idText); }); });
            _flow->addWidget(card);
        }
    }
    _empty->setVisible(presets.isEmpty());
    _cards->setVisible(!presets.isEmpty());
    const bool submitting = builder.submitState() == OrvexResearchSubmitState::submitting;
    for (int i = 0; i < _flow->count(); ++i) {
        auto *card = static_cast<OrvexResearchPickCard *>(_flow->itemAt(i)->widget());
        // Card i belongs to preset i: the cards were added in the order of _shownPresets, and the
        // layout holds nothing else. Anything else put into this layout would break both the index
        // and the cast.
        const OrvexResearchPreset &preset = _shownPresets[i];
        card->setSelected(builder.presetId() == preset.idText, &accent, 1.5);
        card->setEnabled(!submitting && isUsable(preset));
    }
}

// Makes the four cards once; their texts depend on the key alone. What can change, the glyph, the
// bound and the selection, is reached by refresh through the pointers kept in _cards.
OrvexResearchAnalystStep::OrvexResearchAnalystStep(
    OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit, QWidget *parent)
    : OrvexResearchBuilderStep(QStringLiteral("3. Analyst Scope"),
        QStringLiteral("Fundamentals and Technical / Market analysts are mandatory. Optional "
                       "analysts display Go-derived primary call bounds."),
        parent)
{
    auto *cards = new QWidget;
    auto *flow = new FlowLayout(cards, 10, 10);
    for (const QString &key : {QStringLiteral("fundamentals"), QStringLiteral("market"),
             QStringLiteral("news"), QStringLiteral("sentiment")}) {
        const bool required = isRequiredOrvexResearchAnalyst(key);
        auto *card = new OrvexResearchPickCard(200, 200, 260);
        card->setObjectName(QStringLiteral("orvex-research-analyst-") + key);
        auto *title = new QHBoxLayout;
        title->setSpacing(6);
        auto *glyph = new IconGlyph(required ? kRequiredGlyph : kOpenGlyph, 16, &muted);
        title->addWidget(glyph);
        title->addWidget(new StyledText(orvexResearchRoleLabel(key), {12, 600}, &ink), 1);
        title->addWidget(
            new StyledText(required ? QStringLiteral("Mandatory") : QStringLiteral("Optional"),
                {10, 500}, &muted));
        card->column()->addLayout(title);
        card->column()->addSpacing(4);
        auto *subtitle = new StyledText(orvexResearchAnalystSubtitle(key), {11}, &muted);
        subtitle->setMaxLines(3);
        card->column()->addWidget(subtitle);
        card->column()->addSpacing(6);
        auto *bound = new StyledText(QString(), {11, 500}, &ink);
        bound->setObjectName(QStringLiteral("orvex-research-analyst-bound-") + key);
        card->column()->addWidget(bound);
        // The controller is captured by reference and must outlive the cards; the edit function
        // and the key are copied into each card's handler.
        connect(card, &OrvexResearchPickCard::clicked, this, [&builder, edit, key] {
            edit([&builder, key] { builder.toggleOptionalAnalyst(key); });
        });
        flow->addWidget(card);
        _cards.append({key, card, glyph, bound});
    }
    body()->addWidget(cards);
}

// Brings the existing cards in line with the controller without making new ones. The bound texts
// start empty, so a card has none until this has run.
void OrvexResearchAnalystStep::refresh(const OrvexResearchBuilderController &builder)
{
    const QStringList selected = builder.selectedAnalysts();
    const bool submitting = builder.submitState() == OrvexResearchSubmitState::submitting;
    for (const Card &card : std::as_const(_cards)) {
        const bool required = isRequiredOrvexResearchAnalyst(card.key);
        const bool chosen = selected.contains(card.key);
        card.card->setSelected(chosen, &accentHalf, 1);
        // Mandatory cards are never enabled, which keeps a click from toggling them, yet they are
        // still drawn as selected when the controller lists them.
        card.card->setEnabled(!submitting && !required);
        // Only optional cards switch between the open and the chosen glyph; a mandatory card keeps
        // the one it was made with and changes colour only.
        if (!required)
            card.glyph->setGlyph(chosen ? kChosenGlyph : kOpenGlyph);
        card.glyph->setColor(chosen ? &accent : &muted);
        const std::optional<qint64> bound = builder.analystPrimaryBoundMicroUsd(card.key);
        // A bound that is missing or 0 shows the hint to run the preflight instead of an amount.
        card.bound->setText(bound && *bound > 0
                ? QStringLiteral("+") + formatOrvexResearchMicroUsd(bound)
                    + QStringLiteral(" primary bound")
                : QStringLiteral("Run preflight for primary bound"));
    }
}

} // namespace orvex
