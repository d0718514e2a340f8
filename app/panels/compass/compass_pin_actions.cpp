/*
 * Sends the panel operation carried by an evidence item to the panels workspace and reports the
 * result under the button. A click runs from openTargets, which loads the workspace state first if
 * there is none, through the menu to pin and the runPin coroutine. Loading, pinning and undoing
 * share the _busy flag, and refresh() derives what the buttons show from it, the workspace and
 * _lastPin. The widget can be deleted while a coroutine is suspended, so each one tests a QPointer
 * to it after every co_await before touching a member.
 */
#include "app/panels/compass/compass_pin_actions.h"

#include "app/core/json_read.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/widgets/panel_widget_naming.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kNewPanelTitle = QStringLiteral("OrvexTolvin Compass evidence");

const boost::json::object *objectAt(const boost::json::object &object, std::string_view key)
{
    const boost::json::value *found = object.if_contains(key);
    return found && found->is_object() ? &found->get_object() : nullptr;
}

// Gives null when there is no state, no tab with this id, or the tab is archived. runPin looks the
// id up again through it because the panel can change between the menu opening and the choice.
PanelTabRef openTab(const PanelsWorkspaceController &workspace, const QString &id)
{
    const PanelStateRef &state = workspace.state();
    PanelTabRef tab = state ? state->tabById(id) : nullptr;
    return tab && !tab->document().archived() ? tab : nullptr;
}

} // namespace

std::optional<boost::json::object> compassPinOperation(const boost::json::object &item)
{
    const boost::json::object *pin = objectAt(item, "pin");
    const boost::json::object *operation = pin ? objectAt(*pin, "operation") : nullptr;
    const boost::json::value *op = operation ? operation->if_contains("op") : nullptr;
    // runPin later reads "op" with at() and get_string() and no test of its own, so an operation
    // without a text "op" must stop here.
    if (!op || !op->is_string())
        return std::nullopt;
    return *operation;
}

bool isPinnableOperation(const QString &op)
{
    static const QStringList adding {QStringLiteral("create_table"),
        QStringLiteral("create_stock_chart"), QStringLiteral("create_screen_definition"),
        QStringLiteral("add_companies"), QStringLiteral("add_stock_sections")};
    if (adding.contains(op))
        return true;
    // The rest of the name after the 7-character prefix must be a known analysis kind:
    // "create_abc" asks about "abc". An op without the prefix, or in another letter case, is
    // refused.
    return op.startsWith(u"create_") && isPanelAnalysisKind(op.mid(int(qstrlen("create_"))));
}

CompassPinActions::CompassPinActions(boost::json::object item, PanelsWorkspaceController &workspace,
    std::function<bool()> stillCurrent, QWidget *parent)
    : QWidget(parent),
      _operation(compassPinOperation(item)),
      _workspace(&workspace),
      _stillCurrent(std::move(stillCurrent))
{
    setObjectName(QStringLiteral("compass-pin-actions"));
    // The message goes under the actions, where a long panel title can wrap.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *actions = new QWidget(this);
    auto *row = new FlowLayout(actions, 4, 4);
    row->setContentsMargins(0, 0, 0, 0);
    _button = new KitButton(KitButton::Kind::text, QStringLiteral("Pin to panel"), this);
    _button->setObjectName(QStringLiteral("compass-pin-to-panel"));
    _button->setAccessibleName(QStringLiteral("compass-pin-to-panel"));
    _button->setToolTip(QStringLiteral("Pin to panel"));
    _button->setGlyph(0xF10D, 16);
    _messageText = new StyledText(QString(), {12, 400}, &muted, this);
    _messageText->setObjectName(QStringLiteral("compass-pin-message"));
    _messageText->setMaxLines(3);
    _dot = new StyledText(QStringLiteral(" ·"), {12, 400}, &muted, this);
    _undo = new KitButton(KitButton::Kind::text, QStringLiteral("Undo"), this);
    _undo->setObjectName(QStringLiteral("compass-pin-undo"));
    row->addWidget(_button);
    row->addWidget(_dot);
    row->addWidget(_undo);
    column->addWidget(actions);
    column->addWidget(_messageText);
    connect(_button, &QAbstractButton::clicked, this, &CompassPinActions::openTargets);
    connect(_undo, &QAbstractButton::clicked, this, &CompassPinActions::undo);
    // The workspace can start saving or move on to another command without this widget taking
    // part, which changes whether Pin and Undo may be used.
    connect(&workspace, &PanelsWorkspaceController::changed, this, &CompassPinActions::refresh);
    // An item with no usable operation still gets a widget, but a hidden one. refresh() never
    // changes the widget's own visibility.
    setVisible(_operation.has_value());
    refresh();
}

CompassPinActions::~CompassPinActions() = default;

bool CompassPinActions::unavailable() const
{
    return _busy || !_workspace || _workspace->saving() || _workspace->holdsFailedCommand();
}

// False once the workspace is gone, so callers may use _workspace after a true result. An empty
// _stillCurrent counts as current.
bool CompassPinActions::isCurrent() const
{
    return _workspace && (!_stillCurrent || _stillCurrent());
}

// The active panel comes first, then the other panels that are not archived, then "New panel".
// Before the state is loaded the list is empty, without even "New panel".
QList<std::pair<QString, QString>> CompassPinActions::targets() const
{
    QList<std::pair<QString, QString>> targets;
    const PanelStateRef state = _workspace ? _workspace->state() : nullptr;
    if (!state)
        return targets;
    const PanelTabRef active = _workspace->activeTab();
    if (active)
        targets.append({QStringLiteral("Active panel · ") + active->title(), active->id()});
    for (const PanelTabRef &tab : state->tabs()) {
        if (tab != active && !tab->document().archived())
            targets.append({tab->title(), tab->id()});
    }
    targets.append({QStringLiteral("New panel"), kCompassPinNewPanel});
    return targets;
}

void CompassPinActions::setMessage(const QString &message)
{
    _message = message;
    refresh();
}

void CompassPinActions::refresh()
{
    const bool enabled = isCurrent() && !unavailable();
    _button->setEnabled(enabled);
    _button->setForeground(enabled ? &accent : &muted);
    _messageText->setText(_message);
    _messageText->setVisible(!_message.isEmpty());
    // The workspace's undoable command must be the one this widget pinned, or the button would
    // offer to revert somebody else's change.
    const bool undoable
        = _lastPin && _workspace && _workspace->undoCommandId() == _lastPin && isCurrent();
    _dot->setVisible(undoable);
    _undo->setVisible(undoable);
    _undo->setEnabled(!unavailable());
}

void CompassPinActions::openTargets()
{
    if (!_workspace || !isCurrent() || unavailable())
        return;
    if (!_workspace->state()) {
        spawn(this, loadThenOpen(), ignoreFailure);
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("compass-pin-menu"));
    // A new menu is made at each opening, and popup() returns at once, so the menu lives on the
    // heap and deletes itself when closed rather than piling up under this widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[label, target] : targets()) {
        connect(menu->addAction(label), &QAction::triggered, this,
            [this, target = target] { pin(target); });
    }
    menu->popup(_button->mapToGlobal(QPoint(0, _button->height())));
}

QCoro::Task<> CompassPinActions::loadThenOpen()
{
    QPointer<CompassPinActions> self(this);
    _busy = true;
    setMessage(QString());
    co_await _workspace->load();
    if (!self)
        co_return;
    _busy = false;
    if (isCurrent() && _workspace && !_workspace->state())
        _message = _workspace->loadError().value_or(QStringLiteral("Panels could not be loaded."));
    refresh();
    // Opening waits for the next event loop turn, after this coroutine has finished. The widget
    // may be hidden, outdated or busy by then, so the conditions are tested again.
    if (isCurrent() && _workspace && _workspace->state())
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && self->isCurrent() && !self->unavailable())
                self->openTargets();
        });
}

void CompassPinActions::pin(const QString &target)
{
    // The failure handler clears _busy even if the conversation has changed, since a pin that
    // threw never reaches stop() and the button would stay disabled. The message is shown only
    // while still current.
    spawn(this, runPin(target),
        [self = QPointer<CompassPinActions>(this)](std::exception_ptr failure) {
            if (self && self->isCurrent())
                self->setMessage(failureText(failure));
            if (self) {
                self->_busy = false;
                self->refresh();
            }
        });
}

// The target is taken by value because the coroutine outlives the reference passed to pin().
QCoro::Task<> CompassPinActions::runPin(QString target)
{
    if (!isCurrent())
        co_return setMessage(QStringLiteral("Conversation changed. Reopen its evidence to pin."));
    if (_busy || !_operation)
        co_return;
    // An answer may only add to a panel: anything else is refused before a request is made.
    const QString op = json::toQString(_operation->at("op").get_string());
    if (!isPinnableOperation(op))
        co_return setMessage(kCompassPinRefused);
    QPointer<CompassPinActions> self(this);
    _busy = true;
    _message.clear();
    // Forgetting the earlier pin here means that a pin that then fails offers no Undo at all, not
    // one for the previous pin.
    _lastPin.reset();
    refresh();
    const auto stop = [&self](const QString &message) {
        if (!self)
            return;
        self->_busy = false;
        self->setMessage(message);
    };
    // pin() can be called without the menu, so the state may still be missing. isCurrent() after
    // the load also covers a workspace deleted in the meantime.
    if (!_workspace->state()) {
        co_await _workspace->load();
        if (!self || !isCurrent()) {
            if (self)
                stop(QString());
            co_return;
        }
    }
    PanelTabRef tab;
    if (target != kCompassPinNewPanel) {
        tab = openTab(*_workspace, target);
        if (!tab)
            co_return stop(QStringLiteral("This panel is no longer available."));
    }
    // These are tested one by one because unavailable() would be true here from our own _busy. A
    // command may have started since the menu opened or during the load.
    if (_workspace->saving() || _workspace->holdsFailedCommand())
        co_return stop(QStringLiteral("Finish the pending panel command before pinning."));
    // For a new panel the array holds two operations, create_tab and then the pinned one. They go
    // out in one call, so one command id stands for both.
    boost::json::array operations;
    if (target == kCompassPinNewPanel)
        operations.push_back(boost::json::object {
            {"op", "create_tab"}, {"title", json::toStdString(kNewPanelTitle)}});
    operations.push_back(*_operation);
    PanelOperationsCall call {.source = PanelClientSource::pin};
    // With a new panel there is no tab yet, so the call carries the active tab's id instead.
    call.tabId = tab ? std::optional(tab->id()) : _workspace->activeTabId();
    const PanelCommandOutcome outcome
        = co_await _workspace->runOperations(std::move(operations), call);
    if (!self)
        co_return;
    // The command has already run at this point. A changed conversation only drops its message and
    // leaves _lastPin empty, so no Undo appears.
    if (!isCurrent())
        co_return stop(QString());
    QString message;
    if (outcome.status == PanelOutcomeStatus::applied) {
        QString title = tab ? tab->title() : QString();
        // A new panel's title is read from the active tab in the response. If there is none, the
        // message falls back to "Pinned to panel".
        if (!tab && outcome.response && outcome.response->state) {
            if (const PanelTabRef created = outcome.response->state->activeTab())
                title = created->title();
        }
        message
            = QStringLiteral("Pinned to ") + (title.isEmpty() ? QStringLiteral("panel") : title);
        // Must be set before stop(), whose refresh() decides whether Undo shows. An empty command
        // id leaves the pin without Undo.
        if (outcome.response && !outcome.response->commandId.isEmpty())
            _lastPin = outcome.response->commandId;
    } else {
        message = outcome.message;
        if (outcome.retryable)
            message += QStringLiteral(" Check the pending panel command before trying again.");
    }
    stop(message);
}

void CompassPinActions::undo()
{
    // The workspace's undo() takes no command id, so this comparison is what ties the undo to our
    // own pin.
    if (!isCurrent() || unavailable() || !_lastPin || _workspace->undoCommandId() != _lastPin)
        return;
    spawn(this, runUndo(), ignoreFailure);
}

QCoro::Task<> CompassPinActions::runUndo()
{
    QPointer<CompassPinActions> self(this);
    _busy = true;
    refresh();
    const PanelCommandOutcome outcome = co_await _workspace->undo();
    if (!self)
        co_return;
    _busy = false;
    // _lastPin is cleared only on success. After a refused undo it stays, and the button remains
    // while the workspace still names that command.
    if (isCurrent()) {
        if (outcome.status == PanelOutcomeStatus::applied) {
            _message = QStringLiteral("Pin undone.");
            _lastPin.reset();
        } else
            _message = outcome.message;
    }
    refresh();
}

} // namespace orvex

#include "moc_compass_pin_actions.cpp"
