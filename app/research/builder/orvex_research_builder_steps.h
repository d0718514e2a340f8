/*
 * Declares the clone card and the five numbered steps that make up the builder sheet's form. Each
 * is constructed with a mutable controller and is brought up to date by `refresh`, which receives
 * the controller as const. Data therefore comes in through `refresh`, while user changes go out
 * through what the constructor was given. Several steps also carry `_shown...` fields beside their
 * widgets, holding values between calls.
 */
#pragma once

#include "app/research/builder/orvex_research_builder_parts.h"
#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_clone_draft.h"
#include "app/research/orvex_research_preflight.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Qt's classes must be declared outside the namespace; inside it these lines would introduce
// different, unrelated types.
class QLabel;
class QLayout;

namespace orvex {

class FlowLayout;
class KitButton;
class KitTextField;
class CheckRow;
class Notice;
class OrvexResearchPickCard;

// The run being cloned: its id, evidence cutoff, a changed budget policy and the choice between
// fresh and saved inputs.
class OrvexResearchCloneCard : public TintedBox {
    Q_OBJECT
public:
    // Reads the draft during construction only and keeps no copy, so later changes to it do not
    // appear. `builder` is captured by reference for the chips' clicks and has to outlive them.
    OrvexResearchCloneCard(const OrvexResearchCloneDraft &draft,
        OrvexResearchBuilderController &builder, QWidget *parent = nullptr);
    // Not an override, because the card is a `TintedBox` and not a builder step, so a loop over
    // steps would miss it. The constructor does not call it, so the chips have no selection set
    // until the first call.
    void refresh(const OrvexResearchBuilderController &builder);

private:
    KitChip *_refresh;
    KitChip *_saved;
    // Hidden while the controller has no message about the chosen input mode.
    StyledText *_unavailable;
};

// Step 1: the verified symbol and the explicit horizon.
class OrvexResearchSymbolStep : public OrvexResearchBuilderStep {
    Q_OBJECT
public:
    OrvexResearchSymbolStep(OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit,
        QWidget *parent = nullptr);
    void refresh(const OrvexResearchBuilderController &builder) override;
    // Hands out the step's own field, which callers may use but must not delete.
    KitTextField *field() const { return _field; }

private:
    void refreshResults(const OrvexResearchBuilderController &builder, bool enabled);
    void refreshDurations(const OrvexResearchBuilderController &builder, bool enabled);

    // A reference, so the controller must stay alive for as long as the step may use it.
    OrvexResearchBuilderController &_builder;
    OrvexResearchBuilderEdit _edit;
    KitTextField *_field;
    KitButton *_verify;
    QWidget *_badge;
    StyledText *_badgeText;
    StyledText *_error;
    QWidget *_results;
    FlowLayout *_resultsFlow;
    QList<OrvexResearchSymbol> _shownResults;
    QString _shownSelected;
    KitChip *_trading;
    KitChip *_investing;
    FlowLayout *_horizonFlow;
    QList<KitChip *> _durations;
    // Starts without a value, which differs from every real style, so "nothing shown yet" can be
    // told apart.
    std::optional<OrvexResearchHorizonStyle> _shownStyle;
    StyledText *_horizonHint;
};

// Step 2: the catalog's presets as cards.
class OrvexResearchPresetStep : public OrvexResearchBuilderStep {
    Q_OBJECT
public:
    OrvexResearchPresetStep(OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit,
        QWidget *parent = nullptr);
    void refresh(const OrvexResearchBuilderController &builder) override;

private:
    OrvexResearchBuilderController &_builder;
    OrvexResearchBuilderEdit _edit;
    StyledText *_empty;
    QWidget *_cards;
    FlowLayout *_flow;
    // Starts empty, the same as for a catalog without presets, so this list alone cannot tell "not
    // shown yet" from "shown with none".
    QList<OrvexResearchPreset> _shownPresets;
    bool _shownUnlimited = false;
};

// Step 3: the two mandatory and two optional analysts with their primary bounds.
class OrvexResearchAnalystStep : public OrvexResearchBuilderStep {
    Q_OBJECT
public:
    OrvexResearchAnalystStep(OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit,
        QWidget *parent = nullptr);
    void refresh(const OrvexResearchBuilderController &builder) override;

private:
    // Plain pointers that own nothing: copying or dropping a `Card` leaves its widgets untouched.
    struct Card {
        QString key;
        OrvexResearchPickCard *card;
        // The `class` keyword names the type in place, so it needs no forward declaration above.
        class IconGlyph *glyph;
        StyledText *bound;
    };
    QList<Card> _cards;
};

// Step 4: the budget cap, the fallback policy and the question.
class OrvexResearchBudgetStep : public OrvexResearchBuilderStep {
    Q_OBJECT
public:
    OrvexResearchBudgetStep(OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit,
        QWidget *parent = nullptr);
    void refresh(const OrvexResearchBuilderController &builder) override;
    KitTextField *capField() const { return _cap; }
    KitTextField *questionField() const { return _question; }

private:
    QWidget *_unlimited;
    KitTextField *_cap;
    KitChip *_disabled;
    KitChip *_approved;
    KitTextField *_question;
};

// Step 5: the exact configuration, the opt-in and the ticker typed again.
class OrvexResearchConfirmationStep : public OrvexResearchBuilderStep {
    Q_OBJECT
public:
    // Unlike the four steps before it, this one is given no `OrvexResearchBuilderEdit`, only the
    // controller itself.
    explicit OrvexResearchConfirmationStep(
        OrvexResearchBuilderController &builder, QWidget *parent = nullptr);
    void refresh(const OrvexResearchBuilderController &builder) override;
    KitTextField *symbolField() const { return _symbol; }

private:
    QWidget *_summary;
    QLabel *_summaryText;
    StyledText *_locked;
    CheckRow *_optIn;
    KitTextField *_symbol;
    QLayout *_noticeSlot;
    // Null until a notice exists, so it has to be checked before use; the other widget pointers
    // here have no default and must be set by the constructor.
    Notice *_notice = nullptr;
    QString _shownNotice;
    bool _shownCaution = false;
};

} // namespace orvex
