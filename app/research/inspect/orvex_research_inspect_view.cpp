/*
 * Shows a run's diagnostics as a column of section cards over a lasting card of model calls, or a
 * placeholder while there is no report. The controller owns the data: its changed signal leads to
 * refresh, which reads status, error and report and builds the widgets anew. Loading starts from a
 * button or from a deferred automatic load, and its result comes back through that same signal.
 * The calls card must stay last in the sections layout, since refresh clears and refills what lies
 * before it.
 */
#include "app/research/inspect/orvex_research_inspect_view.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/inspect/orvex_research_call_ledger_view.h"
#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/inspect/orvex_research_inspect_sections.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kSectionGap = 12;

using Status = OrvexResearchInspectStatus;

} // namespace

OrvexResearchInspectView::OrvexResearchInspectView(
    OrvexResearchInspectController *controller, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _layout = builderColumn(this, 0);
    _layout->setAlignment(Qt::AlignTop);
    _report = new QWidget(this);
    _report->setObjectName(QStringLiteral("orvex-research-inspect"));
    _sections = builderColumn(_report, kSectionGap);
    _sections->setAlignment(Qt::AlignTop);
    _layout->addWidget(_report);
    // Comes last because it fills both layouts and calls refresh, which needs the report widget.
    setController(controller);
}

void OrvexResearchInspectView::setController(OrvexResearchInspectController *controller)
{
    // The card test lets the constructor's call through when the controller is null, so that the
    // placeholder still gets built.
    if (controller == _controller && _callsCard)
        return;
    // Without this the previous controller, if it lives on, would keep refreshing the view.
    disconnect(_changed);
    _controller = controller;
    // The card wraps the old controller's ledger. The pointer is cleared because refresh uses it
    // to tell whether one item must be kept.
    delete _callsCard;
    _callsCard = nullptr;
    if (controller) {
        _changed = connect(controller, &OrvexResearchInspectController::changed, this,
            &OrvexResearchInspectView::refresh);
        _callsCard = new OrvexResearchSectionCard(QStringLiteral("Model calls"),
            QStringLiteral("Requested, resolved and actual models with recorded tokens and spend. "
                           "Prompts and model reasoning are never shown."),
            new OrvexResearchCallLedgerView(controller->callLedger()),
            QStringLiteral("orvex-research-inspect-calls"));
        _sections->addWidget(_callsCard);
        // Not true yet during construction, so the first load is left to showEvent.
        if (isVisible())
            scheduleAutomaticLoad();
    }
    refresh();
}

void OrvexResearchInspectView::refresh()
{
    delete _placeholder;
    _placeholder = nullptr;
    // Takes from the front until only the calls card is left: with five sections and the card,
    // five are removed. takeAt hands over the layout item but does not delete its widget, so both
    // are deleted here.
    while (_sections->count() > (_callsCard ? 1 : 0)) {
        QLayoutItem *section = _sections->takeAt(0);
        delete section->widget();
        delete section;
    }
    const OrvexResearchInspectController *inspect = _controller;
    const Status status = inspect ? inspect->status() : Status::idle;
    const bool failed = status == Status::failed;
    const auto failureNotice = [&] {
        auto *notice = new Notice(inspect && inspect->error()
                ? *inspect->error()
                : QStringLiteral("Diagnostics could not be loaded."),
            NoticeTone::caution, 0,
            NoticeAction {QStringLiteral("Try again"),
                QStringLiteral("orvex-research-inspect-retry"), [this] { load(); }});
        notice->setObjectName(QStringLiteral("orvex-research-inspect-error"));
        return notice;
    };
    // Status picks the placeholder only while no report is held; once there is one, a reload
    // leaves it on screen.
    if (!inspect || !inspect->report()) {
        _report->hide();
        _placeholder = new QWidget(this);
        auto *row = new QHBoxLayout(_placeholder);
        row->setContentsMargins(0, 0, 0, 0);
        if (failed) {
            row->addWidget(failureNotice());
        } else if (status == Status::loading) {
            row->addWidget(new ProgressRing(24, 3, &muted), 0, Qt::AlignCenter);
        } else {
            auto *button
                = new KitButton(KitButton::Kind::outlined, QStringLiteral("Load diagnostics"));
            button->setObjectName(QStringLiteral("orvex-research-inspect-load"));
            connect(button, &QAbstractButton::clicked, this, &OrvexResearchInspectView::load);
            row->addWidget(button, 0, Qt::AlignLeft);
            row->addStretch(1);
        }
        _layout->insertWidget(0, _placeholder);
        return;
    }
    const OrvexResearchDiagnosticsReport &report = *inspect->report();
    QList<QWidget *> sections;
    // A failed reload puts the notice above the report already held, instead of replacing it.
    if (failed)
        sections.append(failureNotice());
    sections.append(orvexResearchReadinessSection(report.readiness));
    if (!report.failures.isEmpty())
        sections.append(orvexResearchFailuresSection(report.failures));
    sections.append(
        {orvexResearchStagesSection(report.stages), orvexResearchSpendSection(report.spend),
            orvexResearchSizingSection(report.inputVsCeiling)});
    if (!report.attempts.items.isEmpty())
        sections.append(orvexResearchAttemptsSection(report.attempts));
    // Inserting from index 0 pushes the calls card down, so it ends up below the new sections.
    for (qsizetype i = 0; i < sections.size(); ++i)
        _sections->insertWidget(int(i), sections[i]);
    _report->show();
}

void OrvexResearchInspectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sets the flag and returns its old value in one step, so showing the view again does not
    // schedule another load.
    if (!std::exchange(_shownBefore, true))
        scheduleAutomaticLoad();
}

void OrvexResearchInspectView::scheduleAutomaticLoad()
{
    // The load waits for the event loop, and by then the view may be hidden, the controller gone
    // or replaced, or a load already under way. Each is checked again before loading, and the
    // timer is dropped if the view is destroyed first.
    QPointer<OrvexResearchInspectController> scheduledFor = _controller;
    QTimer::singleShot(0, this, [this, scheduledFor] {
        if (isVisible() && scheduledFor && scheduledFor == _controller
            && _controller->status() == Status::idle)
            load();
    });
}

void OrvexResearchInspectView::load()
{
    // Nothing is awaited here, as refresh picks up the outcome from the controller's status and
    // error.
    if (_controller)
        spawn(_controller, _controller->load(), ignoreFailure);
}

} // namespace orvex

#include "moc_orvex_research_inspect_view.cpp"
