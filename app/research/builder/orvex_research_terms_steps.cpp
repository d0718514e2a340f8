/*
 * Builds the last two steps of the research form: the terms of the run, and the confirmation that
 * it may be paid for. Both mirror the controller, which holds the values; signals carry user input
 * to it, and refresh() writes its state back into the widgets. The terms step sends its changes
 * through the edit callback, while the confirmation step calls the controller directly. Inputs
 * close while a submission is in flight, and those of the confirmation also wait for canConfirm().
 */
#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/builder/orvex_research_builder_sheet_text.h"
#include "app/research/builder/orvex_research_builder_steps.h"
#include "app/research/builder/orvex_research_card_parts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Steps 4 and 5: what the run may cost and what it is about, then the paid confirmation.
namespace orvex {

namespace {

constexpr char32_t kPolicyGlyph = 0xE850;
constexpr char32_t kAmbiguousGlyph = 0xE8B5;

// Clicks on a check box's caption tick the box.
class CaptionClicks : public QObject {
public:
    CaptionClicks(CheckRow *box, QObject *parent) : QObject(parent), _box(box) { }

protected:
    // The filter reacts to the release of any mouse button on the caption. A disabled box is left
    // alone, so the caption cannot tick a confirmation that is still closed. Returning false lets
    // the caption handle the event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && _box->isEnabled())
            _box->click();
        return false;
    }

private:
    CheckRow *_box;
};

} // namespace

// The cap label starts without a limit, as the controller's limit is read in refresh(). Banner and
// cap field are both built here, and refresh() shows one of them.
OrvexResearchBudgetStep::OrvexResearchBudgetStep(
    OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit, QWidget *parent)
    : OrvexResearchBuilderStep(
        QStringLiteral("4. Budget Policy, Fallback Policy & Research Question"), {}, parent),
      _unlimited(new TintedBox({&faintTeal, 1, &accent, 0.35, 4})),
      _cap(new KitTextField(
          {.label = orvexResearchBudgetCapLabel(std::nullopt), .prefix = QStringLiteral("$")})),
      _disabled(orvexResearchChoiceChip(QStringLiteral("Disabled (fail closed on primary error)"),
          QStringLiteral("orvex-research-fallback-disabled"))),
      _approved(orvexResearchChoiceChip(QStringLiteral("Approved catalog fallback models"),
          QStringLiteral("orvex-research-fallback-approved"))),
      _question(new KitTextField(
          {.label = QStringLiteral("Optional Investor Question / Focus"), .multiLine = true}))
{
    body()->addSpacing(4);
    _unlimited->setObjectName(QStringLiteral("orvex-research-budget-unlimited-banner"));
    auto *banner = new QHBoxLayout(_unlimited);
    banner->setContentsMargins(10, 10, 10, 10);
    banner->setSpacing(8);
    banner->addWidget(new IconGlyph(kPolicyGlyph, 16, &accent), 0, Qt::AlignTop);
    auto *bannerText = new StyledText(
        QStringLiteral("Budget Policy: Unlimited (server policy). No effective per-run cap is "
                       "enforced; explicit paid confirmation and initial-pass upper bounds are "
                       "still required."),
        {12}, &ink);
    bannerText->setMaxLines(4);
    banner->addWidget(bannerText, 1);
    body()->addWidget(_unlimited);
    _cap->setObjectName(QStringLiteral("orvex-research-budget-cap-input"));
    // The edit callback is copied into the closure, but the controller is held by reference and
    // has to outlive this step. The connection itself ends with the step, its context object.
    connect(_cap, &KitTextField::textEdited, this, [&builder, edit](const QString &text) {
        edit([&builder, text] { builder.setBudgetCapUsdInput(text); });
    });
    body()->addWidget(_cap);

    body()->addSpacing(12);
    body()->addWidget(new StyledText(QStringLiteral("Provider Fallback Policy"), {12, 600}, &ink));
    body()->addSpacing(6);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const auto &choice : {std::pair {_disabled, OrvexResearchFallbackPolicy::disabled},
             std::pair {_approved, OrvexResearchFallbackPolicy::presetFallbacks}}) {
        KitChip *chip = choice.first;
        const auto policy = choice.second;
        connect(chip, &KitChip::clicked, this, [&builder, edit, policy] {
            edit([&builder, policy] { builder.setFallbackPolicy(policy); });
        });
        flow->addWidget(chip);
    }
    body()->addWidget(chips);

    body()->addSpacing(12);
    _question->setObjectName(QStringLiteral("orvex-research-question-input"));
    connect(_question, &KitTextField::textEdited, this, [&builder, edit](const QString &text) {
        edit([&builder, text] { builder.setQuestion(text); });
    });
    body()->addWidget(_question);
}

void OrvexResearchBudgetStep::refresh(const OrvexResearchBuilderController &builder)
{
    const bool enabled = builder.submitState() != OrvexResearchSubmitState::submitting;
    const bool unlimited = builder.budgetUnlimited();
    _unlimited->setVisible(unlimited);
    _cap->setVisible(!unlimited);
    // With an unlimited policy the cap field is hidden and left as it was. Its label, text and
    // error are brought up to date on the next refresh with a capped policy.
    if (!unlimited) {
        _cap->setLabel(orvexResearchBudgetCapLabel(builder.maxAllowedCapMicroUsd()));
        _cap->setText(builder.budgetCapUsdInput());
        _cap->setError(builder.budgetCapValidationError().value_or(QString()));
        _cap->setEnabled(enabled);
    }
    // Paid fallback counts as allowed until a policy says otherwise.
    const std::optional<OrvexResearchCatalogPreview> &catalog = builder.catalogPreview();
    // A missing catalog or a catalog without a policy gives true, so allowPaidFallback set to
    // false is what closes the choice. The approved chip is then disabled but can still look
    // selected, because selection follows the controller's fallbackPolicy() and is not changed
    // here.
    const bool paidFallback = !catalog || !catalog->policy || catalog->policy->allowPaidFallback;
    _disabled->setSelected(builder.fallbackPolicy() == OrvexResearchFallbackPolicy::disabled);
    _approved->setSelected(
        builder.fallbackPolicy() == OrvexResearchFallbackPolicy::presetFallbacks);
    _disabled->setEnabled(enabled);
    _approved->setEnabled(enabled && paidFallback);
    _question->setText(builder.question());
    _question->setEnabled(enabled);
    // The count and the limit check both come from the controller; a question that is too long is
    // marked with an error here, not cut.
    _question->setHelper(orvexResearchQuestionRunesLine(builder.questionRuneCount()));
    _question->setError(builder.isQuestionOverLimit()
            ? QStringLiteral("Question cannot exceed 2000 characters.")
            : QString());
}

OrvexResearchConfirmationStep::OrvexResearchConfirmationStep(
    OrvexResearchBuilderController &builder, QWidget *parent)
    : OrvexResearchBuilderStep(QStringLiteral("5. Explicit Paid Run Confirmation"), {}, parent),
      _summary(new TintedBox({&surface, 1, &line, 1, 4})),
      _summaryText(selectableBuilderText(QString(), {11}, &ink)),
      _locked(new StyledText(QStringLiteral("Complete configuration and run a ready server "
                                            "preflight above to unlock paid run confirmation."),
          {12}, &muted)),
      _optIn(new CheckRow(QString())),
      _symbol(new KitTextField({}))
{
    setObjectName(QStringLiteral("orvex-research-confirmation-section"));
    _summary->setObjectName(QStringLiteral("orvex-research-exact-config-summary"));
    auto *summary = new QVBoxLayout(_summary);
    summary->setContentsMargins(10, 10, 10, 10);
    summary->setSpacing(4);
    summary->addWidget(
        new StyledText(QStringLiteral("Exact Configuration Summary"), {11, 700}, &ink));
    summary->addWidget(_summaryText);
    body()->addWidget(_summary);
    body()->addSpacing(4);
    _locked->setMaxLines(3);
    _locked->setContentsMargins(0, 0, 0, 8);
    body()->addWidget(_locked);

    _optIn->setObjectName(QStringLiteral("orvex-research-confirm-opt-in-checkbox"));
    auto *optIn = new QHBoxLayout;
    optIn->setSpacing(8);
    optIn->addWidget(_optIn, 0, Qt::AlignTop);
    // The box is made without a caption, so a separate text stands beside it, able to take up to
    // four lines. The filter makes that text clickable and is its child, so the two are destroyed
    // together.
    auto *caption = new StyledText(
        QStringLiteral("I confirm starting this paid OrvexResearch run and understand the "
                       "initial-pass upper bound excludes tool_continuation, retries, fallback, "
                       "repair, and recovery."),
        {12}, &ink);
    caption->setMaxLines(4);
    caption->installEventFilter(new CaptionClicks(_optIn, caption));
    _optIn->setAccessibleName(caption->text());
    optIn->addWidget(caption, 1);
    body()->addLayout(optIn);
    connect(_optIn, &CheckRow::clicked, this,
        [&builder](bool checked) { builder.setConfirmedOptIn(checked); });

    body()->addSpacing(8);
    _symbol->setObjectName(QStringLiteral("orvex-research-confirm-symbol-input"));
    connect(_symbol, &KitTextField::textEdited, this,
        [&builder](const QString &text) { builder.setTypedConfirmationSymbol(text); });
    body()->addWidget(_symbol);
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 10, 0, 0);
    _noticeSlot = slot;
    body()->addLayout(slot);
}

void OrvexResearchConfirmationStep::refresh(const OrvexResearchBuilderController &builder)
{
    const QString summary = orvexResearchExactConfigSummary(builder);
    _summary->setVisible(!summary.isEmpty());
    // The text can be selected, and setting it again would drop the user's selection, so it is
    // written just when it has changed.
    if (_summaryText->text() != summary)
        _summaryText->setText(summary);
    // Kept as two values because the hint and the inputs differ while submitting: the inputs
    // close, yet the hint about completing the preflight stays hidden as long as canConfirm()
    // holds.
    const bool canConfirm = builder.canConfirm();
    const bool open = canConfirm && builder.submitState() != OrvexResearchSubmitState::submitting;
    _locked->setVisible(!canConfirm);
    // The tick follows the controller, so if the controller drops the confirmation, the tick
    // disappears here at the next refresh.
    _optIn->setChecked(builder.confirmedOptIn());
    _optIn->setEnabled(open);
    const QString symbol = builder.selectedSymbol() ? builder.selectedSymbol()->symbol : QString();
    _symbol->setLabel(orvexResearchConfirmSymbolLabel(symbol));
    _symbol->setText(builder.typedConfirmationSymbol());
    _symbol->setEnabled(open);

    const QString message = builder.submitError().value_or(QString());
    // An ambiguous outcome is a caution when there is still an idempotency key pending. Ambiguous
    // without a key is shown as an error, like the other failures.
    const bool caution = builder.submitState() == OrvexResearchSubmitState::ambiguous
        && builder.pendingIdempotencyKey().has_value();
    // The notice is replaced when its text or its tone changes. The same message turning from
    // error to caution counts too, since tone and glyph are given when the notice is created.
    if (message != _shownNotice || caution != _shownCaution) {
        _shownNotice = message;
        _shownCaution = caution;
        delete _notice;
        // Cleared because an empty message creates no new notice, and the next change would
        // otherwise delete the old pointer again.
        _notice = nullptr;
        if (!message.isEmpty()) {
            _notice = new Notice(message, caution ? NoticeTone::caution : NoticeTone::error,
                caution ? kAmbiguousGlyph : 0);
            _notice->setObjectName(QStringLiteral("orvex-research-submit-error-banner"));
            _noticeSlot->addWidget(_notice);
        }
    }
}

} // namespace orvex
