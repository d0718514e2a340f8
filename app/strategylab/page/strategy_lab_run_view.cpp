/*
 * Shows one run as a report, a status card, a failure or a progress ring, depending on what its
 * StrategyLabRunController holds. The controller's changed() signal leads to refresh(), which
 * compares a small key with the one last built: a different key rebuilds the content, an equal one
 * just updates the buttons and notices in place. The builders leave pointers to those live parts
 * in members, and rebuild() clears them first. The plan controller is made with the first report
 * and then kept, so its state outlasts the widgets that show it.
 */
#include "app/strategylab/page/strategy_lab_run_view.h"

#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/strategylab/page/strategy_lab_plan_controller.h"
#include "app/strategylab/page/strategy_lab_plan_panel.h"
#include "app/strategylab/page/strategy_lab_report_view.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/strategylab/page/strategy_lab_status_card.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

// The normal tone leaves the switch and takes the ink colour, as would a value outside the enum.
ColorGetter toneColor(StrategyLabTone tone)
{
    switch (tone) {
    case StrategyLabTone::muted:
        return &muted;
    case StrategyLabTone::negative:
        return &negative;
    case StrategyLabTone::normal:
        break;
    }
    return &ink;
}

} // namespace

StrategyLabRunView::StrategyLabRunView(OrvexApi &api, const QString &runId,
    std::function<void()> onBack, bool active, StrategyLabSaveCsv saveCsv, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _onBack(std::move(onBack)),
      _controller(new StrategyLabRunController(api, runId, std::move(saveCsv), active, this))
{
    setObjectName(QStringLiteral("strategy-lab-run-view-") + runId);
    _slot = strategyLabColumn(this);
    // The controller may have begun its first read in its constructor, before this connection
    // exists, so refresh() is also called by hand to show the state it is in by now. The slot must
    // be set before that.
    connect(_controller, &StrategyLabRunController::changed, this, &StrategyLabRunView::refresh);
    refresh();
}

// The plan controller exists once a report has been built, hence the check. The controller does
// not announce the new flag itself, so refresh() is called here; the flag is part of the key, and
// a switch therefore rebuilds the content.
void StrategyLabRunView::setActive(bool active)
{
    _controller->setActive(active);
    if (_plan)
        _plan->setActive(active);
    refresh();
}

void StrategyLabRunView::refresh()
{
    const StrategyLabRunController &run = *_controller;
    // The key holds what decides which widgets are built. Loading on screen gives {false, 0, -1,
    // true}, a first detail {true, 1, -1, true}, and a first read answered with 404 {false, 0, 0,
    // true}; notFound is 0, so "no failure" has to be -1. State that is missing from the key must
    // be brought up to date below, or the page would go on showing the old one.
    const std::tuple<bool, int, int, bool> shown {run.detail().has_value(), run.detailRevision(),
        run.loadFailure() ? int(*run.loadFailure()) : -1, run.active()};
    // A poll answer equal to the one shown builds nothing again.
    if (shown != _built) {
        _built = shown;
        rebuild();
        return;
    }
    // The buttons belong to the content that was built, so the pointers are guarded and a deleted
    // button is skipped.
    for (const QPointer<KitButton> &button : _downloadButtons) {
        if (button)
            showStrategyLabDownloading(button, run.downloading());
    }
    // Set just while the status card on show offers to cancel.
    if (_cancelButton) {
        _cancelButton->setText(
            run.cancelling() ? QStringLiteral("Cancelling") : QStringLiteral("Cancel backtest"));
        _cancelButton->setEnabled(!run.cancelling());
    }
    refreshNotices();
}

// The members cleared first point into the old content. The builders called below set them again,
// and those not set stay null, which tells refresh() and refreshNotices() that there is nothing to
// update.
void StrategyLabRunView::rebuild()
{
    _downloadButtons.clear();
    _cancelButton = nullptr;
    _noticeSlot = nullptr;
    _notices = nullptr;
    QWidget *content = nullptr;
    if (const std::optional<StrategyLabRunDetail> &detail = _controller->detail()) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("strategy-lab-run-") + detail->run.id);
        QVBoxLayout *column = strategyLabColumn(content);
        if (const std::optional<QStringList> metrics = detail->run.rerunMetrics()) {
            column->addWidget(
                strategyLabKeyed(new Notice(strategyLabRerunNotice(*metrics), NoticeTone::caution),
                    QStringLiteral("strategy-lab-run-needs-rerun")));
            column->addSpacing(12);
        }
        // Both conditions are needed: the answer to a cancel can store a succeeded run whose
        // report has not been read yet. Such a run gets the status card until the next read brings
        // the report, whose higher revision leads back here.
        column->addWidget(detail->run.status == u"succeeded" && detail->report
                ? buildReport()
                : buildStatusCard(detail->run));
        // The notices get a slot of their own, so a message can come or go without rebuilding the
        // chart and the cards above it.
        auto *notices = new QWidget;
        _noticeSlot = strategyLabColumn(notices);
        column->addWidget(notices);
        column->addSpacing(12);
        column->addWidget(strategyLabBackButton(_onBack), 0, Qt::AlignLeft);
        // Fills the new slot at once, since messages set earlier must survive a rebuild.
        refreshNotices();
    } else {
        content = buildWithoutDetail();
    }
    // The new content may be null here, when the page is off screen with neither a detail nor a
    // failure.
    strategyLabReplace(_slot, _content, content);
}

// Builds the whole set of notices anew and swaps it in, so a cleared message needs no removal of
// its own. Without a detail there is no slot and nothing is done.
void StrategyLabRunView::refreshNotices()
{
    if (!_noticeSlot)
        return;
    auto *notices = new QWidget;
    QVBoxLayout *column = strategyLabColumn(notices);
    const auto add = [column](const std::optional<QString> &text, NoticeTone tone, char32_t icon,
                         const char *key) {
        // Returning before the spacing means an absent message takes no room: a lone status
        // message gives one gap of 12 and one notice.
        if (!text)
            return;
        column->addSpacing(12);
        column->addWidget(
            strategyLabKeyed(new Notice(*text, tone, icon), QString::fromLatin1(key)));
    };
    add(_controller->savedMessage(), NoticeTone::caution, strategylabicons::kCheckIcon,
        "strategy-lab-trades-saved");
    add(_controller->downloadError(), NoticeTone::error, 0, "strategy-lab-trades-error");
    add(_controller->statusMessage(), NoticeTone::error, 0, "strategy-lab-run-poll-error");
    strategyLabReplace(_noticeSlot, _notices, notices);
}

QWidget *StrategyLabRunView::buildWithoutDetail()
{
    const std::optional<StrategyLabRunController::LoadFailure> &failure
        = _controller->loadFailure();
    using LoadFailure = StrategyLabRunController::LoadFailure;
    // The failure that offers a retry. read() clears it and emits changed(), so the key changes
    // and the ring takes the panel's place.
    if (failure == LoadFailure::other) {
        return strategyLabKeyed(
            new FailurePanel(_controller->loadError(), [this] { _controller->read(); }),
            QStringLiteral("strategy-lab-run-error"));
    }
    // What remains is gated or notFound, where the card offers the way back and no retry.
    if (failure) {
        const bool gated = failure == LoadFailure::gated;
        auto *body = new QWidget;
        QVBoxLayout *column = strategyLabColumn(body);
        column->addWidget(new StrategyLabText(gated
                ? QStringLiteral("Sign in with an account that has AI features turned on to see "
                                 "this run.")
                : QStringLiteral("This run does not exist, or it belongs to another account."),
            &muted));
        column->addSpacing(8);
        column->addWidget(strategyLabBackButton(_onBack), 0, Qt::AlignLeft);
        auto *card
            = new SectionCard(gated ? QStringLiteral("AI features aren't enabled on your account")
                                    : QStringLiteral("Run not found"),
                body,
                {.icon = gated ? strategylabicons::kLockIcon : strategylabicons::kSearchOffIcon,
                    .padding = {10, 10, 10, 10}});
        return strategyLabKeyed(card,
            gated ? QStringLiteral("strategy-lab-run-gated")
                  : QStringLiteral("strategy-lab-run-not-found"));
    }
    // Off screen a run that was not read yet has no request going, so no ring is shown;
    // setActive(true) starts the read and refreshes to the ring.
    if (!_controller->active())
        return nullptr;
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addWidget(new ProgressRing(28, 3, &accent), 0, Qt::AlignCenter);
    return holder;
}

QWidget *StrategyLabRunView::buildStatusCard(const StrategyLabRun &run)
{
    const StrategyLabStatusCard card = strategyLabStatusCard(run, false);
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    for (const StrategyLabParagraph &paragraph : card.body) {
        auto *text = new StrategyLabText(paragraph.text, toneColor(paragraph.tone));
        text->setObjectName(paragraph.key);
        column->addWidget(text);
        column->addSpacing(4);
        // The bar sits directly under the progress paragraph, found by its key. Without that
        // paragraph no bar appears, even when the card has a progress value.
        if (paragraph.key == u"strategy-lab-run-progress" && card.progress) {
            column->addWidget(new StrategyLabProgressBar(*card.progress));
            column->addSpacing(4);
        }
    }
    if (card.polled)
        column->addWidget(label(QStringLiteral("This page checks the run every few seconds.")));
    if (card.action != StrategyLabRunAction::none) {
        column->addSpacing(8);
        auto *actions = new QWidget;
        auto *flow = new FlowLayout(actions, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        if (card.action == StrategyLabRunAction::cancel) {
            // A poll answer can cause a rebuild while a cancel request is out, so the new button
            // has to start in the present state and not as a fresh one.
            const bool cancelling = _controller->cancelling();
            _cancelButton = new KitButton(KitButton::Kind::outlined,
                cancelling ? QStringLiteral("Cancelling") : QStringLiteral("Cancel backtest"));
            _cancelButton->setObjectName(QStringLiteral("strategy-lab-run-cancel"));
            _cancelButton->setForeground(&negative);
            _cancelButton->setEnabled(!cancelling);
            connect(_cancelButton, &QAbstractButton::clicked, _controller,
                &StrategyLabRunController::cancel);
            flow->addWidget(_cancelButton);
        } else if (card.action == StrategyLabRunAction::download) {
            KitButton *download = strategyLabDownloadButton(
                _controller->downloading(), [this] { _controller->downloadTrades(); });
            // Registered so that refresh() can switch its look when a download starts or ends
            // without a change of the key.
            _downloadButtons.append(download);
            flow->addWidget(download);
        } else {
            auto *another
                = new KitButton(KitButton::Kind::filled, QStringLiteral("Try another strategy"));
            another->setObjectName(QStringLiteral("strategy-lab-try-another"));
            // Uses the same callback as the back button, so both leave the page in the same way.
            connect(another, &QAbstractButton::clicked, this, _onBack);
            flow->addWidget(another);
        }
        column->addWidget(actions);
    }
    auto *section = new SectionCard(card.title, body,
        {.subtitle = card.subtitle, .icon = card.icon, .padding = {10, 10, 10, 10}});
    section->setObjectName(QStringLiteral("strategy-lab-run-status-") + run.id);
    return section;
}

// Call it just when the detail and its report are present, as both are dereferenced unchecked;
// rebuild() tests for that.
QWidget *StrategyLabRunView::buildReport()
{
    const StrategyLabRunDetail &detail = *_controller->detail();
    // One plan panel for the run's life: a later detail does not replace the state it shows.
    if (!_plan) {
        // Made from the plan in the first detail that has a report. As a child of this view it
        // survives rebuilds, which delete just the content.
        _plan = new StrategyLabPlanController(
            _api, _controller->runId(), detail.plan, _controller->active(), this);
    }
    // The panel is new with each rebuild and reads its state from the kept controller.
    auto *planPanel = new StrategyLabTradingPlanPanel(*_plan);
    planPanel->setObjectName(QStringLiteral("strategy-lab-plan-panel-") + _controller->runId());
    // _onBack is passed as the "Try a variation" callback, so that button also leads back.
    auto *report = new StrategyLabReportView(
        *detail.report, _controller->downloading(), [this] { _controller->downloadTrades(); },
        _onBack, planPanel);
    // The report's own download button follows the controller like the status card's.
    if (auto *download
        = report->findChild<KitButton *>(QStringLiteral("strategy-lab-download-trades")))
        _downloadButtons.append(download);
    return report;
}

} // namespace orvex

#include "moc_strategy_lab_run_view.cpp"
