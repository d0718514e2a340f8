/*
 * Adds a stock to a panel the user picks, or to a new one, and offers to undo it for a few
 * seconds. The work is one coroutine that can be overtaken at each wait: the page may close, the
 * workspace may go or the account may change. A fence watches the accounts, and a check after the
 * waits ends the action silently when the view, workspace, fence or caller's own condition no
 * longer holds. Other failures become a notice. With an undo notice, the fence lives as long as
 * the notice does.
 */
#include "app/panels/templates/add_stock_to_panel.h"

#include "app/core/orvex_api.h"
#include "app/panels/panel_json.h"
#include "app/panels/panels_api.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/templates/panel_recipes.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr Millis kNoticeDuration {4000};

// A title of spaces alone counts as empty; any other title is returned untrimmed.
QString destinationTitle(const PanelTab &tab)
{
    return tab.title().trimmed().isEmpty() ? QStringLiteral("Untitled panel") : tab.title();
}

// Only an explicit false switches a section off: a row whose "enabled" is missing or not a boolean
// counts as on. A section with no row at all is off.
bool sectionEnabled(const boost::json::object &capabilities, const QString &section)
{
    for (const boost::json::object *row :
        panel_json::_jsonList(panel_json::at(capabilities, "sections"))) {
        const boost::json::value *enabled = panel_json::at(*row, "enabled");
        // A section switched off is as good as absent.
        if (panel_json::text(*row, "section") == section
            && !(enabled && enabled->is_bool() && !enabled->get_bool()))
            return true;
    }
    return false;
}

// Stops the action without a word.
struct StaleAction { };

} // namespace

// Records the user and account id of both APIs at this moment; check() compares against these
// later. It also runs at once, so a fence made without a user, or between two different accounts,
// is broken from the start.
StockPanelAccountFence::StockPanelAccountFence(
    OrvexApi &caller, OrvexApi &workspace, QObject *parent)
    : QObject(parent),
      _caller {&caller, caller.user(), thesisAccountId(caller.user())},
      _workspace {&workspace, workspace.user(), thesisAccountId(workspace.user())}
{
    connect(&caller, &OrvexApi::changed, this, &StockPanelAccountFence::check);
    // Both references may be the same object, and a second connection would run check() twice for
    // each change.
    if (&workspace != &caller)
        connect(&workspace, &OrvexApi::changed, this, &StockPanelAccountFence::check);
    check();
}

void StockPanelAccountFence::check()
{
    // Breaking is final: if the user leaves and the same account signs in again, the fence stays
    // broken, and work begun before does not resume.
    if (_broken)
        return;
    const auto holds = [](const Watched &watched) {
        return watched.api && watched.user && watched.api->user() == watched.user
            && thesisAccountId(watched.api->user()) == watched.id && watched.api->canUsePanels();
    };
    // It is not enough that each side is unchanged; both must also belong to the same account, or
    // a stock could go from one account into another's workspace.
    if (!holds(_caller) || !holds(_workspace) || _caller.id != _workspace.id)
        close();
}

// Checks again instead of trusting the last signal, so a change that was not announced is noticed
// too.
bool StockPanelAccountFence::current()
{
    check();
    return !_broken;
}

// Sets the flag first, then cuts the connections, so further account changes no longer reach this
// object.
void StockPanelAccountFence::close()
{
    _broken = true;
    disconnect();
    for (const Watched *watched : {&_caller, &_workspace})
        if (watched->api)
            disconnect(watched->api, nullptr, this, nullptr);
}

// The chosen callback gets a tab id for a row or "new" for the confirm button. On cancel it is not
// called, which is how the caller recognises a refusal.
ModalOverlay *openPanelDestinationSheet(
    QWidget *context, const QList<PanelTabRef> &panels, std::function<void(QString)> chosen)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("panel-destination-sheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *overlay = openDialogFrame(context,
        {.title = QStringLiteral("Add to panel"),
            .body = body,
            .confirmLabel = QStringLiteral("New panel…"),
            .cancelLabel = QStringLiteral("Cancel"),
            .maxWidth = 380,
            .confirmKey = QStringLiteral("panel-destination-new"),
            .cancelKey = QStringLiteral("panel-destination-cancel")});
    for (const PanelTabRef &tab : panels) {
        auto *row = new KitButton(KitButton::Kind::text, destinationTitle(*tab));
        row->setObjectName(QStringLiteral("panel-destination-") + tab->id());
        QObject::connect(
            row, &QAbstractButton::clicked, overlay, [overlay, chosen, id = tab->id()] {
                // The choice must be stored before finish(), since that ends the wait. Answer 2
                // keeps the handler below, which reacts to 1, from replacing the id with "new".
                chosen(id);
                overlay->finish(2);
            });
        column->addWidget(row, 0, Qt::AlignLeft);
    }
    QObject::connect(overlay, &ModalOverlay::finished, body, [chosen](int answer) {
        if (answer == 1)
            chosen(QStringLiteral("new"));
    });
    return overlay;
}

QCoro::Task<std::optional<QString>> showPanelDestinationSheet(
    QWidget *context, QList<PanelTabRef> panels)
{
    // Shared with the callback, so the choice can still be read after the overlay has closed. It
    // stays empty on cancel.
    auto choice = std::make_shared<std::optional<QString>>();
    ModalOverlay *overlay = openPanelDestinationSheet(
        context, panels, [choice](QString id) { *choice = std::move(id); });
    co_await overlay->answer();
    co_return *choice;
}

QCoro::Task<> addStockToPanel(QWidget *context, OrvexApi &api, QString symbol,
    PanelsWorkspaceController &workspace, AddStockOptions options)
{
    QPointer<QWidget> view(context);
    QPointer<PanelsWorkspaceController> controller(&workspace);
    auto *fence
        = new StockPanelAccountFence(api, workspace.api() ? *workspace.api() : api, &workspace);
    // The order matters: the fence is a child of the workspace and is destroyed with it, so
    // controller is tested before the fence is touched.
    const auto current = [&] {
        return view && view->isVisible() && controller && fence->current()
            && (!options.actionCurrent || options.actionCurrent());
    };
    // Throwing lets each step after a wait stop the whole action in one line; the empty handler
    // below swallows it.
    const auto check = [&] {
        if (!current())
            throw StaleAction {};
    };
    std::optional<QString> failure;
    bool keepFence = false;
    try {
        check();
        if (!controller->state()) {
            QCoro::Task<> loading = controller->load();
            co_await std::move(loading);
            check();
        }
        if (!controller->state())
            throw ApiFailure(
                controller->loadError().value_or(QStringLiteral("Panels could not be loaded.")));
        // Another command is already running in the workspace, so this action gives way without a
        // notice.
        if (controller->busy())
            throw StaleAction {};
        // The chart needs no capability, so that request is skipped for it and for a call without
        // a section.
        if (options.section && *options.section != u"chart") {
            PanelsApi panelsApi(api);
            const boost::json::object capabilities = co_await panelsApi.panelsCapabilities();
            check();
            if (!sectionEnabled(capabilities, *options.section))
                throw ApiFailure(QStringLiteral("This section is not enabled."));
        }
        std::optional<QString> destination;
        // Comparing peers goes to a new panel and asks nothing. Otherwise the list offers the
        // panels that are not archived, and closing the sheet without a choice ends the action
        // silently.
        if (!options.comparePeers) {
            QList<PanelTabRef> open;
            for (const PanelTabRef &tab : controller->state()->tabs())
                if (!tab->document().archived())
                    open.append(tab);
            QCoro::Task<std::optional<QString>> asking = showPanelDestinationSheet(view, open);
            destination = co_await std::move(asking);
            if (!destination)
                throw StaleAction {};
            check();
        }
        const bool newPanel = options.comparePeers || destination == u"new";
        boost::json::array operations = options.comparePeers
            ? compareTemplate({symbol}, symbol)
            : stockPanelRecipe(symbol, newPanel, options.section);
        // The tab id is set only for an existing panel; for a new one it stays unset and the
        // operations themselves are built for a new panel.
        PanelOperationsCall call {.source = PanelClientSource::manual};
        if (!newPanel)
            call.tabId = destination;
        QCoro::Task<PanelCommandOutcome> running
            = controller->runOperations(std::move(operations), call);
        const PanelCommandOutcome outcome = co_await std::move(running);
        check();
        if (outcome.status != PanelOutcomeStatus::applied) {
            failure = outcome.message;
        } else {
            // The id of a new panel is not known here, so the active tab is taken for its title.
            // The text falls back to "panel" when there is no tab or its title is blank.
            const PanelTabRef target
                = newPanel ? controller->activeTab() : controller->state()->tabById(*destination);
            const QString text = QStringLiteral("Added to ")
                + (target && !target->title().trimmed().isEmpty() ? target->title()
                                                                  : QStringLiteral("panel"));
            // Remembered now and compared again on the click, so that Undo cannot take back a
            // later command instead of this one.
            const std::optional<QString> commandId = controller->undoCommandId();
            const bool undoable = outcome.response && outcome.response->canUndo && commandId;
            SnackBar *notice = undoable
                ? SnackBar::showWithAction(view, text, QStringLiteral("Undo"),
                    [view, controller, fence, commandId] {
                        // Only this command, for this account, while the page still shows.
                        if (view && controller && fence->current()
                            && controller->undoCommandId() == commandId)
                            spawn(controller, controller->undo(), ignoreFailure);
                    })
                : SnackBar::show(view, text, api.clock(), kNoticeDuration);
            // From here the notice decides how long the fence lives, because its Undo button still
            // asks the fence about the account.
            if (undoable) {
                keepFence = true;
                QPointer<SnackBar> bar(notice);
                auto timer = api.clock().singleShot(kNoticeDuration, notice, [bar] {
                    if (bar)
                        bar->deleteLater();
                });
                // Runs however the notice goes away, by timeout or otherwise. The connection also
                // holds the timer, which would be destroyed at the end of this block if nothing
                // kept it.
                QObject::connect(notice, &QObject::destroyed, fence,
                    [fence, held = std::shared_ptr<ClockTimer>(std::move(timer))] {
                        fence->close();
                        fence->deleteLater();
                    });
            }
        }
    } catch (const StaleAction &) {
    } catch (...) {
        // An error is reported only while the action still counts; after a change of page or
        // account it would no longer concern what the user sees.
        if (current())
            failure = failureText(std::current_exception());
    }
    if (failure && view)
        SnackBar::show(view, *failure, api.clock(), kNoticeDuration);
    if (!keepFence) {
        fence->close();
        fence->deleteLater();
    }
}

} // namespace orvex

#include "moc_add_stock_to_panel.cpp"
