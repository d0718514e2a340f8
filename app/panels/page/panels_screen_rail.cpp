/*
 * Gives the Panels page its prompt bar, its right rail and the export of a panel as a Markdown
 * memo. attachRail runs once: it creates or borrows the controllers, moves the page body into a
 * new column above the prompt, wraps that column in the rail host and connects the shell's
 * commands. The other methods accept a page without a rail and then fall back to the plain page.
 * Memo export runs as a task that checks after its waits that the page still exists, and before
 * saving that the same panel is still active.
 */
#include "app/panels/page/panels_screen.h"

#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/compass/compass_inspector.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/memo/memo_export.h"
#include "app/panels/page/panel_view.h"
#include "app/panels/page/panels_page_view.h"
#include "app/panels/panels_api.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/inspector_controller.h"
#include "app/panels/rail/inspector_host.h"
#include "app/panels/rail/monitor_controller.h"
#include "app/panels/rail/monitor_panel.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/rail/panel_log_tab.h"
#include "app/panels/rail/panel_prompt.h"
#include "app/panels/rail/panels_rail.h"
#include "app/panels/widgets/panel_widget_naming.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/shared/page_context.h"
#include "app/shared/panel_voice_actions.h"
#include "app/shared/shell_commands.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"

#include <QShortcut>
#include <QVBoxLayout>

// The prompt bar, the right rail and memo export of the Panels page.
namespace orvex {

namespace {

// Takes its arguments by value so they live in the task's frame across the wait. When the api is
// gone the search simply finds nothing.
QCoro::Task<QList<PanelTickerMatch>> searchTickers(QPointer<OrvexApi> api, QString query)
{
    if (!api)
        co_return {};
    // Kept alive across the wait by this frame.
    PanelsApi panels(*api);
    QCoro::Task<QList<PanelTickerMatch>> searching = panels.panelsTickerSearch(query, 100);
    co_return co_await std::move(searching);
}

QCoro::Task<boost::json::object> readWidgetEvidence(
    QPointer<OrvexApi> api, QString tabId, PanelWidget widget)
{
    // Throws instead of returning an empty object, so a closed page is not mistaken for a widget
    // without data.
    if (!api)
        throw ApiFailure(QStringLiteral("Panels was closed."));
    PanelsApi panels(*api);
    QCoro::Task<boost::json::object> reading = panels.panelsWidgetData(tabId, widget.id());
    co_return co_await std::move(reading);
}

// Reads the evidence for the given widgets, builds the Markdown and offers it for saving. The tab,
// widgets and title are the ones held at the start, so the memo describes the panel as it was
// then. The clock is a reference and must outlive the task.
QCoro::Task<> exportPanelMemo(QPointer<PanelsScreen> screen, QPointer<OrvexApi> api, Clock &clock,
    PanelTabRef tab, QList<PanelWidget> widgets, QString title, std::function<bool()> stillShown)
{
    QCoro::Task<MemoEvidence> reading
        = readMemoEvidence(widgets, [api, tabId = tab->id()](PanelWidget widget) {
              return readWidgetEvidence(api, tabId, std::move(widget));
          });
    const MemoEvidence evidence = co_await std::move(reading);
    // The page is tested again because reading the evidence can take long enough for the user to
    // leave it or select another panel.
    if (!screen || !stillShown())
        co_return;
    const QString asOf = tab->updatedAt()
        ? tab->updatedAt()->toUTC().toString(Qt::ISODateWithMs)
        : QStringLiteral("Unspecified (saved panel has no timestamp)");
    const QString markdown = buildMemoMarkdown(asOf, evidence, title, widgets);
    std::optional<QString> saved;
    try {
        // stillShown goes along so that the save step can apply the same test itself.
        QCoro::Task<std::optional<QString>> saving
            = savePanelMemo(memoFilename(title), markdown, stillShown);
        saved = co_await std::move(saving);
    } catch (...) {
        if (screen)
            SnackBar::show(screen,
                QStringLiteral("The memo could not be saved. ")
                    + failureText(std::current_exception()),
                clock);
        co_return;
    }
    // Only the page has to exist here, not the same selection: the file is already written, so the
    // message is due even after a switch. An empty result means nothing was saved and stays
    // silent.
    if (screen && saved)
        SnackBar::show(screen, QStringLiteral("Memo saved to ") + *saved + u'.', clock);
}

} // namespace

// Needs a live workspace and does nothing on a second call, which would otherwise double the
// connections and the layout. The order matters: the monitor takes the inspector, the prompt takes
// the conversation, and the host takes the finished column.
void PanelsScreen::attachRail(const PageContext &context)
{
    if (_rail || !_workspace)
        return;
    _rail = std::make_unique<PanelsRail>();
    PanelsWorkspaceController &workspace = *_workspace;
    // A conversation from the shell is used as it is; otherwise the page creates one with itself
    // as parent.
    _rail->conversation = context.panelConversation
        ? context.panelConversation
        : new PanelConversationController(_api, workspace, _clock, this);
    // The shell's rail state, shared with the rail it shows beside the other pages.
    _rail->inspector = context.inspector ? context.inspector
                                         : new InspectorController(context.preferences, this);
    _rail->monitor = new MonitorController(_api, workspace, *_rail->inspector, this);
    PanelConversationController &conversation = *_rail->conversation;
    _rail->prompt = new PanelPromptBar(
        workspace, conversation,
        [api = QPointer<OrvexApi>(&_api)](
            QString query) { return searchTickers(api, std::move(query)); },
        _clock);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The body moves from the page's layout into the column, where its stretch of 1 gives it the
    // height the prompt does not need.
    if (_body) {
        _layout->removeWidget(_body);
        column->addWidget(_body, 1);
    }
    column->addWidget(_rail->prompt);
    QVBoxLayout *outer = _layout;
    // From here _layout means the inner column, so a body placed through it lands above the prompt
    // and inside the rail host. The former layout is kept in outer just to receive the host.
    _layout = column;
    // Each tab is given as a function that makes its body, not as a finished widget, so the bodies
    // read the page's state when they are made.
    InspectorBodies bodies;
    bodies.insert(InspectorTab::log, [this, &workspace, &conversation]() -> QWidget * {
        return new PanelLogTab(workspace, conversation, _clock);
    });
    bodies.insert(InspectorTab::monitor,
        [monitor = _rail->monitor]() -> QWidget * { return new MonitorPanel(*monitor); });
    // The Ask tab, and the signal that opens it, exist only when the context brings a compass.
    if (context.compass) {
        bodies.insert(InspectorTab::ask,
            [this, sessions = QPointer<CompassSessions>(context.compass),
                unsavedWork = context.unsavedWork]() -> QWidget * {
                PanelsScope &scope = *_scope;
                CompassInspectorInputs inputs {
                    .sessions = sessions,
                    .coordinator = _askCoordinator,
                    .workspace = _workspace,
                    .pageScope = CompassScope::panel(),
                    .openStock =
                        [open = scope.openStock](QString symbol) {
                            if (open)
                                open(Stock({.symbol = symbol, .name = symbol}));
                        },
                    .openEvidence = scope.openExternal,
                    .evidenceView = panelAskEvidenceServices(scope).evidenceView,
                    .unsavedWork = unsavedWork,
                    .markdown = panelAskMarkdownServices(scope),
                };
                return new CompassInspector(std::move(inputs), _clock);
            });
        context.compass->setPanelAsk(_askCoordinator);
        // An Ask card opens its thread in the rail, in the panel scope.
        connect(this, &PanelsScreen::askThreadRequested, this,
            [this, sessions = QPointer<CompassSessions>(context.compass)] {
                if (!sessions || !_rail->inspector)
                    return;
                // The thread is switched to the panel scope as a separate task, and the rail opens
                // without waiting for it.
                spawn(sessions, sessions->selectScope(CompassScope::panel()), ignoreFailure);
                _rail->inspector->show(InspectorTab::ask);
            });
    }
    _rail->host = new InspectorHost(*_rail->inspector, content, std::move(bodies));
    outer->addWidget(_rail->host);
    // The rail opening or closing narrows or widens the body while the page keeps its width.
    _rail->page = content;
    content->installEventFilter(this);
    // The rail shows only for accounts that have it.
    const auto allowRail = [this] {
        if (_rail->host)
            _rail->host->setEnabledRail(_api.canUseRightRail());
    };
    connect(&_api, &OrvexApi::changed, this, allowRail);
    // The signal reports only later changes, so the present permission is applied by hand.
    allowRail();

    ShellCommands &commands = context.commands;
    // These connections stay in place while another page is in front, so the handlers for user
    // commands test _active first. The resume handler does not, and refreshes the monitor either
    // way.
    connect(&commands, &ShellCommands::toggleInspector, this, [this] {
        if (_active && _rail->inspector)
            _rail->inspector->toggle();
    });
    connect(&commands, &ShellCommands::toggleInspectorExpanded, this, [this] {
        if (_active && _rail->inspector)
            _rail->inspector->toggleExpanded();
    });
    PanelVoiceActions &voice = PanelVoiceActions::of(commands);
    connect(&voice, &PanelVoiceActions::showWidget, this, [this](const QString &widgetId) {
        const PanelTabRef active = _workspace ? _workspace->activeTab() : nullptr;
        // Shares _focusSerial with focusOnLanded, so requests from voice and from finished changes
        // form one rising sequence.
        if (_active && active && _panelView)
            _panelView->focusOn({++_focusSerial, active->id(), widgetId});
    });
    connect(&voice, &PanelVoiceActions::setSidebar, this, [this](const QString &view) {
        if (!_active || !_rail->inspector)
            return;
        // The view "closed" closes the rail and "alerts" opens the monitor tab; any other name
        // opens the log.
        if (view == QLatin1String("closed"))
            _rail->inspector->close();
        else
            _rail->inspector->show(
                view == QLatin1String("alerts") ? InspectorTab::monitor : InspectorTab::log);
    });
    connect(&commands, &ShellCommands::focusPrompt, this, [this] {
        if (_active)
            focusPrompt();
    });
    connect(&commands, &ShellCommands::exportPanelMemo, this, [this] {
        if (_active)
            exportMemo();
    });
    connect(&commands, &ShellCommands::appResumed, this, [this] {
        if (_rail->monitor)
            spawn(this, _rail->monitor->refresh(), ignoreFailure);
    });
    auto *exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    // The shortcut works only while the keyboard focus is on the page or one of its children, so
    // the other pages can use the same keys.
    exportKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(exportKey, &QShortcut::activated, this, [this] { exportMemo(); });
    // The earlier body was built when railToggleMaker still returned null. Building it again lets
    // it pick up the rail.
    rebuild();
}

void PanelsScreen::focusPrompt()
{
    if (!_rail || !_rail->prompt)
        return;
    // The field is hidden under a rail that fills the window.
    if (_rail->inspector && _rail->inspector->open() && _rail->inspector->expanded())
        _rail->inspector->toggleExpanded();
    _rail->prompt->focusField();
}

// Returns an empty function when there is no rail or the account may not use it, so callers must
// test the result before calling it. The permission is read now, not when the button is made.
std::function<QWidget *()> PanelsScreen::railToggleMaker()
{
    if (!_rail || !_rail->inspector || !_api.canUseRightRail())
        return nullptr;
    return [inspector = _rail->inspector]() -> QWidget * {
        return new InspectorToggleButton(*inspector);
    };
}

// Text left in the prompt is the only unfinished work reported; without a rail the list is empty.
QStringList PanelsScreen::workInFlight() const
{
    if (_rail && _rail->prompt && _rail->prompt->holdsText())
        return {PanelPromptBar::kUnsavedLabel};
    return {};
}

// Without a widget id the whole active panel is exported under its own title. With one, the list
// shrinks to that widget and takes its title, and an id the panel no longer holds ends the call
// silently.
void PanelsScreen::exportMemo(std::optional<QString> widgetId)
{
    if (!_workspace)
        return;
    const PanelTabRef tab = _workspace->activeTab();
    if (!tab) {
        SnackBar::show(this, QStringLiteral("Select a panel, then export it."), _clock);
        return;
    }
    QList<PanelWidget> widgets = tab->document().widgets();
    QString title = panelTitle(*tab);
    if (widgetId) {
        const PanelWidget *widget = tab->document().widgetById(*widgetId);
        if (!widget)
            return;
        widgets = {*widget};
        title = panelWidgetTitle(*widget);
    }
    // Nothing is written once the page or the selected panel changed.
    const auto stillShown = [screen = QPointer<PanelsScreen>(this), tabId = tab->id()] {
        return screen && screen->_active && screen->_workspace
            && screen->_workspace->activeTabId() == tabId;
    };
    spawn(this,
        exportPanelMemo(this, &_api, _clock, tab, std::move(widgets), std::move(title), stillShown),
        ignoreFailure);
}

// With the rail attached, the inner page is measured instead of the window. If the page is 1200
// wide and the rail takes 350, the result is 850, which is below kWideWidth although the window is
// above it.
int PanelsScreen::contentWidth() const
{
    return _rail && _rail->page ? _rail->page->width() : width();
}

bool PanelsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The body is rebuilt once the resize that changed its shape is done.
    if (_rail && watched == _rail->page && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &PanelsScreen::fitShapeToWidth, Qt::QueuedConnection);
    // The toast is not a child of the canvas area and does not follow it, so both a move and a
    // resize place it again.
    if (watched == _canvasArea
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeToast();
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex
