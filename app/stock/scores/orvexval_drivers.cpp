// The valuation card's interactive parts: the driver sliders and the AI check panel.
#include "app/shared/card_tone.h"
#include "app/stock/scores/orvexval.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/orvexval_widgets.h"
#include "app/ui/box_painting.h"
#include "app/ui/compact_table.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace orvex {

using namespace orvexval;

namespace {

// Wrapping text for this part of the card, with room for eight lines because audit notes and
// explanations run long.
StyledText *note(const QString &text, ColorGetter color = &muted)
{
    auto *label = new StyledText(text, {12, 400}, color);
    label->setMaxLines(8);
    return label;
}

// Returns a colour rather than a getter, since the chip's painter needs the value itself and has
// to change its opacity.
QColor verdictColor(Tone tone)
{
    switch (tone) {
    case Tone::positive:
        return positive();
    case Tone::warning:
        return warningAmber();
    case Tone::negative:
        return negative();
    case Tone::muted:
        break;
    }
    return muted();
}

// The verdict chip: the verdict colour at 14 % under a border of it.
class VerdictTag : public QWidget {
public:
    // Keeps only the tone for painting; the label becomes a child widget. The Maximum policy stops
    // the chip from growing past its text when it shares a row with the headline.
    explicit VerdictTag(const VerdictChip &chip) : _tone(chip.tone)
    {
        setObjectName(QStringLiteral("orvexval-ai-verdict"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->addWidget(new StyledText(chip.label, {12, 700}, &ink));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The fill is a copy, so lowering its opacity leaves the border, which asks for the colour
        // again, at full strength.
        QColor fill = verdictColor(_tone);
        fill.setAlphaF(0.14);
        paintBox(painter, QRectF(rect()), fill, verdictColor(_tone), 6);
    }

private:
    Tone _tone;
};

// One line of the comparison between the model's value and the AI-adjusted one. The fixed 3:2:3
// stretch gives two stacked lines the same proportions, and a missing scenario still yields a
// complete line.
QWidget *scenarioLine(const QString &label, const std::optional<OrvexValAiScenario> &scenario)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addWidget(note(label, &ink), 3);
    row->addWidget(new StyledText(money(scenario ? scenario->displayFairValue : std::nullopt),
                       {12, 700}, &ink),
        2);
    // The fallback text covers both a missing scenario and one without a margin of safety; the
    // scenario is tested first because the margin is read through it.
    row->addWidget(note(scenario && scenario->marginOfSafety ? QStringLiteral("Margin of safety ")
                               + signedPct(scenario->marginOfSafety)
                                                             : QStringLiteral("No usable quote")),
        3);
    return line;
}

} // namespace

// Builds a slider row for each control the valuation offers. Dragging changes the number beside
// the slider at once, while releasing it commits the value and starts a request.
QWidget *OrvexValCard::drivers(const OrvexValData &data)
{
    const OrvexValController &c = *_valuation;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-controls"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(new StyledText(QStringLiteral("Adjust the drivers"), {12, 600}, &ink), 1);
    // Looks at committed overrides only, so a drag that has not been released does not bring up
    // the button.
    if (!c.overrides().isEmpty()) {
        auto *reset = new KitButton(KitButton::Kind::text, QStringLiteral("Reset"));
        reset->setObjectName(QStringLiteral("orvexval-reset"));
        connect(reset, &QAbstractButton::clicked, this, [this] { _valuation->resetDrivers(); });
        header->addWidget(reset);
    }
    column->addLayout(header);
    const QList<CompactColumn> columns {{QStringLiteral("Driver"), std::nullopt, 1},
        {QStringLiteral("Adjust"), std::nullopt, 1}, {QStringLiteral("Value"), 64, 1, true}};
    QList<CompactTableRow> rows;
    for (const OrvexValControl &control : data.controls) {
        // Asks the controller instead of reading the control's default, so a rebuild puts a
        // dragged or committed slider back where the user left it.
        const double value = c.sliderValue(control);
        // The unit is copied into the formatter because the slider's handler uses it long after
        // this loop has ended. A value of 8.5 with the unit \"%\" reads \"8.50%\".
        const auto valueText
            = [unit = control.unit](double shown) { return fixedDecimal(shown, 2) + unit; };
        auto *slider = new DriverSlider(control.min, control.max, sliderDivisions(control), value);
        slider->setObjectName(QStringLiteral("orvexval-slider-") + control.key);
        StyledText *shown = CompactTable::text(valueText(value), {.numeric = true, .strong = true});
        // Dragging sends no change signal, so the handler must update the text itself. The label
        // can be held by pointer because it sits in the same table row as the slider. The key is
        // copied, as the control belongs to data that the next load may replace.
        connect(slider, &DriverSlider::moved, this,
            [this, key = control.key, shown, valueText](double moved) {
                _valuation->drag(key, moved);
                shown->setText(valueText(moved));
            });
        // With the card as its context object, the queued commit is also dropped if the card is
        // destroyed before it runs.
        connect(slider, &DriverSlider::released, this, [this, key = control.key](double released) {
            // Rebuilding removes the slider that sent this: let its handler finish first.
            QMetaObject::invokeMethod(
                this, [this, key, released] { _valuation->commit(key, released); },
                Qt::QueuedConnection);
        });
        auto *label = CompactTable::text(control.label, {.maxLines = 2});
        // The last field is true for a driver with a committed override, which sets its row apart
        // from those still at their default.
        rows.append({{label, slider, shown}, QStringLiteral("orvexval-driver-") + control.key, {},
            nullptr, c.overrides().find(control.key) != nullptr});
    }
    auto *frame = new ToneBox({.padding = {1, 1, 1, 1}});
    frame->column()->addWidget(new CompactTable(columns, rows));
    column->addWidget(frame);
    return box;
}

// Shows the check in whichever state the controller reports: not yet run, running, failed or
// finished. An error and an earlier result are tested separately, so neither test rules out the
// other.
QWidget *OrvexValCard::aiCheckPanel()
{
    const OrvexValController &c = *_valuation;
    auto *panel = new ToneBox({.fill = &faintTeal, .padding = {14, 14, 14, 14}});
    panel->setObjectName(QStringLiteral("orvexval-ai-check"));
    auto *header = new QHBoxLayout;
    header->addWidget(new StyledText(QStringLiteral("AI Check"), {13, 700}, &ink), 1);
    // The ring takes the button's place during a run, so a second check cannot be started from
    // here; the controller refuses one as well.
    if (c.aiRunning()) {
        auto *ring = new ProgressRing(18, 2, &accent);
        ring->setObjectName(QStringLiteral("orvexval-ai-loading"));
        header->addWidget(ring);
    } else {
        auto *run = new KitButton(KitButton::Kind::outlined,
            c.aiCheck() ? QStringLiteral("Run again") : QStringLiteral("Run AI Check"));
        run->setObjectName(QStringLiteral("orvexval-ai-button"));
        run->setGlyph(stockIcon(57527), 16);
        connect(run, &QAbstractButton::clicked, this, [this] { _valuation->runAiCheck(); });
        header->addWidget(run);
    }
    panel->column()->addLayout(header);
    panel->column()->addSpacing(4);
    panel->column()->addWidget(note(c.aiRunning()
            ? QStringLiteral("Auditing the model against the market price…")
            : QStringLiteral("An AI analyst red-teams these numbers once, when you ask. It uses "
                             "AI tokens and never runs on its own.")));
    // The server's message is used when there is one, otherwise a general sentence, so a failed
    // check is never silent.
    if (const auto &failure = c.aiError()) {
        panel->column()->addSpacing(8);
        auto *error = note(failure->apiMessage.value_or(
                               QStringLiteral("AI Check could not be completed right now.")),
            &negative);
        error->setObjectName(QStringLiteral("orvexval-ai-error"));
        panel->column()->addWidget(error);
    }
    // A result is left out while a new check runs, so old findings do not stand beside the
    // progress ring.
    if (c.aiCheck() && !c.aiRunning()) {
        panel->column()->addSpacing(10);
        panel->column()->addWidget(aiResult(*c.aiCheck()));
    }
    return panel;
}

// Lays out the verdict, the audit notes and, if the model was run again with suggested changes,
// both valuations side by side for comparison. The check must be finished; the caller tests for
// that.
QWidget *OrvexValCard::aiResult(const OrvexValAiCheck &check)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-ai-result"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *verdict = new QHBoxLayout;
    verdict->setSpacing(10);
    verdict->addWidget(new VerdictTag(verdictChip(check.verdict)));
    auto *headline = new StyledText(check.headline, {13, 600}, &ink);
    headline->setMaxLines(3);
    verdict->addWidget(headline, 1);
    column->addLayout(verdict);
    column->addSpacing(8);
    // Each note gets a row of its own with the bullet aligned to the top, so wrapped lines stay
    // clear of the bullet.
    for (const QString &line : check.auditNotes) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->addWidget(new StyledText(QStringLiteral("• "), {12, 400}, &ink), 0, Qt::AlignTop);
        row->addWidget(note(line, &ink), 1);
        column->addLayout(row);
    }
    if (check.aiAdjustedValuation) {
        column->addSpacing(10);
        auto *adjusted = new ToneBox({.fill = &paper, .padding = {12, 12, 12, 12}});
        adjusted->setObjectName(QStringLiteral("orvexval-ai-adjusted"));
        adjusted->column()->addWidget(
            scenarioLine(QStringLiteral("Deterministic fair value"), check.baseline));
        adjusted->column()->addWidget(
            scenarioLine(QStringLiteral("AI-adjusted fair value"), check.aiAdjustedValuation));
        adjusted->column()->addSpacing(4);
        adjusted->column()->addWidget(note(
            QStringLiteral("Computed by the OrvexVal model from the suggested driver changes (")
            + deltasText(check.overrideDeltas)
            + QStringLiteral("). The AI does not set a price.")));
        // Names the drivers whose suggested values were cut to their range, so the user can tell
        // why a change is smaller than proposed.
        if (!check.clampedOverrides.isEmpty()) {
            QStringList keys;
            for (const QString &key : check.clampedOverrides)
                keys.append(titled(key));
            adjusted->column()->addWidget(note(QStringLiteral("Limited to the allowed range: ")
                + keys.join(QStringLiteral(", ")) + QLatin1Char('.')));
        }
        // The controller makes the same canApply test before it applies anything, so the button
        // appears only when a click can get past it.
        if (check.canApply()) {
            auto *apply = new KitButton(KitButton::Kind::text, QStringLiteral("Apply to Sliders"));
            apply->setObjectName(QStringLiteral("orvexval-ai-apply"));
            connect(
                apply, &QAbstractButton::clicked, this, [this] { _valuation->applyAiSliders(); });
            adjusted->column()->addWidget(apply, 0, Qt::AlignRight);
        }
        column->addWidget(adjusted);
    } else if (!check.adjustmentNote.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(note(check.adjustmentNote));
    }
    return box;
}

} // namespace orvex
