/*
 * Builds the dialog in which a research run is configured, checked and started, and ties it to a
 * controller that it owns. Data flows one way: the controller emits changed, and refresh pushes
 * its whole state into the widgets. User actions go back as controller calls, with configuration
 * edits passing through a gate that asks before an unconfirmed submission is forgotten. The
 * closing function at the end puts the sheet into a modal overlay, connects its signals, starts
 * it, and waits for either a created run or a dismissal.
 */
#include "app/research/builder/orvex_research_builder_sheet.h"

#include "app/research/builder/orvex_research_builder_sheet_text.h"
#include "app/research/builder/orvex_research_builder_steps.h"
#include "app/research/builder/orvex_research_model_assignments_panel.h"
#include "app/research/builder/orvex_research_preflight_summary.h"
#include "app/research/builder/orvex_research_preparation_view.h"
#include "app/ui/box_painting.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kBuilderGlyph = 0xEA4B;
constexpr char32_t kCloseGlyph = 0xE5CD;
constexpr char32_t kReadinessGlyph = 0xF0C5;
constexpr char32_t kStartGlyph = 0xE037;
constexpr char32_t kDenialGlyph = 0xE897;

// The sheet's frame: square top corners, rounded bottom ones, a hairline border.
class SheetFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel pen on pixel centres, so the straight edges stay
        // crisp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.moveTo(box.topLeft());
        path.lineTo(box.topRight());
        // Angles count counter-clockwise from three o'clock, so the sweep of -90 runs clockwise
        // from the right edge to the bottom. The 12 pixel square gives a radius of 6: the arc goes
        // from 6 above the corner to 6 left of it, and arcTo draws the joining side by itself.
        path.arcTo(QRectF(box.right() - 12, box.bottom() - 12, 12, 12), 0, -90);
        // Starts at the bottom, 270 degrees, and turns clockwise up to the left edge; closing the
        // path then draws the left side.
        path.arcTo(QRectF(box.left(), box.bottom() - 12, 12, 12), 270, -90);
        path.closeSubpath();
        painter.fillPath(path, surface());
        painter.setPen(QPen(line(), 1));
        painter.drawPath(path);
    }
};

// A hairline along one edge of a bar.
class EdgeBar : public QWidget {
public:
    explicit EdgeBar(bool bottomEdge) : _bottomEdge(bottomEdge) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // In a bar 60 pixels high, the line lies in row 59 for a bottom edge and in row 0 for a
        // top edge.
        painter.fillRect(QRect(0, _bottomEdge ? height() - 1 : 0, width(), 1), line());
    }

private:
    bool _bottomEdge;
};

} // namespace

// Creates the controller first, because the steps take a reference to it as they are built. The
// widgets are then stacked in reading order, with header and footer outside the scroll area so
// that they stay visible.
OrvexResearchBuilderSheet::OrvexResearchBuilderSheet(std::shared_ptr<OrvexResearchApi> research,
    Clock &clock, OrvexResearchBuilderSetup setup, QWidget *parent)
    : QWidget(parent),
      _builder(std::make_unique<OrvexResearchBuilderController>(
          std::move(research), clock, std::move(setup)))
{
    setObjectName(QStringLiteral("orvex-research-builder-sheet"));
    auto *frame = new SheetFrame(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    // One pixel stays free at the left, right and bottom, so the children do not cover the frame's
    // border there.
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 16, 16, 16);
    _column->setSpacing(14);
    // The steps get this function instead of changing the configuration directly, so each edit
    // they pass to it goes through the check in edit.
    const OrvexResearchBuilderEdit editor
        = [this](std::function<void()> change) { edit(std::move(change)); };
    _bannerSlot = new QWidget;
    _bannerLayout = new QVBoxLayout(_bannerSlot);
    _bannerLayout->setContentsMargins(0, 0, 0, 0);
    _column->addWidget(_bannerSlot);
    // The card exists only for a clone; otherwise refresh must test the pointer before using it.
    if (_builder->isCloneMode()) {
        _cloneCard = new OrvexResearchCloneCard(*_builder->cloneDraft(), *_builder);
        _column->addWidget(_cloneCard);
    }
    _symbolStep = new OrvexResearchSymbolStep(*_builder, editor);
    _presetStep = new OrvexResearchPresetStep(*_builder, editor);
    _analystStep = new OrvexResearchAnalystStep(*_builder, editor);
    _budgetStep = new OrvexResearchBudgetStep(*_builder, editor);
    _summary = new OrvexResearchPreflightSummary;
    _preparation = new OrvexResearchPreparationView;
    _confirmationStep = new OrvexResearchConfirmationStep(*_builder);
    _column->addWidget(_symbolStep);
    _column->addWidget(_presetStep);
    _column->addWidget(_analystStep);
    // Reserves the place between the analysts and the budget. The assignments panel needs a
    // catalogue and a preset, so refreshAssignments adds it later.
    _assignmentsSlot = new QVBoxLayout;
    _assignmentsSlot->setContentsMargins(0, 0, 0, 0);
    _column->addLayout(_assignmentsSlot);
    _column->addWidget(_budgetStep);
    _column->addWidget(_summary);
    _column->addWidget(_preparation);
    _column->addWidget(_confirmationStep);
    // Takes up spare height at the end, so the steps keep together at the top when the sheet is
    // taller than they need.
    _column->addStretch(1);

    connect(_summary, &OrvexResearchPreflightSummary::runPreflightRequested, this,
        [this] { spawn(this, checkReadiness(), &ignoreFailure); });
    connect(_preparation, &OrvexResearchPreparationView::prepareRequested, this,
        [this] { spawn(this, _builder->prepareEvidence(), &ignoreFailure); });
    connect(_preparation, &OrvexResearchPreparationView::refreshRequested, this,
        [this] { spawn(this, _builder->refreshPreparation(), &ignoreFailure); });
    connect(_preparation, &OrvexResearchPreparationView::cancelRequested, this,
        [this] { spawn(this, _builder->cancelPreparation(), &ignoreFailure); });

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("orvex-research-builder-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(content);
    // Neither the viewport nor the content fills its background, which lets the frame's surface
    // show through.
    _scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    layout->addWidget(_scroll, 1);
    layout->addWidget(buildFooter());

    // Connected only when the footer exists too, because refresh touches the widgets of every
    // section.
    connect(_builder.get(), &OrvexResearchBuilderController::changed, this,
        &OrvexResearchBuilderSheet::refresh);
    // Shows the controller's initial state without waiting for its first change.
    refresh();
}

OrvexResearchBuilderSheet::~OrvexResearchBuilderSheet()
{
    // Late answers find a disposed controller and change nothing.
    _builder->dispose();
}

// Kept apart from the constructor so that the caller can connect to the sheet's signals before the
// controller begins to work.
void OrvexResearchBuilderSheet::start()
{
    spawn(this, _builder->initialize(), &ignoreFailure);
}

QWidget *OrvexResearchBuilderSheet::buildHeader()
{
    auto *header = new EdgeBar(true);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 14, 13);
    row->setSpacing(12);
    auto *mark = new IconGlyph(kBuilderGlyph, 16, &accent);
    auto *markBox = new QWidget;
    auto *markLayout = new QHBoxLayout(markBox);
    markLayout->setContentsMargins(8, 8, 8, 8);
    markLayout->addWidget(mark);
    markBox->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(faintTeal().name()));
    row->addWidget(markBox, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _title = new StyledText(_builder->isCloneMode() ? QStringLiteral("Clone OrvexResearch Run")
                                                    : QStringLiteral("New OrvexResearch Run"),
        {15, 700}, &ink);
    _title->setObjectName(QStringLiteral("orvex-research-builder-title"));
    titles->addWidget(_title);
    auto *subtitle = new StyledText(QStringLiteral("Configure symbol, explicit horizon, preset, "
                                                   "analysts, and preflight bounds before paid "
                                                   "confirmation."),
        {12}, &muted);
    subtitle->setMaxLines(2);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    auto *close = new KitIconButton(kCloseGlyph, &muted);
    close->setObjectName(QStringLiteral("orvex-research-builder-close-button"));
    close->setToolTip(QStringLiteral("Close builder (Esc)"));
    close->setAccessibleName(QStringLiteral("Close builder"));
    // Closes through handleDismiss, like Cancel and the overlay's own dismissal, so an unresolved
    // submission is asked about on each of these ways out.
    connect(close, &KitIconButton::clicked, this, &OrvexResearchBuilderSheet::handleDismiss);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// Creates the two action buttons as members, since refresh updates their label, busy state and
// availability; Cancel stays as built.
QWidget *OrvexResearchBuilderSheet::buildFooter()
{
    auto *footer = new EdgeBar(false);
    auto *flow = new FlowLayout(footer, 10, 8, Qt::AlignRight);
    flow->setContentsMargins(16, 12, 12, 14);
    auto *cancel = new KitButton(KitButton::Kind::text, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("orvex-research-cancel-button"));
    connect(cancel, &KitButton::clicked, this, &OrvexResearchBuilderSheet::handleDismiss);
    _checkReadiness = new KitButton(KitButton::Kind::outlined, QStringLiteral("Check Readiness"));
    _checkReadiness->setObjectName(QStringLiteral("orvex-research-check-readiness-button"));
    _checkReadiness->setGlyph(kReadinessGlyph, 16);
    connect(_checkReadiness, &KitButton::clicked, this,
        [this] { spawn(this, checkReadiness(), &ignoreFailure); });
    _start = new KitButton(KitButton::Kind::filled, QStringLiteral("Start Paid Research Run"));
    _start->setObjectName(QStringLiteral("orvex-research-start-run-button"));
    _start->setGlyph(kStartGlyph, 16);
    connect(_start, &KitButton::clicked, this, [this] { spawn(this, submit(), &ignoreFailure); });
    for (KitButton *button : {cancel, _checkReadiness, _start}) {
        button->setFixedButtonHeight(32);
        flow->addWidget(button);
    }
    return footer;
}

// Asks for enough height to show the content without scrolling. A scroll area does not report this
// itself, so the height around the viewport is added to the content's own hint.
QSize OrvexResearchBuilderSheet::sizeHint() const
{
    const QWidget *content = _scroll->widget();
    // The chrome is what the viewport leaves over: a sheet of 700 with a viewport of 560 has 140,
    // and content of 900 then gives a hint of 1040. The fixed 140 is used while the sheet has no
    // height.
    const int chrome = height() > 0 ? height() - _scroll->viewport()->height() : 140;
    return {920, chrome + content->sizeHint().height()};
}

// Copies the controller's state into all sections, whichever part of it changed. It runs on every
// changed signal, so it must be cheap and must not itself change the controller.
void OrvexResearchBuilderSheet::refresh()
{
    const OrvexResearchBuilderController &b = *_builder;
    refreshBanner();
    if (_cloneCard)
        _cloneCard->refresh(b);
    _symbolStep->refresh(b);
    _presetStep->refresh(b);
    _analystStep->refresh(b);
    refreshAssignments();
    _budgetStep->refresh(b);
    _summary->setInput({.preview = b.preview(),
        .checking = b.checkingReadiness(),
        .readinessError = b.readinessError(),
        .stale = b.isPreflightStale(),
        .expired = b.isPreflightExpired(),
        .expiresAt = b.previewExpiresAt(),
        .optionalAnalystDeltas = b.optionalAnalystDeltas(),
        .selectedAnalysts = b.selectedAnalysts(),
        .canRunPreflight = b.canRunPreflight()});
    // Before the first preflight there is no plan, and the view gets an empty object in its place.
    _preparation->setInput({.plan = b.preview() ? b.preview()->preparation : json::Object(),
        .job = b.preparationJob(),
        .error = b.preparationError(),
        .busy = b.preparationBusy(),
        .pendingRequest = b.hasPendingPreparationRequest(),
        .canPrepare = b.canPrepareEvidence()});
    _confirmationStep->refresh(b);

    _checkReadiness->setText(
        b.preview() ? QStringLiteral("Re-check Readiness") : QStringLiteral("Check Readiness"));
    _checkReadiness->setBusy(b.checkingReadiness());
    _checkReadiness->setEnabled(b.canRunPreflight());
    _start->setText(orvexResearchStartButtonLabel(b));
    _start->setBusy(b.submitState() == OrvexResearchSubmitState::submitting);
    _start->setEnabled(b.canSubmit());
    // The label may have changed length, so the footer's layout is told to ask the buttons for
    // their size again.
    _start->updateGeometry();
    _checkReadiness->updateGeometry();
    // The content's height may differ now; the overlay listens to this and places the sheet anew.
    emit contentResized();
}

// Shows at most one banner, chosen in the order loading, error, denial, and rebuilds it only when
// its kind or text changes.
void OrvexResearchBuilderSheet::refreshBanner()
{
    const OrvexResearchBuilderController &b = *_builder;
    enum class Kind { none, loading, error, denial };
    Kind kind = Kind::none;
    QString message;
    // A reload with a catalogue already at hand shows no loading banner, because the form remains
    // usable.
    if (b.catalogLoading() && !b.catalogPreview()) {
        kind = Kind::loading;
    } else if (b.catalogError() && !b.catalogError()->isEmpty()) {
        kind = Kind::error;
        message = *b.catalogError();
    } else if (const std::optional<QString> denial = b.catalogDenialMessage();
               denial && !denial->isEmpty()) {
        kind = Kind::denial;
        message = *denial;
    }
    // Kind and text together identify the banner. The same text gives "2Offline" as an error and
    // "3Offline" as a denial, so a change of kind alone still rebuilds it. Without this check each
    // refresh would replace the banner, even under the user's pointer.
    const QString shown = QString::number(int(kind)) + message;
    if (shown == _shownBanner)
        return;
    _shownBanner = shown;
    // Deleting the widget also takes it out of its layout. The pointer is cleared at once, because
    // the case of no banner leaves it unset.
    delete _banner;
    _banner = nullptr;
    if (kind == Kind::loading) {
        _banner = new QWidget;
        _banner->setObjectName(QStringLiteral("orvex-research-catalog-loading"));
        auto *row = new QHBoxLayout(_banner);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        row->addWidget(new ProgressRing(16, 2, &accent));
        row->addWidget(
            new StyledText(
                QStringLiteral("Loading OrvexResearch catalog and admission policy…"), {12}, &ink),
            1);
    } else if (kind == Kind::error) {
        _banner = new Notice(message, NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry"),
                QStringLiteral("orvex-research-catalog-retry-button"),
                [this] { spawn(this, _builder->loadCatalog(), &ignoreFailure); }});
        _banner->setObjectName(QStringLiteral("orvex-research-catalog-error"));
    } else if (kind == Kind::denial) {
        _banner = new Notice(message, NoticeTone::caution, kDenialGlyph);
        _banner->setObjectName(QStringLiteral("orvex-research-catalog-denial-banner"));
    }
    if (_banner)
        _bannerLayout->addWidget(_banner);
    // An empty slot is hidden, otherwise the column's spacing would leave a gap above the first
    // step.
    _bannerSlot->setVisible(_banner != nullptr);
}

// Shows the model choices once both a catalogue and a preset are there. The panel is built on
// first need, then updated or hidden but not rebuilt.
void OrvexResearchBuilderSheet::refreshAssignments()
{
    const OrvexResearchBuilderController &b = *_builder;
    const OrvexResearchPreset *preset = b.selectedPreset();
    if (!b.catalogPreview() || !preset) {
        if (_assignments)
            _assignments->hide();
        return;
    }
    OrvexResearchModelAssignmentsValues values {.catalog = b.catalogPreview()->catalog,
        .preset = *preset,
        .selectedAnalysts = b.selectedAnalysts(),
        .roleOverrides = b.roleOverrides(),
        .resolvedRoles = b.preview() ? b.preview()->roles : QList<OrvexResearchResolvedRole>(),
        .enabled = b.submitState() != OrvexResearchSubmitState::submitting};
    if (!_assignments) {
        _assignments = new OrvexResearchModelAssignments(
            values,
            [this](const QString &role, const std::optional<OrvexResearchRoleOverride> &chosen) {
                // A withdrawn choice arrives as nullopt and is passed on as an empty model id.
                const QString model = chosen ? chosen->modelId : QString();
                edit([this, role, model] { _builder->setRoleModelOverride(role, model); });
            },
            [this] { edit([this] { _builder->resetRoleOverrides(); }); });
        _assignmentsSlot->addWidget(_assignments);
    } else {
        _assignments->setValues(values);
    }
    _assignments->show();
}

// Runs a configuration change at once, unless a submission with an unclear outcome would be lost
// by it; then the user decides first.
void OrvexResearchBuilderSheet::edit(std::function<void()> change)
{
    // hasUnresolvedSubmission also holds while a request is in flight, so the state is tested as
    // well and the question is limited to the ambiguous case.
    if (_builder->submitState() != OrvexResearchSubmitState::ambiguous
        || !_builder->hasUnresolvedSubmission()) {
        change();
        return;
    }
    // The field the user typed into shows the kept configuration again until they agree.
    refresh();
    Question question {QStringLiteral("Discard the unconfirmed submission?"),
        QStringLiteral("The server has not confirmed whether the last paid run started. Editing "
                       "the configuration forgets that submission, so it can no longer be "
                       "retried with the same idempotency key."),
        QStringLiteral("Discard and Edit"), true};
    spawn(this,
        ask(std::move(question),
            [this, change = std::move(change)] {
                // The old submission is dropped before the change, so the new configuration is
                // never held together with the old key. If the user declines, neither call is
                // made.
                _builder->discardUnresolvedSubmission();
                change();
            }),
        &ignoreFailure);
}

// Shows one question at a time and calls agreed only on a yes. Both parameters are taken by value,
// so they live in the coroutine while the dialog is open.
QCoro::Task<> OrvexResearchBuilderSheet::ask(Question question, std::function<void()> agreed)
{
    // A second request during an open question is dropped together with its action. Typing on in a
    // field therefore does not stack up dialogs.
    if (_asking)
        co_return;
    _asking = true;
    QPointer<OrvexResearchBuilderSheet> self(this);
    const ConfirmationOptions options {.isDestructive = question.destructive};
    const bool yes = co_await showConfirmationDialog(
        this, question.title, question.message, question.confirm, options);
    // The sheet may be gone when the dialog closes. The agreed functions use it, so they must not
    // run then.
    if (!self)
        co_return;
    // Released before agreed runs, so that the action may itself ask another question.
    _asking = false;
    if (yes)
        agreed();
}

// Closes at once when nothing is open; otherwise it asks first. Agreeing only closes the sheet:
// the controller stored the submission before sending it, so nothing has to be saved here.
void OrvexResearchBuilderSheet::handleDismiss()
{
    if (!_builder->hasUnresolvedSubmission()) {
        emit closed();
        return;
    }
    Question question {QStringLiteral("Close the builder?"),
        QStringLiteral("The server has not confirmed whether this paid run started. The "
                       "submission is kept: opening the builder again offers its retry with the "
                       "same idempotency key."),
        QStringLiteral("Close Builder")};
    spawn(this, ask(std::move(question), [this] { emit closed(); }), &ignoreFailure);
}

QCoro::Task<> OrvexResearchBuilderSheet::checkReadiness()
{
    co_await _builder->checkReadiness();
}

// Passes the controller's submission on as a created signal. Without a response nothing is emitted
// and the sheet stays open, showing the state the controller has set.
QCoro::Task<> OrvexResearchBuilderSheet::submit()
{
    QPointer<OrvexResearchBuilderSheet> self(this);
    // The wait can outlast the sheet, which is why self is tested before the signal is emitted.
    const std::optional<OrvexResearchCreateResponse> response = co_await _builder->submit();
    if (self && response)
        emit created(*response);
}

// Opens the builder over the given context and returns the created run, or nullopt if the user
// closed it. The overlay's answer is only awaited, not read; the result travels through the shared
// response.
QCoro::Task<std::optional<OrvexResearchCreateResponse>> showOrvexResearchBuilderSheet(
    QWidget *context, std::shared_ptr<OrvexResearchApi> research, Clock &clock,
    OrvexResearchBuilderSetup setup)
{
    auto *sheet = new OrvexResearchBuilderSheet(std::move(research), clock, std::move(setup));
    auto *overlay = new ModalOverlay(context, sheet, 920);
    overlay->setAccessibleName(QStringLiteral("Dismiss OrvexResearch Builder"));
    // Reads the sheet's hint at the moment of placing, so one function serves for the first
    // placement and for later ones.
    const auto place = [sheet](QSize offered) {
        return orvexResearchBuilderSheetPlacement(offered, sheet->sizeHint().height());
    };
    overlay->setPlacement(place);
    overlay->setDismissHandler([sheet] { sheet->handleDismiss(); });
    // Shared between this coroutine and the created handler, so the value stays valid for
    // whichever of them lasts longer.
    auto response = std::make_shared<std::optional<OrvexResearchCreateResponse>>();
    // Setting the same placement again makes the overlay use the new content height.
    QObject::connect(sheet, &OrvexResearchBuilderSheet::contentResized, overlay,
        [overlay, place] { overlay->setPlacement(place); });
    QObject::connect(sheet, &OrvexResearchBuilderSheet::created, overlay,
        [overlay, response](const OrvexResearchCreateResponse &created) {
            *response = created;
            // The response is stored before this line, because finishing the overlay is what lets
            // the waiting coroutine go on and read it.
            overlay->finish(1);
        });
    QObject::connect(sheet, &OrvexResearchBuilderSheet::closed, overlay,
        [overlay] { overlay->finish(ModalOverlay::dismissed); });
    // Started after the connections are made, so no signal from the sheet is missed.
    sheet->start();
    co_await overlay->answer();
    co_return *response;
}

} // namespace orvex

#include "moc_orvex_research_builder_sheet.cpp"
#include "moc_orvex_research_builder_steps.cpp"
