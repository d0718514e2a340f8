/*
 * Draws the card that offers to gather a preflight's source plan and follows the job doing it. The
 * whole state is one input value: setInput compares it with the last one, then either makes the
 * card again through rebuild or swaps just the button row. The card starts no work itself; its
 * buttons emit signals, and what follows from them shows once a new input is handed in. Every text
 * is therefore a function of the input, and nothing edits a label in place.
 */
#include "app/research/builder/orvex_research_preparation_view.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/builder/orvex_research_qualification_preview.h"
#include "app/research/orvex_research_json.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

using research::at;
using research::textForm;

constexpr char32_t kPrepareIcon = 0xf045;

// Joins the progress as "completed / expected · stage", so 3 of 8 in stage "fetch" reads "3 / 8 ·
// fetch". Each part falls back to "unknown" by itself, which keeps the line's shape when the
// progress is incomplete.
QString progressLine(const json::Object &progress)
{
    const QString unknown = QStringLiteral("unknown");
    return textForm(at(progress, "completed"), unknown) + QStringLiteral(" / ")
        + textForm(at(progress, "expected"), unknown) + QStringLiteral(" · ")
        + textForm(at(progress, "stage"), unknown);
}

// The order matters: a request in flight hides the retry wording, so a retry that is under way
// reads "Preparing…" like a first attempt.
QString prepareLabel(const OrvexResearchPreparationViewInput &input)
{
    if (input.busy)
        return QStringLiteral("Preparing…");
    if (input.pendingRequest)
        return QStringLiteral("Retry preparation request");
    return QStringLiteral("Prepare evidence");
}

} // namespace

OrvexResearchPreparationView::OrvexResearchPreparationView(QWidget *parent)
    : QWidget(parent), _column(builderColumn(this, 0))
{
    setObjectName(QStringLiteral("orvex-research-preparation"));
    _column->setContentsMargins(14, 14, 14, 14);
    rebuild();
}

// Picks the cheapest update that is still right. Plan, job and error shape the card's body; the
// other fields reach the screen through the button row alone. A new input field that the body
// shows must join the sameCard comparison, or its changes would not be drawn.
void OrvexResearchPreparationView::setInput(const OrvexResearchPreparationViewInput &input)
{
    if (input == _input)
        return;
    const bool sameCard
        = input.plan == _input.plan && input.job == _input.job && input.error == _input.error;
    _input = input;
    // There is no button row while the card is empty, so this case also goes to rebuild, which
    // keeps the card hidden and returns early.
    if (!sameCard || !_buttons) {
        rebuild();
        return;
    }
    // Only what the buttons say changed: the card keeps its texts.
    QLayout *column = _content->layout();
    QWidget *fresh = buttons();
    // replaceWidget hands back the layout item of the old row, which the caller owns, and leaves
    // the old widget alive; hence the two deletes. Replacing in place keeps the row at its
    // position in the column.
    delete column->replaceWidget(_buttons, fresh);
    delete _buttons;
    _buttons = fresh;
}

void OrvexResearchPreparationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardDecoration(painter, QRectF(rect()));
}

// Makes the content again from _input. Only a plan or a job opens the card; an error alone leaves
// it hidden.
void OrvexResearchPreparationView::rebuild()
{
    // The button row is a descendant of the content and dies with it, so its pointer is cleared
    // too; setInput would otherwise replace a deleted widget.
    delete _content;
    _content = nullptr;
    _buttons = nullptr;
    const bool empty = _input.plan.empty() && !_input.job;
    if (empty) {
        hide();
    } else if (_hiddenWhileEmpty) {
        // Shown again only if this method hid it before. A card that already had content keeps
        // whatever visibility its owner gave it.
        show();
    }
    // Stored before the early return, so that the next rebuild with content knows it has to undo
    // the hiding.
    _hiddenWhileEmpty = empty;
    if (empty)
        return;
    _content = new QWidget(this);
    QVBoxLayout *column = builderColumn(_content, 0);
    column->addWidget(new StyledText(QStringLiteral("Prepare source evidence"), {15, 700}, &ink));
    column->addSpacing(4);
    column->addWidget(builderText(
        QStringLiteral("This explicit step retrieves and stores the bounded source plan below. It "
                       "does not start a paid research run. Successful preparation fetches a fresh "
                       "preflight; paid confirmation remains a separate step."),
        {12}, &muted));
    const std::vector<const json::Object *> items = builderObjectsIn(_input.plan, "items");
    // Of 12 plan items the first 8 get a line, and no line mentions the other 4.
    const auto listed = std::min<std::size_t>(items.size(), maxPlanItems);
    for (std::size_t i = 0; i < listed; ++i) {
        column->addSpacing(6);
        column->addWidget(builderText(
            textForm(at(*items[i], "family"), QStringLiteral("Source data")) + QStringLiteral(" · ")
                + textForm(at(*items[i], "reason"), QStringLiteral("Repair required")),
            {12}, &ink));
    }
    // The reasons that cannot be repaired are listed without a limit, unlike the plan items. A
    // value that is not an array is skipped.
    const json::Value *unrepairable = at(_input.plan, "unrepairable_reasons");
    if (unrepairable && unrepairable->is_array()) {
        for (const json::Value &reason : unrepairable->get_array())
            column->addWidget(builderText(textForm(&reason), {12}, &warningAmber));
    }
    if (_input.job)
        column->addWidget(jobSection(*_input.job));
    if (_input.error) {
        StyledText *error = builderText(*_input.error, {12}, &warningAmber);
        error->setObjectName(QStringLiteral("orvex-research-preparation-error"));
        column->addWidget(error);
    }
    column->addSpacing(10);
    _buttons = buttons();
    column->addWidget(_buttons);
    _column->addWidget(_content);
}

// Builds the job's part of the card: status and progress, the reason if there is one, then the
// qualification the job has reached. The widget has no parent until rebuild adds it to the column.
QWidget *OrvexResearchPreparationView::jobSection(const OrvexResearchPreparationJob &job)
{
    auto *section = new QWidget;
    QVBoxLayout *column = builderColumn(section, 0);
    column->addSpacing(10);
    QLabel *status = selectableBuilderText(QStringLiteral("Preparation for ") + job.symbol
            + QStringLiteral(": ") + job.status + u'\n' + progressLine(job.progress),
        {12}, &ink);
    status->setObjectName(QStringLiteral("orvex-research-preparation-status"));
    column->addWidget(status);
    if (job.reason)
        column->addWidget(builderText(*job.reason, {12}, &warningAmber));
    // The preview would turn an empty qualification into a "not available" text, so it is left out
    // until the job has one.
    if (!job.qualification.empty()) {
        column->addSpacing(12);
        column->addWidget(
            new StyledText(QStringLiteral("Latest preparation result"), {12, 600}, &ink));
        column->addWidget(new OrvexResearchQualificationPreview(job.qualification));
    }
    if (job.status == u"succeeded") {
        column->addWidget(builderText(
            QStringLiteral("Preparation finished. Review the fresh preflight and explicitly "
                           "confirm a paid run only if you want one."),
            {12}, &ink));
    }
    return section;
}

// Makes a fresh row from _input, for rebuild and for the swap in setInput. The prepare button is
// always there and follows canPrepare alone; busy changes its label, not its enabled state.
// Refresh and cancel exist only while there is a job that has not ended, and are disabled during a
// request.
QWidget *OrvexResearchPreparationView::buttons()
{
    auto *row = new QWidget;
    auto *wrap = new FlowLayout(row, 8, 6);
    auto *prepare = new KitButton(KitButton::Kind::text, prepareLabel(_input));
    prepare->setObjectName(QStringLiteral("orvex-research-prepare-button"));
    prepare->setGlyph(kPrepareIcon, 16);
    prepare->setEnabled(_input.canPrepare);
    connect(
        prepare, &QAbstractButton::clicked, this, &OrvexResearchPreparationView::prepareRequested);
    wrap->addWidget(prepare);
    if (_input.job && !_input.job->isTerminal()) {
        auto *refresh = new KitButton(KitButton::Kind::text, QStringLiteral("Refresh status"));
        refresh->setObjectName(QStringLiteral("orvex-research-refresh-preparation-button"));
        auto *cancel = new KitButton(KitButton::Kind::text, QStringLiteral("Cancel preparation"));
        cancel->setObjectName(QStringLiteral("orvex-research-cancel-preparation-button"));
        for (KitButton *button : {refresh, cancel}) {
            button->setEnabled(!_input.busy);
            wrap->addWidget(button);
        }
        connect(refresh, &QAbstractButton::clicked, this,
            &OrvexResearchPreparationView::refreshRequested);
        connect(cancel, &QAbstractButton::clicked, this,
            &OrvexResearchPreparationView::cancelRequested);
    }
    return row;
}

} // namespace orvex

#include "moc_orvex_research_preparation_view.cpp"
