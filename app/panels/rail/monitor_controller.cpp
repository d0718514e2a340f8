/*
 * Loads the alert rules and events, groups the rules by the panels that show their symbols, and
 * passes the unread count to the rail. A load follows the rail's opening, the workspace's first
 * state, a relevant command outcome or an action started here. Callers share one running load
 * through _inFlight, and a raised _generation makes that load read again. Since the controller may
 * be destroyed or disposed while a coroutine waits, code after an await checks a guarded pointer
 * before it touches members.
 */
#include "app/panels/rail/monitor_controller.h"

#include "app/models/decimal_text.h"
#include "app/panels/panel_json.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/inspector_controller.h"
#include "base/task_runner.h"

#include <algorithm>

namespace orvex {

namespace {

using boost::json::object;
using boost::json::value;

// Walks the condition tree and collects symbols at any depth; a missing or non-object node ends
// its branch. For a node with the children {"left": {"symbol": "A"}} and {"symbol": "B"}, the set
// gains A and B. Repeated symbols collapse in the set.
void conditionSymbols(const value *node, QSet<QString> &symbols)
{
    if (!node || !node->is_object())
        return;
    const object &fields = node->get_object();
    if (const QString symbol = panel_json::text(fields, "symbol"); !symbol.isEmpty())
        symbols.insert(symbol);
    for (const char *key : {"left", "right", "condition"})
        conditionSymbols(fields.if_contains(key), symbols);
    if (const value *children = fields.if_contains("children"); children && children->is_array())
        for (const value &child : children->get_array())
            conditionSymbols(&child, symbols);
}

// Gathers a widget's own symbol, its symbol lists and those of nested widgets, so a container
// counts as showing whatever its parts show.
void panelSymbols(const object &widget, QSet<QString> &symbols)
{
    if (const QString symbol = panel_json::text(widget, "symbol"); !symbol.isEmpty())
        symbols.insert(symbol);
    const auto addList = [&](const value *list) {
        // Accepts a missing list and skips entries that are not strings.
        if (list && list->is_array())
            for (const value &item : list->get_array())
                if (item.is_string())
                    symbols.insert(QString::fromUtf8(
                        item.get_string().data(), qsizetype(item.get_string().size())));
    };
    addList(widget.if_contains("symbols"));
    if (const value *rows = widget.if_contains("rows"); rows && rows->is_object())
        addList(rows->get_object().if_contains("symbols"));
    for (const char *key : {"children", "cells", "widgets"})
        if (const value *children = widget.if_contains(key); children && children->is_array())
            for (const value &child : children->get_array())
                if (child.is_object()) {
                    // An entry may wrap its widget in a "widget" field or be the widget itself;
                    // without an inner object the entry is searched directly.
                    const value *inner = child.get_object().if_contains("widget");
                    panelSymbols(
                        inner && inner->is_object() ? inner->get_object() : child.get_object(),
                        symbols);
                }
    if (const value *narrative = widget.if_contains("narrative");
        narrative && narrative->is_object())
        panelSymbols(narrative->get_object(), symbols);
}

// An absent or non-numeric value gives an empty text.
QString numberText(const value *item)
{
    if (!item || !item->is_number())
        return {};
    return shortestNumber(item->to_number<double>());
}

} // namespace

// Joins the rule's own symbol with those in its condition, as either place alone may name what it
// watches.
QSet<QString> alertWatchedSymbols(const object &rule)
{
    QSet<QString> symbols;
    if (const QString symbol = panel_json::text(rule, "symbol"); !symbol.isEmpty())
        symbols.insert(symbol);
    if (const value *definition = rule.if_contains("definition_json");
        definition && definition->is_object())
        conditionSymbols(definition->get_object().if_contains("condition"), symbols);
    return symbols;
}

// Groups follow the order of the tabs, and a rule appears under each tab it matches. If rule 1
// watches X, rule 2 watches Y, and the tabs show {X, Y} and {X}, the first group holds both rules
// and the second only rule 1. Rules that match no tab, including those without symbols, go to a
// last group.
QList<MonitorRuleGroup> groupAlertRules(const QList<object> &rules, const QList<PanelTabRef> &tabs)
{
    // Collected once per rule, since each tab is compared with the whole list; watched, matched
    // and rules share the same index.
    QList<QSet<QString>> watched;
    for (const object &rule : rules)
        watched.append(alertWatchedSymbols(rule));
    QList<bool> matched(rules.size(), false);
    QList<MonitorRuleGroup> groups;
    QSet<QString> labels;
    for (const PanelTabRef &tab : tabs) {
        QSet<QString> symbols;
        for (const PanelWidget &widget : tab->document().widgets())
            panelSymbols(widget.json(), symbols);
        MonitorRuleGroup group;
        for (qsizetype index = 0; index < rules.size(); ++index)
            if (watched[index].intersects(symbols)) {
                group.rules.append(rules[index]);
                matched[index] = true;
            }
        if (group.rules.isEmpty())
            continue;
        const QString title = tab->title();
        // A second tab with the same title gets its id added, so that the two groups can be told
        // apart.
        group.label = labels.contains(title) ? title + QStringLiteral(" · ") + tab->id() : title;
        labels.insert(group.label);
        groups.append(group);
    }
    MonitorRuleGroup outside {kOutsidePanelsGroup, {}};
    for (qsizetype index = 0; index < rules.size(); ++index)
        if (!matched[index])
            outside.rules.append(rules[index]);
    if (!outside.rules.isEmpty())
        groups.append(outside);
    return groups;
}

// Takes the first text that is not empty: the definition's name, the symbol, the subject slug,
// then a fixed word.
QString alertRuleTitle(const object &rule)
{
    if (const value *definition = rule.if_contains("definition_json");
        definition && definition->is_object())
        if (const QString name = panel_json::text(definition->get_object(), "name");
            !name.isEmpty())
            return name;
    for (const char *key : {"symbol", "subject_slug"})
        if (const QString text = panel_json::text(rule, key); !text.isEmpty())
            return text;
    return QStringLiteral("Alert");
}

QString alertRuleKindLine(const object &rule)
{
    const QString kind = panel_json::text(rule, "kind");
    if (kind == u"data")
        return QStringLiteral("Data alert · in-app only · shared rule");
    if (kind == u"earnings")
        return QStringLiteral("Earnings reminder · in-app and email · shared rule");
    if (kind == u"daily_move") {
        const QString direction = panel_json::text(rule, "direction");
        // A rule without a direction is shown as "both".
        return (direction.isEmpty() ? QStringLiteral("both") : direction)
            + QStringLiteral(" move > ") + numberText(rule.if_contains("threshold"))
            + QStringLiteral("% · in-app and email · shared rule");
    }
    // A kind without its own wording is shown as it stands.
    return kind + QStringLiteral(" · in-app · shared rule");
}

bool isUnreadAlertEvent(const object &event)
{
    // A missing read_at and a null one both mean unread.
    const value *readAt = event.if_contains("read_at");
    // E-mailed events are not counted: the user saw them in the mail.
    return panel_json::text(event, "delivery_status") == u"in_app"
        && (!readAt || readAt->is_null());
}

// _hadState and _railOpen start from the present state, so the handlers react only to later
// transitions. Construction itself loads nothing, even with the rail already open; that takes a
// call to startLoad() or refresh().
MonitorController::MonitorController(
    OrvexApi &api, PanelsWorkspaceController &workspace, InspectorController &rail, QObject *parent)
    : QObject(parent),
      _api(api),
      _alertsApi(api),
      _panelsApi(api),
      _workspace(&workspace),
      _rail(&rail),
      _hadState(bool(workspace.state())),
      _railOpen(rail.open())
{
    connect(&workspace, &PanelsWorkspaceController::changed, this,
        &MonitorController::onWorkspaceChanged);
    connect(&workspace, &PanelsWorkspaceController::outcomes, this, &MonitorController::onOutcome);
    connect(&rail, &InspectorController::changed, this, &MonitorController::onRailChanged);
}

void MonitorController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// Cuts the incoming signals and silences notify(). Coroutines already waiting still resume, and
// see the flag when they do.
void MonitorController::dispose()
{
    _disposed = true;
    if (_workspace)
        disconnect(_workspace, nullptr, this, nullptr);
    if (_rail)
        disconnect(_rail, nullptr, this, nullptr);
}

int MonitorController::unreadCount() const
{
    return int(std::count_if(_events.cbegin(), _events.cend(), &isUnreadAlertEvent));
}

QList<MonitorRuleGroup> MonitorController::groupedRules() const
{
    // Without a workspace state there are no tabs to match, so each rule lands in the outside
    // group.
    if (!_workspace || !_workspace->state())
        return groupAlertRules(_rules, {});
    return groupAlertRules(_rules, _workspace->state()->tabs());
}

void MonitorController::startLoad()
{
    // Nobody awaits this task; load() keeps a failed reading's message in _error for the view.
    spawn(this, refresh(), ignoreFailure);
}

void MonitorController::onWorkspaceChanged()
{
    const bool hasState = _workspace && _workspace->state();
    const bool first = hasState && !_hadState;
    // Also falls back to false when the state goes away, so that a later state counts as the first
    // again.
    _hadState = hasState;
    if (first && _railOpen)
        startLoad();
    else
        notify();
}

// Acts only on the step from closed to open. The rail also emits for its width, tab and unread
// count, and load() sets that count itself, so loading on each change would let one load start
// another.
void MonitorController::onRailChanged()
{
    const bool open = _rail && _rail->open();
    const bool opened = open && !_railOpen;
    _railOpen = open;
    if (opened && _hadState)
        startLoad();
}

// An outcome matters here if it was applied or if its response asks to show the alerts.
void MonitorController::onOutcome(const PanelCommandOutcome &outcome)
{
    const bool showAlerts = outcome.response && outcome.response->showAlerts;
    if (outcome.status != PanelOutcomeStatus::applied && !showAlerts)
        return;
    // Raised before any load starts, so that a reading already under way counts as outdated.
    ++_generation;
    // Opening the rail can start a load through onRailChanged; the call below then joins it if it
    // is still running.
    if (showAlerts && _rail)
        _rail->show(InspectorTab::monitor);
    if (_rail && _rail->open())
        startLoad();
}

QCoro::Task<> MonitorController::refresh()
{
    if (_disposed || !_api.authenticated() || !_api.canUsePanels())
        co_return;
    // The first caller starts the load and later ones only wait for it, so simultaneous refreshes
    // cost one request.
    if (!_inFlight) {
        _inFlight.emplace();
        spawn(this, load(), ignoreFailure);
    }
    // A copy, because load() resets _inFlight before it releases those who wait.
    const SharedResult<> waiting = *_inFlight;
    co_await waiting;
}

// Expects refresh() to have filled _inFlight. The local copy of the result outlives the
// controller, so the waiters can be released even if it is destroyed meanwhile.
QCoro::Task<> MonitorController::load()
{
    QPointer<MonitorController> self(this);
    const SharedResult<> done = *_inFlight;
    _loading = true;
    _error.reset();
    notify();
    quint64 generation = _generation;
    std::optional<object> answer;
    std::optional<QString> error;
    try {
        while (true) {
            QCoro::Task<object> reading = _alertsApi.panelsAlertSnapshot();
            answer = co_await std::move(reading);
            // Tests self first, as the members may be gone after the await. If _generation was 4
            // at the start and onOutcome made it 5 during the reading, the answer is passed over
            // and the loop reads again, now against 5.
            if (!self || _disposed || generation == _generation)
                break;
            // Something changed the alerts meanwhile: read again.
            generation = _generation;
        }
    } catch (...) {
        // Kept in a local until self has been checked. A failure of the first reading leaves the
        // old rules and events in place.
        error = failureText(std::current_exception());
    }
    if (self) {
        if (!_disposed && answer) {
            _rules.clear();
            _events.clear();
            if (const value *rules = answer->if_contains("rules"); rules && rules->is_array())
                for (const value &rule : rules->get_array()) {
                    // A rule with a deleted_at that is not null is left out of the list.
                    const value *deleted
                        = rule.is_object() ? rule.get_object().if_contains("deleted_at") : nullptr;
                    if (rule.is_object() && (!deleted || deleted->is_null()))
                        _rules.append(rule.get_object());
                }
            if (const value *events = answer->if_contains("events"); events && events->is_array())
                for (const value &event : events->get_array())
                    if (event.is_object())
                        _events.append(event.get_object());
            // Compares the times as texts, larger first, and leaves events with equal times in the
            // order received.
            std::stable_sort(_events.begin(), _events.end(), [](const object &a, const object &b) {
                return panel_json::text(a, "occurred_at") > panel_json::text(b, "occurred_at");
            });
            if (_rail)
                _rail->setMonitorUnreadCount(unreadCount());
        }
        if (!_disposed && error)
            _error = error;
        _loading = false;
        // Cleared before notify(), so that a listener that asks for a refresh starts a new load
        // instead of waiting for this one.
        _inFlight.reset();
        notify();
    }
    // Stands outside the check of self, since those who wait must resume even when the controller
    // is gone.
    SharedResult<> finished = done;
    finished.setDone();
}

QCoro::Task<> MonitorController::markRead(QStringList eventIds)
{
    // A call during another markRead is dropped, not queued; _acting stays set until the reload is
    // over.
    if (_acting || _disposed)
        co_return;
    QPointer<MonitorController> self(this);
    _acting = true;
    _error.reset();
    notify();
    std::optional<QString> error;
    try {
        QCoro::Task<> marking = _panelsApi.panelsMarkAlertsRead(eventIds);
        co_await std::move(marking);
    } catch (...) {
        error = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Raised after a failure too, so that a load begun before the request finished reads again.
    ++_generation;
    if (!_disposed) {
        QCoro::Task<> reloading = refresh();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    // Set only after the reload, because load() clears _error when it starts.
    if (error)
        _error = error;
    _acting = false;
    notify();
}

// Returns true only for an applied operation, and only after the reload has ended. Any other
// status leaves the outcome's message in _error. A controller disposed during the run returns
// false, whatever the outcome was.
QCoro::Task<bool> MonitorController::runOperation(object operation)
{
    if (!_workspace || _disposed)
        co_return false;
    QPointer<MonitorController> self(this);
    QCoro::Task<PanelCommandOutcome> running
        = _workspace->runOperations(boost::json::array {std::move(operation)});
    const PanelCommandOutcome outcome = co_await std::move(running);
    if (!self || _disposed)
        co_return false;
    if (outcome.status == PanelOutcomeStatus::applied) {
        QCoro::Task<> reloading = refresh();
        co_await std::move(reloading);
        // Touches no member after the last await, so self needs no further check.
        co_return true;
    }
    _error = outcome.message;
    notify();
    co_return false;
}

// Handles its outcome as runOperation does, but reports success only through the reloaded lists
// and failure through _error.
QCoro::Task<> MonitorController::undo()
{
    if (!_workspace || _disposed)
        co_return;
    QPointer<MonitorController> self(this);
    QCoro::Task<PanelCommandOutcome> undoing = _workspace->undo();
    const PanelCommandOutcome outcome = co_await std::move(undoing);
    if (!self || _disposed)
        co_return;
    if (outcome.status == PanelOutcomeStatus::applied) {
        QCoro::Task<> reloading = refresh();
        co_await std::move(reloading);
        co_return;
    }
    _error = outcome.message;
    notify();
}

// Passes the request straight through, as previewAlert does: neither touches _error or the shared
// load, so a failure reaches the caller that awaits the task.
QCoro::Task<QList<AlertMetric>> MonitorController::alertMetrics()
{
    return _alertsApi.panelsAlertMetrics();
}

QCoro::Task<object> MonitorController::previewAlert(object rule)
{
    return _panelsApi.panelsAlertPreview(std::move(rule));
}

PanelsWorkspaceController *MonitorController::workspace() const
{
    return _workspace;
}

} // namespace orvex

#include "moc_monitor_controller.cpp"
