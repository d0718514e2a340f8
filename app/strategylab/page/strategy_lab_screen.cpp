/*
 * Draws the page from the controller's state. The changed signal runs refresh, which picks one
 * page state and builds new content only when that state differs from the one on display or the
 * content is gone. In the lab state, refreshLab then updates the recent runs, the open run, the
 * notice, the prompt row and the result inside the existing layout. The recent runs and the result
 * each keep a snapshot of the values they were built from, so unrelated changes such as typing do
 * not rebuild them. User actions go to the controller, and its next signal brings the new state
 * back here.
 */
#include "app/strategylab/page/strategy_lab_screen.h"

#include "app/shared/page_context.h"
#include "app/strategylab/page/strategy_lab_compile_panels.h"
#include "app/strategylab/page/strategy_lab_confirmation.h"
#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/strategylab/page/strategy_lab_recent_runs.h"
#include "app/strategylab/page/strategy_lab_run_view.h"
#include "app/strategylab/page/strategy_lab_trades_file.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Counts QString units, so a prompt of 120 characters from the basic plane reads "120/4000".
QString promptCounter(qsizetype length)
{
    return QStringLiteral("%1/%2").arg(length).arg(StrategyLabScreenController::kMaxPromptLength);
}

// A frameless vertical scroller that follows its column as it grows: a panel added below, or
// text that wraps onto more lines, asks it to size the column again.
class FollowingScrollArea : public QScrollArea {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the column handles its own event. Posting instead of sending lets
        // the column's layout update first, so the scroller then measures the new size and not the
        // old one.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        return QScrollArea::eventFilter(watched, event);
    }
};

QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new FollowingScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The filter compares the watched object with widget(), so it works only for the content that
    // was handed to setWidget above.
    content->installEventFilter(scroll);
    return scroll;
}

} // namespace

PageHost *makeStrategyLabPage(const PageContext &context)
{
    return new StrategyLabScreen(context, &saveStrategyLabTradesCsv);
}

// The controller starts inactive, so nothing is requested until the first setActive(true). The
// refresh at the end still runs, because _content is null at that point and the page needs its
// first, empty content.
StrategyLabScreen::StrategyLabScreen(
    const PageContext &context, StrategyLabSaveCsv saveCsv, QWidget *parent)
    : QWidget(parent),
      _controller(new StrategyLabScreenController(context.api, false, this)),
      _saveCsv(std::move(saveCsv))
{
    _slot = strategyLabColumn(this);
    connect(_controller, &StrategyLabScreenController::changed, this, &StrategyLabScreen::refresh);
    // Only text set by the page is written into the field. A plain changed signal updates just the
    // counter, so typing is not overwritten by its own echo. The field is null while the lab is
    // not built.
    connect(
        _controller, &StrategyLabScreenController::promptSet, this, [this](const QString &text) {
            if (_prompt)
                _prompt->setText(text);
        });
    refresh();
}

void StrategyLabScreen::setActive(bool active)
{
    _controller->setActive(active);
}

// The order is the rule here: a page answer wins over an error, and an error wins over loading. A
// reload that is running or has failed therefore leaves the earlier answer on display, and the
// spinner and failure states appear only while there is no answer at all.
StrategyLabScreen::Shown StrategyLabScreen::shownState() const
{
    if (const std::optional<StrategyLabPageState> &page = _controller->page()) {
        if (std::holds_alternative<StrategyLabGated>(*page))
            return Shown::gated;
        if (std::holds_alternative<StrategyLabUnavailable>(*page))
            return Shown::unavailable;
        return Shown::lab;
    }
    if (_controller->loadError())
        return Shown::failure;
    return _controller->loading() ? Shown::spinner : Shown::nothing;
}

void StrategyLabScreen::refresh()
{
    const Shown shown = shownState();
    // The test for null content covers the first call, where shown and _shown are both "nothing"
    // and would otherwise count as unchanged.
    if (shown != _shown || !_content) {
        _shown = shown;
        strategyLabReplace(_slot, _content, buildState(shown));
    } else if (shown == Shown::unavailable) {
        // Only the retry button's state changes.
        if (auto *retry = _content->findChild<KitButton *>(QStringLiteral("strategy-lab-retry")))
            retry->setEnabled(!_controller->loading());
    }
    // This also runs right after buildState, since buildLab leaves the notice, result and recent
    // runs slots empty and relies on this call to fill them.
    if (shown == Shown::lab)
        refreshLab();
}

QWidget *StrategyLabScreen::buildState(Shown shown)
{
    switch (shown) {
    case Shown::failure:
        // Dereferencing the error is valid because shownState returns failure only when loadError
        // holds a value.
        return new FailurePanel(*_controller->loadError(), [this] { _controller->load(); });
    case Shown::spinner: {
        auto *holder = new QWidget;
        auto *centre = new QVBoxLayout(holder);
        centre->addWidget(new ProgressRing(28, 3, &accent), 0, Qt::AlignCenter);
        return holder;
    }
    case Shown::gated:
        return strategyLabKeyed(
            new EmptyState(strategylabicons::kLockIcon,
                QStringLiteral("AI features aren't enabled on your account"),
                QStringLiteral("Strategy Lab uses AI to translate plain English into a closed set "
                               "of deterministic investment rules. Your account does not have AI "
                               "features turned on yet.")),
            QStringLiteral("strategy-lab-gated"));
    case Shown::unavailable: {
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("strategy-lab-retry"));
        retry->setGlyph(strategylabicons::kRefreshIcon, 14);
        // A reload keeps the unavailable answer in place, so this state stays on display during
        // it. The button is disabled meanwhile, and refresh finds it by its object name to enable
        // it again.
        retry->setEnabled(!_controller->loading());
        connect(retry, &QAbstractButton::clicked, _controller, &StrategyLabScreenController::load);
        return strategyLabKeyed(
            new EmptyState(strategylabicons::kCloudOffIcon,
                QStringLiteral("Strategy Lab is not available"),
                QStringLiteral("This server does not offer Strategy Lab right now."), retry),
            QStringLiteral("strategy-lab-unavailable"));
    }
    case Shown::lab:
        return buildLab();
    case Shown::nothing:
        break;
    }
    return new QWidget;
}

// Builds only the frame: a scrolling main column that takes the spare width and a side column
// fixed at 340. The slots are empty layouts whose content is swapped later, so their position
// among the neighbours stays fixed.
QWidget *StrategyLabScreen::buildLab()
{
    auto *lab = new QWidget;
    auto *row = new QHBoxLayout(lab);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *main = new QWidget;
    QVBoxLayout *column = strategyLabColumn(main);
    column->addWidget(new StyledText(QStringLiteral("Strategy Lab"), {11, 700, 0.6}, &ink));
    column->addSpacing(4);
    auto *intro = new StyledText(
        QStringLiteral("Describe a strategy in plain English. It is compiled into deterministic "
                       "rules; no backtest starts until you confirm."),
        {10.5}, &muted);
    intro->setMaxLines(3);
    column->addWidget(intro);
    column->addSpacing(12);
    _mainSlot = new QVBoxLayout;
    _mainSlot->setContentsMargins(0, 0, 0, 0);
    _mainSlot->setSpacing(0);
    column->addLayout(_mainSlot);
    column->addStretch(1);

    // Prompt, notice and result share one widget so that an open run can hide them together. They
    // are hidden and not destroyed, so the typed text is still there when the run closes.
    _promptArea = new QWidget;
    QVBoxLayout *prompt = strategyLabColumn(_promptArea);
    _noticeSlot = new QVBoxLayout;
    _noticeSlot->setContentsMargins(0, 0, 0, 0);
    prompt->addLayout(_noticeSlot);
    prompt->addWidget(buildPromptCard());
    _resultSlot = new QVBoxLayout;
    _resultSlot->setContentsMargins(0, 0, 0, 0);
    prompt->addLayout(_resultSlot);
    _mainSlot->addWidget(_promptArea);
    row->addWidget(scrolling(main), 1);

    auto *side = new QWidget;
    QVBoxLayout *sideColumn = strategyLabColumn(side);
    _recentSlot = new QVBoxLayout;
    _recentSlot->setContentsMargins(0, 0, 0, 0);
    sideColumn->addLayout(_recentSlot);
    sideColumn->addStretch(1);
    QScrollArea *sideScroll = scrolling(side);
    sideScroll->setFixedWidth(340);
    row->addWidget(sideScroll);
    _recentShown = {QStringLiteral("<none>")};
    _resultShown = {QStringLiteral("<none>")};
    return lab;
}

QWidget *StrategyLabScreen::buildPromptCard()
{
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    _prompt = new KitTextField(
        {.hint = QStringLiteral("For example: Buy ten large US companies with strong quality "
                                "scores and low valuations. Rebalance quarterly."),
            .multiLine = true,
            .visibleLines = 5});
    _prompt->setObjectName(QStringLiteral("strategy-lab-prompt"));
    // The controller owns the prompt, so a rebuilt field starts with the text that was already
    // entered.
    _prompt->setText(_controller->prompt());
    _prompt->setHelper(promptCounter(_controller->prompt().size()));
    connect(_prompt, &KitTextField::textEdited, this, [this](const QString &text) {
        // The field stops at the limit; pasted text beyond it is cut.
        if (text.size() > StrategyLabScreenController::kMaxPromptLength)
            _prompt->setText(text.left(StrategyLabScreenController::kMaxPromptLength));
        // The uncut text can be passed on because setPrompt cuts at the same limit. Pasting 4100
        // characters leaves 4000 in both the field and the controller.
        _controller->setPrompt(text);
    });
    column->addWidget(_prompt);
    column->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    _compile = new KitButton(KitButton::Kind::filled, QStringLiteral("Compile"));
    _compile->setObjectName(QStringLiteral("strategy-lab-compile"));
    _compile->setGlyph(strategylabicons::kBoltIcon, 16);
    connect(
        _compile, &QAbstractButton::clicked, _controller, &StrategyLabScreenController::compile);
    actions->addWidget(_compile, 0, Qt::AlignVCenter);
    _compilingHint = new QWidget;
    auto *hint = new QHBoxLayout(_compilingHint);
    hint->setContentsMargins(12, 0, 0, 0);
    hint->setSpacing(8);
    hint->addWidget(new ProgressRing(16, 2, &accent), 0, Qt::AlignVCenter);
    auto *hintText = new StyledText(QStringLiteral("Interpreting your rules. No backtest compute "
                                                   "starts until you confirm."),
        {12}, &muted);
    hintText->setMaxLines(2);
    hint->addWidget(hintText, 1);
    actions->addWidget(_compilingHint, 1);
    // While the hint is hidden, this stretch takes the free width and keeps the button on the
    // left. While the hint shows, its factor of 1 wins over the 0 here and it gets that width.
    actions->addStretch(0);
    column->addLayout(actions);
    return strategyLabKeyed(new SectionCard(QStringLiteral("Strategy prompt"), body,
                                {.icon = strategylabicons::kEditIcon, .padding = {10, 10, 10, 10}}),
        QStringLiteral("strategy-lab-prompt-card"));
}

void StrategyLabScreen::refreshLab()
{
    refreshRecentRuns();
    // This must come before the visibility change below, which reads _runView to decide whether
    // the prompt or the run is on display.
    refreshRunView();
    if (!_promptArea)
        return;
    _promptArea->setVisible(!_runView);
    QWidget *notice = nullptr;
    if (const std::optional<QString> &text = _controller->cancelNotice()) {
        notice = new QWidget;
        QVBoxLayout *column = strategyLabColumn(notice);
        column->addWidget(strategyLabKeyed(
            new Notice(*text, NoticeTone::caution, strategylabicons::kCancelledIcon),
            QStringLiteral("strategy-lab-cancelled")));
        column->addSpacing(12);
    }
    strategyLabReplace(_noticeSlot, _notice, notice);
    refreshPromptRow();
    refreshResult();
}

// Needs a built prompt card: refreshLab checks _promptArea, which contains the field, button and
// hint used here. A prompt of spaces alone leaves the button disabled, because canCompile tests
// the trimmed text.
void StrategyLabScreen::refreshPromptRow()
{
    const bool compiling = _controller->compiling();
    _prompt->setEnabled(!compiling);
    _prompt->setHelper(promptCounter(_controller->prompt().size()));
    _compile->setText(compiling ? QStringLiteral("Compiling") : QStringLiteral("Compile"));
    _compile->setEnabled(_controller->canCompile());
    _compilingHint->setVisible(compiling);
}

void StrategyLabScreen::refreshRunView()
{
    const std::optional<QString> &open = _controller->openRunId();
    // A view belongs to one run for its whole life. Opening another run while one is shown
    // therefore drops the old view here and creates a new one below in the same call.
    if (_runView && (!open || _runView->controller().runId() != *open)) {
        _mainSlot->removeWidget(_runView);
        _runView->hide();
        // The view's own back callback leads here through closeRun and the changed signal, so
        // deleting it at once would destroy an object whose code is still running. Hiding it first
        // removes it from sight until the event loop deletes it.
        _runView->deleteLater();
        // The deferred deletion has not happened yet, so the pointer must be cleared by hand for
        // the next test to create the new view.
        _runView = nullptr;
    }
    if (open && !_runView) {
        _runView = new StrategyLabRunView(
            _controller->api(), *open, [this] { _controller->closeRun(); }, _controller->active(),
            _saveCsv);
        _mainSlot->insertWidget(0, _runView);
    }
    // Repeated on each refresh, since a change of page activity reaches an existing view only
    // through this call.
    if (_runView)
        _runView->setActive(_controller->active());
}

void StrategyLabScreen::refreshRecentRuns()
{
    // Valid only in the lab state, where the page answer holds the ready alternative; std::get
    // throws for another one.
    const auto &ready = std::get<StrategyLabReady>(*_controller->page());
    // Each run adds its id, status and prompt after the open run's id, so two runs give seven
    // entries. A new status or another open run rebuilds the list; a change in a run's other
    // fields alone does not.
    QStringList shown {_controller->openRunId().value_or(QString())};
    for (const StrategyLabRun &run : ready.recentRuns)
        shown << run.id << run.status << run.prompt;
    if (shown == _recentShown)
        return;
    _recentShown = shown;
    strategyLabReplace(_recentSlot, _recent,
        new StrategyLabRecentRuns(ready.recentRuns, _controller->openRunId(),
            [this](const QString &id) { _controller->openRun(id); }));
}

void StrategyLabScreen::refreshResult()
{
    // The snapshot holds no refusal text. Two refusals in a row are still told apart, because
    // compile clears the outcome and signals before the second arrives, which stores an empty
    // snapshot in between.
    const std::optional<StrategyLabCompileOutcome> &outcome = _controller->outcome();
    const QList<QVariant> shown {QVariant::fromValue<void *>(_controller->confirmation()),
        outcome.has_value(), _controller->compileError().value_or(QString()),
        _controller->preparingClosest(), _controller->closestError().value_or(QString()),
        _controller->closestFinal()};
    if (shown == _resultShown)
        return;
    _resultShown = shown;
    QWidget *result = nullptr;
    // An error comes first, then a review, then a refusal. While a compile is running all three
    // are cleared, so the slot stays empty.
    if (const std::optional<QString> &error = _controller->compileError()) {
        result = strategyLabKeyed(
            new Notice(*error, NoticeTone::error), QStringLiteral("strategy-lab-compile-error"));
    } else if (StrategyLabConfirmation *confirmation = _controller->confirmation()) {
        // The panel works on the controller's confirmation by reference. When the outcome changes,
        // that object is deleted later, which leaves time for this method to replace the panel
        // first.
        result = new StrategyLabConfirmationPanel(
            *confirmation, [this](const QString &id) { _controller->openRun(id); },
            [this] { _controller->revise(); });
    } else if (outcome) {
        if (const auto *refused = std::get_if<StrategyLabRefused>(&*outcome)) {
            result = new StrategyLabRefusalPanel(*refused,
                {[this](const QString &text) { _controller->adoptPrompt(text); },
                    [this](const QString &id) { _controller->runClosest(id); }},
                _controller->preparingClosest(), _controller->closestError(),
                _controller->closestFinal());
        }
    }
    // The gap above the result is part of the result widget, so it goes away with it and an empty
    // slot takes no space.
    if (result) {
        auto *spaced = new QWidget;
        QVBoxLayout *column = strategyLabColumn(spaced);
        column->addSpacing(12);
        column->addWidget(result);
        result = spaced;
    }
    strategyLabReplace(_resultSlot, _result, result);
}

} // namespace orvex

#include "moc_strategy_lab_screen.cpp"
