/*
 * Runs the palette's Panels commands as coroutines that return a message to show, or nothing. Most
 * pass through ready(), which checks access and loads the workspace if it has no state yet, before
 * they touch a tab. Each later wait gives the user time to change account, page or panel, so
 * commands that go on to use the shell or workspace afterwards compare them with the opening
 * again. Callbacks handed to sheets and openers hold the palette weakly and report it as not
 * current once it is gone.
 */
#include "app/core/orvex_api.h"
#include "app/palette/palette_thesis_ticker_dialog.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/templates/add_stock_to_panel.h"
#include "app/panels/templates/new_panel_sheet.h"
#include "app/panels/thesis/thesis_opener.h"
#include "app/shared/shell_commands.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/global_palette.h"
#include "app/shell/global_palette_messages.h"

// The palette's Panels commands: new panels from templates, adding a stock, theses, changes and
// the memo.
namespace orvex {

using namespace palette_messages;

namespace {

using Message = std::optional<QString>;

// The sheet's ticker search: no matches once the opening is stale or Panels is closed to it.
QCoro::Task<QList<PanelTickerMatch>> paletteTickerSearch(
    std::weak_ptr<GlobalPalette> weak, QString query)
{
    std::shared_ptr<GlobalPalette> palette = weak.lock();
    if (!palette || !palette->current() || !palette->shell()->api().canUsePanels())
        co_return {};
    QCoro::Task<QList<PanelTickerMatch>> searching
        = panelTickerSearch(palette->shell()->api())(std::move(query));
    QList<PanelTickerMatch> matches = co_await std::move(searching);
    // The opening may have gone stale during the search, so matches found for it are dropped
    // instead of shown.
    palette = weak.lock();
    if (!palette || !palette->current())
        co_return {};
    co_return matches;
}

} // namespace

std::optional<QString> GlobalPalette::panelsRefusal()
{
    // The refusal shared with other commands comes first, so a stale opening is reported as stale
    // even when Panels is closed as well.
    if (const Message refused = unavailable())
        return refused;
    return unless(_shell->api().canUsePanels(), kPanelsUnavailable);
}

QCoro::Task<Message> GlobalPalette::ready()
{
    if (const Message refused = panelsRefusal())
        co_return refused;
    // A load already under way is refused, not joined; only a workspace with no state and no
    // running load is loaded here.
    if (_workspace->loading())
        co_return QStringLiteral("Panels are loading. Try again shortly.");
    if (!_workspace->state()) {
        QCoro::Task<> loading = _workspace->load();
        co_await std::move(loading);
        // Loading suspends this command, so the opening and the access to Panels are tested again
        // before the load's own result is read.
        if (!current() || !_shell->api().canUsePanels())
            co_return QStringLiteral("This panel command is no longer current.");
        if (!_workspace->state())
            co_return _workspace->loadError().value_or(
                QStringLiteral("Panels could not be loaded."));
    }
    // Both paths meet here, the workspace that had its state and the one just loaded. No message
    // therefore means that state is present and no panel command was running at this moment.
    co_return unless(
        !_workspace->busy(), QStringLiteral("Wait for the current panel command and try again."));
}

QCoro::Task<Message> GlobalPalette::panelSheet()
{
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    co_return kPanelSheetUnavailable;
}

QCoro::Task<Message> GlobalPalette::newPanel(QString kind)
{
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    if (!_shell)
        co_return QStringLiteral("Command is no longer current.");
    // Taken before the sheet opens, because the user can switch tabs while it is up. The
    // operations are later run against this tab, and only if it is still the active one.
    const std::optional<QString> selected = _workspace->activeTabId();
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    QCoro::Task<std::optional<boost::json::array>> asking = showNewPanelSheet(
        _shell, _shell->api().clock(),
        [weak](QString query) { return paletteTickerSearch(weak, std::move(query)); },
        kind == u"compare" ? PanelTemplateKind::compare : PanelTemplateKind::screen);
    std::optional<boost::json::array> operations = co_await std::move(asking);
    // No array means there is nothing to create, so the command ends quietly.
    if (!operations)
        co_return std::nullopt;
    if (!current() || !_workspace || !_shell->api().canUsePanels())
        co_return QStringLiteral("This panel command is no longer current.");
    if (_workspace->busy())
        co_return QStringLiteral("Wait for the current panel command and try again.");
    if (_workspace->activeTabId() != selected)
        co_return QStringLiteral("Selected panel changed. Open the palette again.");
    // The workflow is derived from the operations here, before the next statement moves them away.
    const PanelOperationsCall call {.tabId = selected,
        .workflow = panelTemplateWorkflow(*operations),
        .source = PanelClientSource::template_};
    QCoro::Task<PanelCommandOutcome> creating
        = _workspace->runOperations(std::move(*operations), call);
    const PanelCommandOutcome outcome = co_await std::move(creating);
    // Once the opening is stale, the outcome is neither reported nor followed by navigation, even
    // if the panel was created.
    if (!current() || !_workspace)
        co_return std::nullopt;
    if (outcome.status != PanelOutcomeStatus::applied)
        co_return _workspace->errorMessage().value_or(
            QStringLiteral("Panel could not be created."));
    _shell->navigate(AppPage::panels);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::addToPanel(QString symbol)
{
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    // The weak pointer keeps the stored callback from extending the palette's life; a palette that
    // is gone and one that is stale both answer false.
    const AddStockOptions options {.actionCurrent = [weak] {
        const std::shared_ptr<GlobalPalette> palette = weak.lock();
        return palette && palette->current();
    }};
    QCoro::Task<> adding
        = addStockToPanel(_shell, _shell->api(), std::move(symbol), *_workspace, options);
    co_await std::move(adding);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::selectPanel(QString tabId)
{
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    // The id comes from a row built earlier, so the tab may have been removed or archived since;
    // both cases give the same message.
    const PanelTabRef tab = _workspace->state()->tabById(tabId);
    if (!tab || tab->document().archived())
        co_return QStringLiteral("That panel is no longer available.");
    _workspace->selectTab(tabId);
    _shell->navigate(AppPage::panels);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::newThesis()
{
    // Only the quick checks run before the dialog. Loading the workspace is left to thesis(),
    // which calls ready() itself, so a dismissed dialog costs no load.
    if (const Message refused = panelsRefusal())
        co_return refused;
    QCoro::Task<Message> asking = showPaletteThesisTickerDialog(_shell);
    const Message symbol = co_await std::move(asking);
    if (!symbol)
        co_return std::nullopt;
    if (!current())
        co_return QStringLiteral("This command is no longer current.");
    QCoro::Task<Message> opening = thesis(*symbol);
    co_return co_await std::move(opening);
}

QCoro::Task<Message> GlobalPalette::thesis(QString symbol)
{
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    QCoro::Task<std::optional<QString>> opening
        = openThesisPanel(_shell->api(), *_workspace, std::move(symbol), [weak] {
              const std::shared_ptr<GlobalPalette> palette = weak.lock();
              return palette && palette->current();
          });
    const std::optional<QString> opened = co_await std::move(opening);
    if (!current() || !_workspace)
        co_return std::nullopt;
    // An empty result counts as failure only after the staleness test above; the workspace's own
    // error text is preferred to the general one.
    if (!opened)
        co_return _workspace->errorMessage().value_or(QStringLiteral("Thesis could not open."));
    _shell->navigate(AppPage::panels);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::change(QString text)
{
    // This runs before ready(), so the command never loads the workspace when Panels is off screen
    // or when the opening recorded that changes are unavailable.
    if (!_shell || !_shell->panelsOnScreen() || _changeUnavailableMessage)
        co_return kChangeOnlyOnPanels;
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    const std::optional<QString> tabId = _workspace->activeTabId();
    // An active id alone is not enough: it must also name a tab in the loaded state.
    if (!tabId || !_workspace->state()->tabById(*tabId))
        co_return QStringLiteral("Select a panel, then open the palette again.");
    QCoro::Task<PanelCommandOutcome> submitting
        = _shell->panelConversation().submit(std::move(text), tabId);
    const PanelCommandOutcome outcome = co_await std::move(submitting);
    if (!current())
        co_return std::nullopt;
    if (outcome.status == PanelOutcomeStatus::applied)
        co_return std::nullopt;
    // A message of only spaces counts as empty and gets the general text; any other is shown as it
    // came, untrimmed.
    co_return outcome.message.trimmed().isEmpty()
        ? QStringLiteral("Panel change was not applied. Check the Log.")
        : outcome.message;
}

QCoro::Task<Message> GlobalPalette::exportMemo()
{
    // Read before ready(), which may wait for a load. If nothing was selected here and the load
    // then selects a tab, the export is still refused, so the memo cannot come from a panel the
    // user had not chosen.
    const std::optional<QString> selected = _workspace ? _workspace->activeTabId() : std::nullopt;
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    if (!selected || _workspace->activeTabId() != selected)
        co_return QStringLiteral("Selected panel changed. Open the palette again.");
    // The Panels page saves the memo once it is on screen.
    if (!_shell->panelsOnScreen())
        _shell->navigate(AppPage::panels);
    // The queued call runs from the shell's event loop, after this step has returned, which lets
    // the navigation above finish first. The page is tested again then, because the user may have
    // left Panels in between.
    QMetaObject::invokeMethod(
        _shell.data(),
        [shell = QPointer<DesktopShell>(_shell)] {
            if (shell && shell->panelsOnScreen())
                Q_EMIT shell->commands().exportPanelMemo();
        },
        Qt::QueuedConnection);
    co_return std::nullopt;
}

} // namespace orvex
