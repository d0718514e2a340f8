/*
 * Builds the first step of the research form and keeps it in line with the builder controller.
 * Input goes one way: a keystroke or click is wrapped in a closure and handed to the edit
 * callback, and the closure calls the controller. State comes back through refresh(), which copies
 * the query, search state, hits, chosen symbol and horizon into the widgets. Hit chips and
 * duration chips are made on demand, so the step remembers what it last showed and rebuilds a
 * group when its source differs.
 */
#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/builder/orvex_research_builder_sheet_text.h"
#include "app/research/builder/orvex_research_builder_steps.h"
#include "app/research/builder/orvex_research_card_parts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kSearchGlyph = 0xE8B6;
constexpr char32_t kVerifiedGlyph = 0xE86C;

} // namespace

// Members are initialised in declaration order, and _resultsFlow is laid out on _results, so
// _results has to be declared before it. The constructor leaves badge, error and hits without
// content; refresh() fills them and decides what is visible.
OrvexResearchSymbolStep::OrvexResearchSymbolStep(
    OrvexResearchBuilderController &builder, OrvexResearchBuilderEdit edit, QWidget *parent)
    : OrvexResearchBuilderStep(
        QStringLiteral("1. Verified US Common Equity & Explicit Horizon"), {}, parent),
      _builder(builder),
      _edit(std::move(edit)),
      _field(
          new KitTextField({.hint = QStringLiteral("Search verified US common equity (e.g. AAPL)"),
              .glyph = kSearchGlyph})),
      _verify(new KitButton(KitButton::Kind::outlined, QStringLiteral("Verify Symbol"))),
      _badgeText(new StyledText(QString(), {12, 600}, &ink)),
      _error(new StyledText(QString(), {12}, &negative)),
      _results(new QWidget),
      _resultsFlow(new FlowLayout(_results, 6, 6)),
      _horizonHint(new StyledText(
          QStringLiteral("Select both a horizon style (Trading or Investing) and an explicit "
                         "duration before running preflight."),
          {11}, &muted))
{
    _field->setObjectName(QStringLiteral("orvex-research-symbol-search-input"));
    _field->editor()->setObjectName(QStringLiteral("orvex-research-symbol-search-field"));
    connect(_field, &KitTextField::textEdited, this,
        [this](const QString &text) { _edit([this, text] { _builder.updateSymbolQuery(text); }); });
    // Submitting starts an asynchronous task through spawn(). Its failure goes to ignoreFailure,
    // so what the user sees of a failed search is what the controller reports as symbolError() at
    // a refresh.
    connect(_field, &KitTextField::submitted, this, [this](const QString &text) {
        _edit(
            [this, text] { spawn(this, _builder.onSymbolSearchSubmitted(text), &ignoreFailure); });
    });
    _verify->setObjectName(QStringLiteral("orvex-research-symbol-search-button"));
    _verify->setGlyph(kVerifiedGlyph, 16);
    // The field is read when the closure runs, not captured at the click, so the search uses the
    // text the field holds at that moment.
    connect(_verify, &KitButton::clicked, this, [this] {
        _edit([this] { spawn(this, _builder.searchSymbols(_field->text()), &ignoreFailure); });
    });
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    searchRow->addWidget(_field, 1);
    searchRow->addWidget(_verify, 0, Qt::AlignTop);
    body()->addLayout(searchRow);
    body()->addSpacing(10);

    // Badge, verdict and hits, 8 apart; hidden ones take no room.
    auto *found = new QVBoxLayout;
    found->setSpacing(8);
    _badge = new TintedBox({&positiveSurface, 1, &positive, 0.4, 6});
    _badge->setObjectName(QStringLiteral("orvex-research-selected-symbol-badge"));
    _badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *badgeRow = new QHBoxLayout(_badge);
    badgeRow->setContentsMargins(10, 6, 10, 6);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(new IconGlyph(kVerifiedGlyph, 14, &positive));
    badgeRow->addWidget(_badgeText, 1);
    found->addWidget(_badge, 0, Qt::AlignLeft);
    _error->setObjectName(QStringLiteral("orvex-research-symbol-error"));
    _error->setMaxLines(3);
    found->addWidget(_error);
    found->addWidget(_results);
    body()->addLayout(found);

    body()->addSpacing(14);
    body()->addWidget(
        new StyledText(QStringLiteral("Explicit Decision Horizon (required)"), {12, 600}, &ink));
    body()->addSpacing(6);
    auto *horizon = new QWidget;
    _horizonFlow = new FlowLayout(horizon, 8, 8);
    _trading = orvexResearchChoiceChip(QStringLiteral("Trading (sessions)"),
        QStringLiteral("orvex-research-horizon-style-trading"));
    _investing = orvexResearchChoiceChip(QStringLiteral("Investing (months)"),
        QStringLiteral("orvex-research-horizon-style-investing"));
    for (const auto &choice : {std::pair {_trading, OrvexResearchHorizonStyle::trading},
             std::pair {_investing, OrvexResearchHorizonStyle::investing}}) {
        KitChip *chip = choice.first;
        const auto style = choice.second;
        connect(chip, &KitChip::clicked, this,
            [this, style] { _edit([this, style] { _builder.selectHorizonStyle(style); }); });
        _horizonFlow->addWidget(chip);
    }
    // Sets the two style chips apart from the duration chips, which refreshDurations() appends to
    // this same flow later. It has to go in after the styles and before the first refresh.
    auto *spacer = new QWidget;
    spacer->setFixedWidth(8);
    _horizonFlow->addWidget(spacer);
    body()->addWidget(horizon);
    _horizonHint->setObjectName(QStringLiteral("orvex-research-horizon-required-hint"));
    _horizonHint->setMaxLines(2);
    body()->addSpacing(6);
    body()->addWidget(_horizonHint);
}

void OrvexResearchSymbolStep::refresh(const OrvexResearchBuilderController &builder)
{
    const bool enabled = builder.submitState() != OrvexResearchSubmitState::submitting;
    _field->setText(builder.symbolQuery());
    _field->setEnabled(enabled);
    _verify->setEnabled(enabled && !builder.symbolSearching());
    _verify->setBusy(builder.symbolSearching());
    const std::optional<OrvexResearchSymbol> &selected = builder.selectedSymbol();
    _badge->setVisible(selected.has_value());
    if (selected)
        _badgeText->setText(orvexResearchSelectedSymbolText(*selected));
    _error->setText(builder.symbolError().value_or(QString()));
    _error->setVisible(builder.symbolError().has_value());
    refreshResults(builder, enabled);
    _trading->setSelected(builder.horizonStyle() == OrvexResearchHorizonStyle::trading);
    _investing->setSelected(builder.horizonStyle() == OrvexResearchHorizonStyle::investing);
    _trading->setEnabled(enabled);
    _investing->setEnabled(enabled);
    refreshDurations(builder, enabled);
    _horizonHint->setVisible(!builder.selectedHorizon().has_value());
}

void OrvexResearchSymbolStep::refreshResults(
    const OrvexResearchBuilderController &builder, bool enabled)
{
    const QString selected
        = builder.selectedSymbol() ? builder.selectedSymbol()->symbol : QString();
    // Comparing with the last shown hits and symbol keeps the chips in place on a refresh that
    // changes neither. A new choice among the same hits also rebuilds them, since the selected
    // look is set at creation.
    if (builder.symbolResults() != _shownResults || selected != _shownSelected) {
        _shownResults = builder.symbolResults();
        _shownSelected = selected;
        // takeAt() gives up the layout item, and deleting that item would leave its chip alive, so
        // the widget is deleted first, while the item can still name it.
        while (QLayoutItem *item = _resultsFlow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const OrvexResearchSymbol &hit : std::as_const(_shownResults)) {
            KitChip *chip = orvexResearchChoiceChip(orvexResearchSymbolOptionLabel(hit),
                QStringLiteral("orvex-research-symbol-option-") + hit.symbol);
            // An empty string stands for no selection, so it must not match a hit whose symbol is
            // empty.
            chip->setSelected(!selected.isEmpty() && hit.symbol == selected);
            connect(chip, &KitChip::clicked, this,
                [this, hit] { _edit([this, hit] { _builder.selectSymbol(hit); }); });
            _resultsFlow->addWidget(chip);
        }
    }
    _results->setVisible(!_shownResults.isEmpty());
    // Enabling is applied outside the rebuild because chips that were kept must also follow a
    // change of submit state. The flow holds nothing but chips, so widget() is set for each item.
    for (int i = 0; i < _resultsFlow->count(); ++i)
        _resultsFlow->itemAt(i)->widget()->setEnabled(enabled);
}

void OrvexResearchSymbolStep::refreshDurations(
    const OrvexResearchBuilderController &builder, bool enabled)
{
    // The offered durations are looked up by style alone, so a refresh with the same style keeps
    // the chips. With no style set, the controller is asked for the durations of unknown.
    if (builder.horizonStyle() != _shownStyle) {
        _shownStyle = builder.horizonStyle();
        // Deleting a chip also takes it out of the flow, while the style chips and the spacer
        // stay. The list is cleared at once so that it holds no pointers to deleted chips.
        qDeleteAll(_durations);
        _durations.clear();
        const bool trading = _shownStyle == OrvexResearchHorizonStyle::trading;
        for (const qint64 duration : OrvexResearchBuilderController::offeredDurations(
                 _shownStyle.value_or(OrvexResearchHorizonStyle::unknown))) {
            KitChip *chip = orvexResearchChoiceChip(QString::number(duration)
                    + (trading ? QStringLiteral(" sessions") : QStringLiteral(" months")),
                QStringLiteral("orvex-research-horizon-duration-") + QString::number(duration));
            connect(chip, &KitChip::clicked, this, [this, duration] {
                _edit([this, duration] { _builder.selectHorizonDuration(duration); });
            });
            _horizonFlow->addWidget(chip);
            _durations.append(chip);
        }
    }
    const int chosen = int(builder.horizonDuration().value_or(0));
    for (KitChip *chip : std::as_const(_durations)) {
        // The chosen duration is found by object name, and the dash in the suffix matters: with 2
        // chosen, "-2" matches a name ending in "-2" but not one ending in "-12". With nothing
        // chosen the suffix is "-0", which a chip for 10 does not match either.
        chip->setSelected(chip->objectName().endsWith(QLatin1Char('-') + QString::number(chosen)));
        chip->setEnabled(enabled);
    }
}

} // namespace orvex
