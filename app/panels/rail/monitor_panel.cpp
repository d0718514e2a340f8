/*
 * Draws the rail's list of alert rules and fired events from a MonitorController and turns clicks
 * into tasks on it. The panel keeps no copy of the data: refresh() drops the old content widget
 * and builds a new one from the controller's current state, both when changed() arrives and when
 * the composer opens or closes. Rule edits go out through runOperation() and read marks through
 * markRead(), and the cards show their effect at the next rebuild. The composer is the one widget
 * carried over between rebuilds, so a half-written alert survives them.
 */
#include "app/panels/rail/monitor_panel.h"

#include "app/panels/page/panels_scroll_area.h"
#include "app/panels/panel_json.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/alert_composer.h"
#include "app/panels/rail/alert_rule.h"
#include "app/panels/rail/monitor_controller.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

using boost::json::object;
using boost::json::value;

QLabel *monitorLine(const QString &text, qreal size, ColorGetter color, int weight = 400)
{
    return alertTextLine(text, size, weight, color);
}

// A rounded card; unread events stand out in the accent surface.
class MonitorCard : public QWidget {
public:
    explicit MonitorCard(bool highlighted)
        : _highlighted(highlighted), _column(new QVBoxLayout(this))
    {
        _column->setContentsMargins(10, 8, 10, 8);
        _column->setSpacing(3);
    }
    QVBoxLayout *column() const { return _column; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_highlighted ? accent() : line(), 1));
        painter.setBrush(_highlighted ? faintTeal() : paper());
        // The one-pixel pen is centred on the path, so the half-pixel inset keeps the whole
        // outline inside the widget: a card 100 wide is drawn from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    bool _highlighted;
    QVBoxLayout *_column;
};

QString ruleStatusLine(const object &rule)
{
    // A missing or non-boolean "enabled" counts as paused. ruleCard() reads the switch state by
    // the same test, so the line and the switch agree.
    const value *enabled = rule.if_contains("enabled");
    if (!enabled || !enabled->is_bool() || !enabled->get_bool())
        return QStringLiteral("Paused");
    // Until an evaluation object is stored there is no result to label, so an enabled rule says it
    // is still waiting.
    const value *evaluation = rule.if_contains("evaluation_json");
    if (!evaluation || !evaluation->is_object())
        return QStringLiteral("Awaiting first worker check · every 5 minutes");
    // The pointer is null when the evaluation has no "matched" key, and alertMatchLabel() chooses
    // the wording for that case too.
    return alertMatchLabel(evaluation->get_object().if_contains("matched"))
        + QStringLiteral(" · every 5 minutes");
}

} // namespace

// Builds the fixed frame once: a scroll area around an inner column in which refresh() swaps the
// content. The controller comes by reference but is held in a QPointer, because it may be
// destroyed before the panel; later uses test it first.
MonitorPanel::MonitorPanel(MonitorController &controller, QWidget *parent)
    : QWidget(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("monitor-panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    _column = new QVBoxLayout(inner);
    _column->setContentsMargins(12, 12, 12, 12);
    _column->setSpacing(8);
    // This stretch stays last for the life of the panel and takes up spare height, so short
    // content sits at the top.
    _column->addStretch();
    outer->addWidget(panelsScrollArea(QStringLiteral("monitor-scroll"), inner));
    connect(&controller, &MonitorController::changed, this, &MonitorPanel::refresh);
    refresh();
    // Loads only when the controller holds neither rules nor events, so reopening the panel over
    // existing data starts no request. The first refresh() has already drawn something to look at
    // meanwhile.
    if (controller.rules().isEmpty() && controller.events().isEmpty())
        spawn(this, controller.refresh(), ignoreFailure);
}

AlertComposer *MonitorPanel::composer() const
{
    return _composer;
}

void MonitorPanel::openComposer()
{
    // One composer at a time: a second click on the create button leaves the open one and its
    // input alone.
    if (_composer || !_controller)
        return;
    QPointer<MonitorController> controller = _controller;
    _composer = new AlertComposer({
        .metrics = [controller] { return controller->alertMetrics(); },
        .preview = [controller](object rule) { return controller->previewAlert(std::move(rule)); },
        .create
        = [controller](object operation) { return controller->runOperation(std::move(operation)); },
        .close =
            [this] {
                // The deferred delete lets the composer call this from one of its own handlers,
                // since it lives until control is back in the event loop. Clearing the pointer
                // before refresh() keeps the closing composer out of the new content.
                if (_composer)
                    _composer->deleteLater();
                _composer = nullptr;
                refresh();
            },
    });
    refresh();
}

// Rebuilds everything below the frame from the controller. Widgets found in the old content must
// not be kept, since each rebuild replaces them.
void MonitorPanel::refresh()
{
    if (!_controller)
        return;
    MonitorController &controller = *_controller;
    PanelsWorkspaceController *workspace = controller.workspace();
    // Taken once per rebuild and shared by the create, undo and rule controls, so they are enabled
    // or disabled together. A workspace that is gone counts as not busy.
    const bool busy = workspace && workspace->busy();
    if (_composer)
        _column->removeWidget(_composer);
    if (_content) {
        // This can run inside a click on a button of the old content, as when the create button
        // opens the composer, so that content must outlive the call. Hiding it at once keeps the
        // old and new content from showing together until the delete happens.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(monitorLine(QStringLiteral("Monitor"), 15, &ink, 600), 1);
    auto *reload = new KitIconButton(0xE5D5, &muted);
    reload->setObjectName(QStringLiteral("monitor-refresh"));
    reload->setToolTip(QStringLiteral("Refresh alerts"));
    reload->setEnabled(!controller.loading());
    connect(reload, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            spawn(this, _controller->refresh(), ignoreFailure);
    });
    header->addWidget(reload);
    column->addLayout(header);
    column->addWidget(monitorLine(QStringLiteral("Account-wide alerts, grouped by symbols in your "
                                                 "current panels. Shared rules stay active across "
                                                 "panels."),
        12, &muted));
    auto *actions = new QHBoxLayout;
    auto *create = new KitButton(KitButton::Kind::outlined, QStringLiteral("Create data alert"));
    create->setObjectName(QStringLiteral("monitor-create"));
    create->setEnabled(!busy);
    connect(create, &QAbstractButton::clicked, this, &MonitorPanel::openComposer);
    actions->addWidget(create);
    if (workspace && workspace->canUndo()) {
        auto *undo = new KitButton(KitButton::Kind::text, QStringLiteral("Undo"));
        undo->setObjectName(QStringLiteral("monitor-undo"));
        undo->setEnabled(!busy);
        connect(undo, &QAbstractButton::clicked, this, [this] {
            if (_controller)
                spawn(this, _controller->undo(), ignoreFailure);
        });
        actions->addWidget(undo);
    }
    actions->addStretch();
    column->addLayout(actions);
    if (controller.error()) {
        QLabel *error = monitorLine(*controller.error(), 12.5, &negative);
        error->setObjectName(QStringLiteral("monitor-error"));
        column->addWidget(error);
    }
    // Adding the composer to the new column also reparents it out of the old content. This has to
    // happen in the same pass, before the deferred delete of the old content takes its children
    // with it.
    if (_composer)
        column->addWidget(_composer);
    if (controller.loading())
        column->addWidget(monitorLine(QStringLiteral("Loading alerts…"), 12, &muted));
    column->addWidget(monitorLine(QStringLiteral("Rules"), 13, &ink, 600));
    if (controller.rules().isEmpty())
        column->addWidget(monitorLine(QStringLiteral("No alert rules yet."), 12, &muted));
    // A rule listed in two groups gets a card in each, and both cards then carry the same object
    // names.
    for (const MonitorRuleGroup &group : controller.groupedRules()) {
        QLabel *label = monitorLine(group.label, 11.5, &muted, 700);
        label->setObjectName(QStringLiteral("monitor-group"));
        column->addWidget(label);
        for (const object &rule : group.rules)
            column->addWidget(ruleCard(rule, busy));
    }
    auto *activity = new QHBoxLayout;
    activity->addWidget(monitorLine(QStringLiteral("Recent activity"), 13, &ink, 600), 1);
    if (controller.unreadCount() > 0) {
        auto *all = new KitButton(KitButton::Kind::text, QStringLiteral("Mark all read"));
        all->setObjectName(QStringLiteral("monitor-mark-all-read"));
        all->setEnabled(!controller.acting());
        connect(all, &QAbstractButton::clicked, this, [this] {
            if (!_controller)
                return;
            // The ids are gathered at the click from the controller's present events, not from
            // those drawn. With events a (read), b and c (unread), one call carries b and c.
            QStringList ids;
            for (const object &event : _controller->events())
                if (isUnreadAlertEvent(event))
                    ids.append(panel_json::text(event, "id"));
            spawn(this, _controller->markRead(ids), ignoreFailure);
        });
        activity->addWidget(all);
    }
    column->addLayout(activity);
    if (controller.events().isEmpty())
        column->addWidget(
            monitorLine(QStringLiteral("Triggered alerts will appear here."), 12, &muted));
    for (const object &event : controller.events())
        column->addWidget(eventCard(event));
    // Index 0 puts the content ahead of the stretch added in the constructor.
    _column->insertWidget(0, _content);
}

// Builds the card of one rule. The click handlers capture the id by value because the rule
// reference is not valid after the rebuild.
QWidget *MonitorPanel::ruleCard(const object &rule, bool busy)
{
    const QString id = panel_json::text(rule, "id");
    const QString title = alertRuleTitle(rule);
    auto *card = new MonitorCard(false);
    card->setObjectName(QStringLiteral("monitor-rule-") + id);
    QVBoxLayout *column = card->column();
    auto *top = new QHBoxLayout;
    top->addWidget(monitorLine(title, 13, &ink, 600), 1);
    const value *enabled = rule.if_contains("enabled");
    const bool on = enabled && enabled->is_bool() && enabled->get_bool();
    auto *toggle = new KitSwitch;
    toggle->setObjectName(QStringLiteral("monitor-rule-toggle-") + id);
    toggle->setAccessibleName(title + QStringLiteral(" alert enabled"));
    toggle->setChecked(on);
    toggle->setEnabled(!busy);
    // Sends the opposite of the state the card was drawn with, not the state of the switch after
    // the click: a card drawn with enabled true asks for false. The operation names the rule by id
    // and carries no other field.
    connect(toggle, &QAbstractButton::clicked, this, [this, id, on] {
        if (_controller)
            spawn(this,
                _controller->runOperation(
                    {{"op", "update_alert"}, {"alert_id", id.toStdString()}, {"enabled", !on}}),
                ignoreFailure);
    });
    top->addWidget(toggle);
    auto *remove = new KitIconButton(0xE872, &muted);
    remove->setObjectName(QStringLiteral("monitor-rule-delete-") + id);
    remove->setToolTip(QStringLiteral("Delete ") + title + QStringLiteral(" alert"));
    remove->setEnabled(!busy);
    connect(remove, &QAbstractButton::clicked, this, [this, id] {
        if (_controller)
            spawn(this,
                _controller->runOperation({{"op", "delete_alert"}, {"alert_id", id.toStdString()}}),
                ignoreFailure);
    });
    top->addWidget(remove);
    column->addLayout(top);
    column->addWidget(monitorLine(alertRuleKindLine(rule), 11, &muted));
    if (const QString label = panel_json::text(rule, "condition_label"); !label.isEmpty())
        column->addWidget(monitorLine(label, 12, &ink));
    // Status, next action and evidence apply to rules of kind "data"; a card of another kind ends
    // here with its title, kind line and optional condition label.
    if (panel_json::text(rule, "kind") != u"data")
        return card;
    column->addWidget(monitorLine(ruleStatusLine(rule), 11.5, &ink));
    const object definition = alertMap(rule.if_contains("definition_json"));
    if (const QString next = panel_json::text(definition, "next_action"); !next.isEmpty())
        column->addWidget(monitorLine(QStringLiteral("When it fires: ") + next, 11.5, &muted));
    const object evaluation = alertMap(rule.if_contains("evaluation_json"));
    if (const QString at = panel_json::text(evaluation, "evaluated_at"); !at.isEmpty())
        column->addWidget(monitorLine(QStringLiteral("Last check ") + at, 11, &muted));
    // The evidence view needs a condition object, so an evaluation without one shows only the
    // lines above.
    if (const value *condition = evaluation.if_contains("condition");
        condition && condition->is_object())
        column->addWidget(new AlertEvidenceView(condition->get_object()));
    return card;
}

// Builds the card of one fired event: title, message, time with state, evidence, and a button
// while it is unread.
QWidget *MonitorPanel::eventCard(const object &event)
{
    const QString id = panel_json::text(event, "id");
    const bool unread = isUnreadAlertEvent(event);
    auto *card = new MonitorCard(unread);
    card->setObjectName(QStringLiteral("event-") + id);
    QVBoxLayout *column = card->column();
    const QString title = panel_json::text(event, "title");
    column->addWidget(
        monitorLine(title.isEmpty() ? QStringLiteral("Alert") : title, 13, &ink, 700));
    column->addWidget(monitorLine(panel_json::text(event, "message"), 12.5, &ink));
    const value *readAt = event.if_contains("read_at");
    // Unread wins, then a non-null "read_at" means read, and otherwise the delivery status is
    // shown as it came. An event with "read_at" null that does not count as unread therefore shows
    // its delivery status.
    const QString state = unread       ? QStringLiteral("Unread")
        : readAt && !readAt->is_null() ? QStringLiteral("Read")
                                       : panel_json::text(event, "delivery_status");
    QLabel *stateLine = monitorLine(
        panel_json::text(event, "occurred_at") + QStringLiteral(" · ") + state, 11, &muted);
    stateLine->setObjectName(QStringLiteral("event-state-") + id);
    column->addWidget(stateLine);
    const object evidence = alertMap(event.if_contains("evidence_json"));
    // Structured evidence gets the view, other non-empty evidence is printed as indented text, and
    // empty evidence adds nothing.
    if (const value *condition = evidence.if_contains("condition");
        condition && condition->is_object())
        column->addWidget(new AlertEvidenceView(condition->get_object()));
    else if (!evidence.empty())
        column->addWidget(monitorLine(indentedAlertEvidence(evidence), 11, &muted));
    if (unread) {
        auto *mark = new KitButton(KitButton::Kind::text, QStringLiteral("Mark read"));
        mark->setObjectName(QStringLiteral("monitor-event-mark-read-") + id);
        // Read marks follow the controller's own acting() flag, whereas the rule controls follow
        // the workspace's busy state.
        mark->setEnabled(_controller && !_controller->acting());
        connect(mark, &QAbstractButton::clicked, this, [this, id] {
            if (_controller)
                spawn(this, _controller->markRead({id}), ignoreFailure);
        });
        column->addWidget(mark);
    }
    return card;
}

} // namespace orvex

#include "moc_monitor_panel.cpp"
