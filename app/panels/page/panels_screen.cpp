/*
 * Runs the Panels page: it shows the workspace's state as a list, a header and a canvas, and sends
 * the user's actions back as workspace operations. Each change signal from the workspace leads to
 * refresh, which compares a snapshot of what matters for display with the last one. A difference
 * is either put into the existing widgets or answered by rebuilding the body, which keeps canvases
 * for reuse. Loading and polling follow setActive. The snapshot, the focused widget and the id of
 * the last canvas's panel must agree, so their order of update matters.
 */
#include "app/panels/page/panels_screen.h"
#include "app/panels/page/panels_page_icons.h"

#include "app/core/client_events.h"
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "app/core/market_polling.h"
#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/page/panel_view.h"
#include "app/panels/page/panels_canvas_header.h"
#include "app/panels/page/panels_toast.h"
#include "app/panels/page/panels_usage_events.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panels_rail.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/filled_box.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace orvex {

namespace {

// The parameters are taken by value because the coroutine may run on after its caller's variables
// are gone. A controller that no longer exists gives a failure outcome, so the caller still gets
// an answer.
QCoro::Task<PanelCommandOutcome> runOnTab(
    QPointer<PanelsWorkspaceController> workspace, QString tabId, boost::json::array operations)
{
    if (!workspace)
        co_return PanelCommandOutcome::failure(
            QStringLiteral("Panels could not complete that request."));
    QCoro::Task<PanelCommandOutcome> running
        = workspace->runOperations(std::move(operations), {.tabId = std::move(tabId)});
    co_return co_await std::move(running);
}

// A new panel comparing the first 10 symbols side by side; nothing while the workspace is busy.
void comparePanel(QPointer<PanelsWorkspaceController> workspace, QStringList symbols,
    std::optional<PanelOrigin> origin)
{
    if (!workspace || !workspace->state() || workspace->busy() || symbols.isEmpty())
        return;
    // Cut before the names and title are made, so both agree: 12 symbols give 10 rows, while A and
    // B give the title "Compare A vs B".
    symbols = symbols.mid(0, 10);
    boost::json::array names;
    for (const QString &symbol : symbols)
        names.emplace_back(symbol.toStdString());
    boost::json::array columns;
    // Each id serves both as the column's own id and as the metric it shows.
    for (const auto &[id, label] : {std::pair {"price", "Price"}, {"market_cap", "Market cap"},
             {"pe_ratio", "P/E"}, {"revenue_growth", "Revenue growth"}})
        columns.push_back(boost::json::object {{"id", id}, {"label", label}, {"metric_id", id}});
    // The table operation names no tab, so it must come after create_tab in the same batch.
    // Boost.JSON reads a braced list as an object when each element is a pair that starts with a
    // string; otherwise it becomes an array.
    boost::json::array operations {
        boost::json::object {{"op", "create_tab"},
            {"title",
                (QStringLiteral("Compare ") + symbols.join(QStringLiteral(" vs "))).toStdString()}},
        boost::json::object {{"op", "create_table"},
            {"table",
                {{"title", "Key metrics"}, {"rows", {{"kind", "symbols"}, {"symbols", names}}},
                    {"columns", columns}}}}};
    spawn(workspace.data(),
        workspace->runOperations(std::move(operations),
            {.workflow = PanelWorkflow::compare, .origin = std::move(origin)}),
        ignoreFailure);
}

} // namespace

// `context.panels` must be set, since it is dereferenced here. The page is made without a parent,
// so the caller has to place or own it.
PageHost *makePanelsPage(const PageContext &context)
{
    auto *screen
        = new PanelsScreen(context.api, context.clock, *context.panels, &context.navigator);
    screen->setKeepAwake(context.keepAwake);
    screen->attachRail(context);
    return screen;
}

// Uses the API's own events reporter; the other constructor lets the caller supply one.
PanelsScreen::PanelsScreen(OrvexApi &api, Clock &clock, PanelsWorkspaceController &workspace,
    PageNavigator *navigator, QWidget *parent)
    : PanelsScreen(api, clock, workspace, ClientEventsReporter::forApi(api), navigator, parent)
{
}

PanelsScreen::PanelsScreen(OrvexApi &api, Clock &clock, PanelsWorkspaceController &workspace,
    std::unique_ptr<ClientEventsReporter> events, PageNavigator *navigator, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _clock(clock),
      _workspace(&workspace),
      _visibility(new PanelsVisibility(this)),
      _usage(std::make_unique<PanelsUsageEvents>(std::move(events)))
{
    // The two workspace callbacks hold a QPointer, because widgets may call them after the
    // controller is gone.
    _scope.reset(new PanelsScope {
        .api = api,
        .clock = clock,
        .visibility = *_visibility,
        .runOperations =
            [workspace = QPointer<PanelsWorkspaceController>(&workspace)](
                QString tabId, boost::json::array operations) {
                return runOnTab(workspace, std::move(tabId), std::move(operations));
            },
    });
    _scope->compareSymbols = [workspace = QPointer<PanelsWorkspaceController>(&workspace)](
                                 QStringList symbols, std::optional<PanelOrigin> origin) {
        comparePanel(workspace, std::move(symbols), std::move(origin));
    };
    _scope->exportWidgetMemo = [this](const QString &widgetId) { exportMemo(widgetId); };
    // Without a navigator these handlers stay empty, so users of the scope must test them before
    // calling. The navigator is held as a plain pointer and must outlive them.
    if (navigator) {
        _scope->openStock = [navigator](const Stock &stock) { navigator->openStock(stock, false); };
        _scope->openLink
            = [navigator](const QString &link) { detachOpening(navigator->openLink(link)); };
        _scope->openExternal = [navigator](const QString &address) {
            detachOpening(navigator->openExternal(address));
        };
    }
    // The transport is shared and may outlive the page, so it reaches the page through a QPointer.
    // `_keepAwake` is read at the time of the call because it is set only after construction.
    QPointer<PanelsScreen> self(this);
    auto transport = std::make_shared<PanelAskTransport>(api, [self]() -> std::function<void()> {
        return self && self->_keepAwake ? self->_keepAwake() : std::function<void()>();
    });
    _askCoordinator = new PanelAskCoordinator(
        [api = &api](QString tabId, QString widgetId) {
            return endpoints::getPanelAsk(*api, std::move(tabId), std::move(widgetId));
        },
        transport, &workspace, this);
    _askScope.reset(new PanelAskScope {_askCoordinator, [this] { openAskThread(); }});
    // A plain pointer: `_askScope` must stay alive while anything uses `_scope->ask`.
    _scope->ask = _askScope.get();
    setObjectName(QStringLiteral("panels-screen"));
    setAccessibleName(QStringLiteral("panels-screen"));
    setFocusPolicy(Qt::StrongFocus);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&workspace, &PanelsWorkspaceController::changed, this, &PanelsScreen::refresh);
    connect(&workspace, &PanelsWorkspaceController::outcomes, this, &PanelsScreen::onOutcome);
    // Wherever the focus is while the page shows: the sidebar or the shortcut that brought the
    // user here keeps it. A dialog over the window takes its keys for itself.
    auto *newPanel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this, [this] {
        const auto overlays = window()->findChildren<ModalOverlay *>();
        if (std::none_of(overlays.cbegin(), overlays.cend(),
                [](const ModalOverlay *overlay) { return overlay->isVisible(); }))
            createPanel();
    });
    newPanel->setContext(Qt::WindowShortcut);
    // There is no snapshot yet, so this first call goes through to rebuild and creates the body.
    refresh();
}

PanelsScreen::~PanelsScreen() = default;

// Whoever is connected to the signal shows the thread. The check is made on each call, so a
// connection made after construction counts.
void PanelsScreen::openAskThread()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&PanelsScreen::askThreadRequested)))
        return emit askThreadRequested();
    // Without a rail, the thread opens over the page.
    auto *inspector = new PanelAskInspector(
        *_askCoordinator,
        [navigator = _scope->openStock](QString symbol) {
            // Only the symbol is known here, so it stands in for the name as well. The copied
            // handler is empty when the page has no navigator.
            if (navigator)
                navigator(Stock({.symbol = symbol, .name = symbol}));
        },
        panelAskEvidenceServices(*_scope), panelAskMarkdownServices(*_scope), _clock);
    inspector->setMinimumSize(520, 560);
    openDialogFrame(this,
        {.title = QStringLiteral("Ask"),
            .body = inspector,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 600,
            .titleKey = QStringLiteral("panel-ask-sheet-title"),
            .confirmKey = QStringLiteral("panel-ask-sheet-close"),
            .dismissOnOutsideClick = false});
}

// A repeated call with the same value does nothing, so it neither reloads nor restarts the timer.
// The old timer is dropped before the early return, so a hidden page does not poll. A page being
// shown loads at once and then at each interval; where polling timers are not allowed, only the
// first load happens. Taking the focus lets keyPressEvent receive Escape and Ctrl+Z.
void PanelsScreen::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    _visibility->setPageVisible(active);
    _refreshTimer.reset();
    if (!active)
        return;
    loadOrRefresh();
    if (pollingTimersAllowed())
        _refreshTimer = _clock.repeating(kRefreshInterval, this, [this] { loadOrRefresh(); });
    setFocus();
}

// Until there is a state this loads, unless a load is already running. After a failed load the
// state is still missing, so the next timer tick tries again. Once a state exists, later calls
// refresh it.
void PanelsScreen::loadOrRefresh()
{
    if (!_workspace)
        return;
    if (!_workspace->state()) {
        if (!_workspace->loading())
            spawn(this, _workspace->load(), ignoreFailure);
        return;
    }
    spawn(this, _workspace->refresh(), ignoreFailure);
}

// The state is kept as a bare pointer for comparison only: another state object counts as a
// change, and the snapshot does not keep the old one alive. A missing workspace gives a default
// snapshot.
PanelsScreen::Shape PanelsScreen::currentShape() const
{
    if (!_workspace)
        return {};
    const PanelTabRef shown = _workspace->activeTab();
    return {
        .state = _workspace->state().get(),
        .shownTabId = shown ? std::optional(shown->id()) : std::nullopt,
        .loading = _workspace->loading(),
        .loadError = _workspace->loadError(),
        .refreshError = _workspace->refreshError(),
        .busy = _workspace->busy(),
        .focusedWidgetId = _focusedWidgetId,
        .wide = contentWidth() >= kWideWidth,
    };
}

// Falls back to the first panel when none is active, and gives null only when there is no panel to
// show.
PanelTabRef PanelsScreen::shownTab() const
{
    if (!_workspace || !_workspace->state() || _workspace->state()->tabs().isEmpty())
        return nullptr;
    const PanelTabRef active = _workspace->activeTab();
    return active ? active : _workspace->state()->tabs().first();
}

void PanelsScreen::refresh()
{
    const Shape shape = currentShape();
    // An equal snapshot leaves the widgets alone, and rebuild runs only when updateInPlace
    // declines. The toast is brought up to date in each case.
    if (_shape != shape && !updateInPlace(shape))
        rebuild();
    refreshToast();
}

// Returns false before changing anything, so the caller can rebuild from an untouched page. It
// needs a built list of widgets for the same panel, no load error before or now, and a focused
// widget that still exists.
bool PanelsScreen::updateInPlace(const Shape &shape)
{
    const PanelTabRef shown = shownTab();
    if (!_shape || !_shape->state || !shape.state || !_panelView || !_header || !shown
        || shown->id() != _lastCanvasTabId || shape.loadError || _shape->loadError
        || (_focusedWidgetId && !shown->document().widgetById(*_focusedWidgetId)))
        return false;
    // Clears the fields whose changes the existing widgets can take in, working on copies. If only
    // `busy` went from false to true, the copies are equal and the update goes on; if `wide`
    // changed too, they differ and the page is rebuilt.
    const auto layoutOf = [](Shape each) {
        each.state = nullptr;
        each.busy = false;
        each.loading = false;
        each.refreshError.reset();
        return each;
    };
    if (layoutOf(*_shape) != layoutOf(shape))
        return false;
    // Stored before the header is made, because makeHeader reads `_shape->wide`.
    _shape = shape;
    const QList<PanelGroup> groups = groupPanels(_workspace->state()->tabs());
    // A click in the old list or header may be what led here: they go once it has returned.
    const auto replace = [](QWidget *old, QWidget *made) {
        // replaceWidget gives back the old layout item, which the caller must delete; the widget
        // itself is not deleted by that. The search goes into nested layouts, which the list needs
        // because it sits in a row inside the body's column.
        delete old->parentWidget()->layout()->replaceWidget(old, made);
        old->hide();
        old->deleteLater();
    };
    if (_list) {
        PanelsList *list = makeList(groups, shown);
        replace(_list, list);
        _list = list;
    }
    PanelsCanvasHeader *header = makeHeader(shown, groups);
    replace(_header, header);
    _header = header;
    // The canvas is the one part updated rather than replaced.
    _panelView->update(canvasInputs(shown));
    placeToast();
    return true;
}

// Drops the body and makes a new one from the current state. The canvas must be put aside first,
// because it sits inside the body that is about to be deleted.
void PanelsScreen::rebuild()
{
    // The canvas is kept for a return to its panel, with its place in the rows.
    if (_panelView)
        _canvases.keep(_panelView);
    _panelView = nullptr;
    // A click in the old body may be what led here: it goes once its handler has returned.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    // Cleared because the loading, error and empty pages do not set them again; updateInPlace then
    // sees no header and declines.
    _canvasArea = nullptr;
    _list = nullptr;
    _header = nullptr;
    const PanelTabRef shown = _workspace ? _workspace->activeTab() : nullptr;
    // The focus belongs to one panel, so showing another ends it. On the same panel it ends when
    // the widget is no longer among the document's top widgets.
    if (!shown || shown->id() != _lastCanvasTabId) {
        _focusedWidgetId.reset();
        _lastCanvasTabId = shown ? std::optional(shown->id()) : std::nullopt;
    } else if (_focusedWidgetId) {
        const auto &widgets = shown->document().widgets();
        if (std::ranges::find(widgets, *_focusedWidgetId, &PanelWidget::id) == widgets.end())
            _focusedWidgetId.reset();
    }
    // Taken after the focus is settled, since the snapshot holds it, and before buildContent,
    // which reads the width from it.
    _shape = currentShape();
    _body = buildContent();
    // Above the prompt bar, when the page has one.
    _layout->insertWidget(0, _body, 1);
    placeToast();
}

// Gives a blank page without a workspace, then a failure, progress or blank page without a state,
// then an invitation when there are no panels, and otherwise the list and canvas. The caller
// places the returned widget.
QWidget *PanelsScreen::buildContent()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    if (!_workspace)
        return holder;
    const PanelStateRef &state = _workspace->state();
    if (!state) {
        // While a load is running the ring wins over an earlier error, so a retry shows progress
        // at once.
        if (_workspace->loadError() && !_workspace->loading())
            column->addWidget(new FailurePanel(*_workspace->loadError(), [this] {
                if (_workspace)
                    spawn(this, _workspace->load(), ignoreFailure);
            }));
        else if (_workspace->loading()) {
            auto *ring = new ProgressRing(22, 2, &accent);
            ring->setObjectName(QStringLiteral("panels-loading"));
            column->addWidget(ring, 0, Qt::AlignCenter);
        }
        return holder;
    }
    if (state->tabs().isEmpty()) {
        auto *create = new KitButton(KitButton::Kind::filled, QStringLiteral("Create a panel"));
        create->setGlyph(panels_icons::add);
        create->setObjectName(QStringLiteral("panels-create-first"));
        create->setAccessibleName(QStringLiteral("panels-create-first"));
        connect(create, &QAbstractButton::clicked, this, &PanelsScreen::createPanel);
        column->addWidget(
            new EmptyState(panels_icons::panels, QStringLiteral("Your research, together"),
                QStringLiteral("A panel holds the companies, comparisons, charts and questions for "
                               "one piece of research."),
                create));
        return holder;
    }
    QStringList tabIds;
    for (const PanelTabRef &tab : state->tabs())
        tabIds.append(tab->id());
    // Archived panels are among these ids too, so their canvases may also be kept.
    _canvases.keepOnly(tabIds);
    const QList<PanelGroup> groups = groupPanels(state->tabs());
    const PanelTabRef shown = shownTab();
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // On a narrow page `_list` stays null, which updateInPlace allows for, and the header carries
    // the switcher instead.
    if (_shape->wide) {
        _list = makeList(groups, shown);
        row->addWidget(_list);
        auto *divider = new FilledBox(line);
        divider->setFixedWidth(1);
        row->addWidget(divider);
    }
    row->addWidget(buildCanvasArea(shown, groups), 1);
    column->addLayout(row);
    return holder;
}

// Stacks header, line and canvas, and records them in the members that updateInPlace and the
// toast's placement use later.
QWidget *PanelsScreen::buildCanvasArea(const PanelTabRef &tab, const QList<PanelGroup> &groups)
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("panels-canvas-area"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = makeHeader(tab, groups);
    column->addWidget(_header);
    column->addWidget(new Hairline);
    _panelView = _canvases.take(canvasInputs(tab));
    column->addWidget(_panelView, 1);
    // A kept canvas was hidden when it was put aside.
    _panelView->show();
    _canvasArea = area;
    // A new canvas has its place only once the page's layout has run: the toast follows it.
    area->installEventFilter(this);
    return area;
}

// `shown` must not be null. The ages are counted from this moment, so they move on only when the
// list is made again.
PanelsList *PanelsScreen::makeList(const QList<PanelGroup> &groups, const PanelTabRef &shown)
{
    return new PanelsList({
        .groups = groups,
        .shownTabId = shown->id(),
        .now = _clock.now(),
        .select = [this](const PanelTabRef &tab) { select(tab); },
        .perform = [this](const PanelTabRef &tab, PanelListAction action) { perform(tab, action); },
        .createPanel = [this] { createPanel(); },
    });
}

// Needs `_shape` and `_workspace` to be set. Whether there is a rail is read now, so a rail added
// later shows only in a header made after it.
PanelsCanvasHeader *PanelsScreen::makeHeader(
    const PanelTabRef &tab, const QList<PanelGroup> &groups)
{
    return new PanelsCanvasHeader({
        .tab = tab,
        .groups = groups,
        .now = _clock.now(),
        .narrow = !_shape->wide,
        .refreshError = _workspace->refreshError(),
        .select = [this](const PanelTabRef &chosen) { select(chosen); },
        .perform
        = [this](const PanelTabRef &chosen, PanelListAction action) { perform(chosen, action); },
        .createPanel = [this] { createPanel(); },
        .addAnalysis = [this] { addAnalysis(); },
        .exportMemo = _rail ? std::function<void()>([this] { exportMemo(); }) : nullptr,
        .railToggle = railToggleMaker(),
    });
}

// The panel's id is captured by value, so operations from this canvas go to its own panel even if
// another has become active. With event reporting off, the viewing callback is null and the canvas
// has nothing to report to.
PanelViewInputs PanelsScreen::canvasInputs(const PanelTabRef &tab)
{
    const QString tabId = tab->id();
    return {
        .tab = tab,
        .busy = _workspace->busy(),
        .focusedWidgetId = _focusedWidgetId,
        .scope = _scope.get(),
        .runOperations =
            [this, tabId](boost::json::array operations) {
                if (_workspace)
                    spawn(this, _workspace->runOperations(std::move(operations), {.tabId = tabId}),
                        ignoreFailure);
            },
        .addAnalysis = [this] { addAnalysis(); },
        .setFocusMode
        = [this](std::optional<QString> widgetId) { setFocusMode(std::move(widgetId)); },
        .widgetViewed = _usage->reporter().enabled()
            ? std::function([this](const QString &type, qint64 visibleMs) {
                  _usage->widgetViewed(type, visibleMs);
              })
            : nullptr,
    };
}

// A new focus changes the snapshot in a field that updateInPlace does not take in, so refresh
// rebuilds the body.
void PanelsScreen::setFocusMode(std::optional<QString> widgetId)
{
    _focusedWidgetId = std::move(widgetId);
    refresh();
}

// The order matters: a rebuild may replace the canvas, the layout then gives it its place, and
// only then can the toast be placed over it.
void PanelsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitShapeToWidth();
    layout()->activate();
    placeToast();
}

void PanelsScreen::fitShapeToWidth()
{
    // Resizing rebuilds only when the width crosses the limit. A content width of exactly
    // kWideWidth still counts as wide; one pixel less does not.
    if (_shape && _shape->wide != (contentWidth() >= kWideWidth))
        rebuild();
}

void PanelsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), canvas());
}

void PanelsScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while a widget is focused; otherwise it goes on to the base class.
    if (event->key() == Qt::Key_Escape && _focusedWidgetId) {
        setFocusMode(std::nullopt);
        return;
    }
    // The modifiers must match exactly, so Ctrl+Shift+Z does not undo.
    if (event->key() == Qt::Key_Z && event->modifiers() == Qt::ControlModifier) {
        undo();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvex

#include "moc_panels_screen.cpp"
