#include "app/shell/global_palette.h"

#include "app/core/orvex_api.h"
#include "app/palette/palette_thesis_ticker_dialog.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/templates/add_stock_to_panel.h"
#include "app/panels/templates/new_panel_sheet.h"
#include "app/panels/thesis/thesis_opener.h"
#include "app/shared/shell_commands.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_compass.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvex {

namespace {

using Message = std::optional<QString>;

const QString kStale = QStringLiteral("This command is no longer current. Open the palette again.");
const QString kPanelsUnavailable = QStringLiteral("Panels is unavailable for this account.");
const QString kResearchUnavailable
    = QStringLiteral("OrvexResearch is unavailable for this account.");
const QString kChangeOnlyOnPanels
    = QStringLiteral("Change this panel is available only on Panels.");
const QString kPanelSheetUnavailable = QStringLiteral("This command is not in this version yet.");

QString userId(const std::shared_ptr<const boost::json::object> &user)
{
    if (!user)
        return {};
    const auto *id = user->if_contains("id");
    return id ? QString::fromStdString(boost::json::serialize(*id)) : QString();
}

std::optional<QString> unless(bool allowed, const QString &message)
{
    return allowed ? std::nullopt : std::optional<QString>(message);
}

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
    palette = weak.lock();
    if (!palette || !palette->current())
        co_return {};
    co_return matches;
}

} // namespace

bool validPaletteTicker(const QString &symbol)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9.\\-^=]{0,31}$"));
    return pattern.match(symbol).hasMatch();
}

std::shared_ptr<GlobalPalette> GlobalPalette::open(DesktopShell &shell)
{
    std::shared_ptr<GlobalPalette> palette(new GlobalPalette(shell));
    palette->indexTextRows();
    return palette;
}

GlobalPalette::GlobalPalette(DesktopShell &shell)
    : _shell(&shell),
      _user(shell.api().user()),
      _userId(userId(_user)),
      _stockOpenCount(shell.navigation().stockOpenCount()),
      _page(shell.navigation().page()),
      _stock(shell.navigation().stock()),
      _workspace(&shell.panelsWorkspace()),
      _compass(&shell.compass().sessions()),
      _compassScopeKey(_compass->scope().key()),
      _compassScopeChanges(_compass->scopeChanges())
{
    if (_compass && _compass->panelAsk()) {
        _panelAsk = _compass->panelAsk();
        _panelAskEntry = _compass->panelAsk()->selected();
    }
    OrvexApi &api = shell.api();
    _panelsMessage = unless(api.canUsePanels(), kPanelsUnavailable);
    _thesisMessage = _panelsMessage ? _panelsMessage
                                    : unless(api.flag(QStringLiteral("feature_thesis")),
                                        QStringLiteral("Thesis is unavailable for this account."));
    _researchMessage = unless(api.canUseOrvexResearch(), kResearchUnavailable);
    _changeUnavailableMessage
        = unless(!_stock && _page == AppPage::panels && api.canUsePanels(), kChangeOnlyOnPanels);
    // The page on screen offers its own commands first (the open stock page its sections).
    if (const PageHost *page = shell.shownPage())
        _pageRows = page->paletteRows();
}

PaletteAction GlobalPalette::bind(QCoro::Task<Message> (GlobalPalette::*command)())
{
    return [weak = weak_from_this(), command]() -> QCoro::Task<Message> {
        // The opening outlives its commands: the shell holds it until the chosen one ends.
        const auto palette = weak.lock();
        return palette ? ((*palette).*command)()
                       : []() -> QCoro::Task<Message> { co_return std::nullopt; }();
    };
}

PaletteAction GlobalPalette::bind(
    QCoro::Task<Message> (GlobalPalette::*command)(QString), QString argument)
{
    return [weak = weak_from_this(), command, argument]() -> QCoro::Task<Message> {
        const auto palette = weak.lock();
        return palette ? ((*palette).*command)(argument)
                       : []() -> QCoro::Task<Message> { co_return std::nullopt; }();
    };
}

void GlobalPalette::indexTextRows()
{
    for (const PagePaletteRow &row : std::as_const(_pageRows))
        _textRows.add({row.id, row.title, false, row.subtitle, std::nullopt,
                          bind(&GlobalPalette::runPageRow, row.id)},
            row.searchText);
    const auto command = [this](const QString &id, const QString &title, Message subtitle,
                             Message unavailable, PaletteAction action) {
        _textRows.add({id, title, true, subtitle, unavailable, std::move(action)}, title);
    };
    for (const NamedAction &named : namedActions()) {
        if (!named.palette)
            continue;
        const Message subtitle
            = named.subtitle ? Message(QString::fromUtf8(named.subtitle)) : Message();
        command(QString::fromUtf8(named.name), QString::fromUtf8(named.text), subtitle,
            unavailableBecause(named.enabledWhen), action(named.id));
        if (named.id == ActionId::newResearch && _stock) {
            const QString symbol = _stock->symbol();
            command(QStringLiteral("orvexresearch-current"),
                QStringLiteral("Research current company"),
                QStringLiteral("Open the builder for ") + symbol, _researchMessage,
                bind(&GlobalPalette::openResearch,
                    QStringLiteral("/orvexresearch/new?symbol=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(symbol.toUpper()))));
        }
    }
}

std::optional<QString> GlobalPalette::unavailableBecause(ActionGate gate) const
{
    switch (gate) {
    case ActionGate::panels:
        return _panelsMessage;
    case ActionGate::thesis:
        return _thesisMessage;
    case ActionGate::research:
        return _researchMessage;
    default:
        return std::nullopt;
    }
}

PaletteAction GlobalPalette::action(ActionId id)
{
    switch (id) {
    case ActionId::newThesis:
        return bind(&GlobalPalette::newThesis);
    case ActionId::newResearch:
        return bind(&GlobalPalette::openResearch, QStringLiteral("/orvexresearch/new"));
    case ActionId::showAlerts:
        return bind(&GlobalPalette::showAlerts);
    case ActionId::newScreen:
        return bind(&GlobalPalette::newPanel, QStringLiteral("screen"));
    case ActionId::newCompare:
        return bind(&GlobalPalette::newPanel, QStringLiteral("compare"));
    case ActionId::exportMemo:
        return bind(&GlobalPalette::exportMemo);
    default:
        return bind(&GlobalPalette::panelSheet);
    }
}

CommandPaletteOptions GlobalPalette::options()
{
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    CommandPaletteOptions options;
    options.results = [weak](const PaletteInput &input) {
        const auto palette = weak.lock();
        return palette ? palette->results(input) : QList<PaletteResult> {};
    };
    options.onAsk = [weak](const QString &text) {
        const auto palette = weak.lock();
        return palette ? palette->bind(&GlobalPalette::ask, text) : PaletteAction {};
    };
    options.onChange = [weak](const QString &text) {
        const auto palette = weak.lock();
        return palette ? palette->bind(&GlobalPalette::change, text) : PaletteAction {};
    };
    options.changeUnavailableMessage = _changeUnavailableMessage;
    // A question goes to the rail's scope of the opening.
    options.askTargetLabel = _compass ? _compass->scope().label() : QStringLiteral("General");
    // The panel rows and the status line follow the workspace while it loads.
    options.listen = [workspace = _workspace](QObject *context, std::function<void()> rebuild) {
        if (workspace)
            QObject::connect(
                workspace, &PanelsWorkspaceController::changed, context, std::move(rebuild));
    };
    options.status = [workspace = _workspace]() -> QString {
        if (!workspace)
            return {};
        if (workspace->loading())
            return QStringLiteral("Loading panels…");
        return workspace->loadError().value_or(QString());
    };
    return options;
}

QList<PaletteResult> GlobalPalette::tickerRows(const QString &symbol)
{
    const bool valid = validPaletteTicker(symbol);
    const auto check = [valid](const QString &invalid, Message otherwise) -> Message {
        return valid ? otherwise : Message(invalid);
    };
    return {
        {QStringLiteral("open"), QStringLiteral("Open $") + symbol, false, {},
            check(QStringLiteral("Enter one ticker, such as $AAPL."), {}),
            bind(&GlobalPalette::openStock, symbol)},
        {QStringLiteral("add"), QStringLiteral("Add $") + symbol + QStringLiteral(" to panel"),
            false, {}, check(QStringLiteral("Enter one ticker."), _panelsMessage),
            bind(&GlobalPalette::addToPanel, symbol)},
        {QStringLiteral("ticker-thesis"), QStringLiteral("Thesis for $") + symbol, false, {},
            check(QStringLiteral("Enter one ticker."), _thesisMessage),
            bind(&GlobalPalette::thesis, symbol)},
    };
}

QList<PaletteResult> GlobalPalette::panelRows(const QString &query)
{
    const PanelStateRef state = _workspace ? _workspace->state() : nullptr;
    if (!state)
        return {};
    const QString needle = query.toLower();
    QList<PaletteResult> rows;
    for (qsizetype index = 0; index < state->tabs().size(); ++index) {
        const PanelTab &tab = *state->tabs()[index];
        if (tab.document().archived() || !tab.title().toLower().contains(needle))
            continue;
        rows.append({QStringLiteral("panel-") + tab.id(), tab.title(), false,
            QStringLiteral("%1 widgets · Panel %2")
                .arg(tab.document().widgets().size())
                .arg(index + 1),
            _panelsMessage, bind(&GlobalPalette::selectPanel, tab.id())});
    }
    return rows;
}

QList<PaletteResult> GlobalPalette::results(const PaletteInput &input)
{
    switch (input.kind) {
    case PaletteInputKind::ticker:
        return tickerRows(input.query);
    case PaletteInputKind::panel:
        return panelRows(input.query);
    case PaletteInputKind::text:
        return _textRows.results(input.query.toLower());
    }
    return {};
}

bool GlobalPalette::accountCurrent()
{
    if (_stale || !_shell)
        return false;
    const auto user = _shell->api().user();
    if (user != _user || userId(user) != _userId)
        _stale = true;
    return !_stale && user && _workspace == &_shell->panelsWorkspace();
}

bool GlobalPalette::current()
{
    if (!accountCurrent())
        return false;
    const ShellNavigation &navigation = _shell->navigation();
    return navigation.stockOpenCount() == _stockOpenCount && navigation.page() == _page
        && navigation.stock() == _stock;
}

std::optional<QString> GlobalPalette::unavailable()
{
    return unless(current(), kStale);
}

QCoro::Task<Message> GlobalPalette::openStock(QString symbol)
{
    if (const Message refused = unavailable())
        co_return refused;
    _shell->openStock(Stock(Stock::Fields {.symbol = symbol}), false);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::openResearch(QString link)
{
    if (const Message refused = unavailable())
        co_return refused;
    QCoro::Task<bool> opening = _shell->openLink(std::move(link));
    const bool opened = co_await std::move(opening);
    co_return unless(opened, kResearchUnavailable);
}

QCoro::Task<Message> GlobalPalette::showAlerts()
{
    if (const Message refused = unavailable())
        co_return refused;
    _shell->navigate(AppPage::alerts);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::runPageRow(QString id)
{
    if (const Message refused = unavailable())
        co_return refused;
    const auto row = std::find_if(_pageRows.cbegin(), _pageRows.cend(),
        [&](const PagePaletteRow &candidate) { return candidate.id == id; });
    if (row != _pageRows.cend())
        row->run();
    co_return std::nullopt;
}

std::optional<QString> GlobalPalette::panelsRefusal()
{
    if (const Message refused = unavailable())
        return refused;
    return unless(_shell->api().canUsePanels(), kPanelsUnavailable);
}

QCoro::Task<Message> GlobalPalette::ready()
{
    if (const Message refused = panelsRefusal())
        co_return refused;
    if (_workspace->loading())
        co_return QStringLiteral("Panels are loading. Try again shortly.");
    if (!_workspace->state()) {
        QCoro::Task<> loading = _workspace->load();
        co_await std::move(loading);
        if (!current() || !_shell->api().canUsePanels())
            co_return QStringLiteral("This panel command is no longer current.");
        if (!_workspace->state())
            co_return _workspace->loadError().value_or(
                QStringLiteral("Panels could not be loaded."));
    }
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
    const std::optional<QString> selected = _workspace->activeTabId();
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    QCoro::Task<std::optional<boost::json::array>> asking = showNewPanelSheet(
        _shell, _shell->api().clock(),
        [weak](QString query) { return paletteTickerSearch(weak, std::move(query)); },
        kind == u"compare" ? PanelTemplateKind::compare : PanelTemplateKind::screen);
    std::optional<boost::json::array> operations = co_await std::move(asking);
    if (!operations)
        co_return std::nullopt;
    if (!current() || !_workspace || !_shell->api().canUsePanels())
        co_return QStringLiteral("This panel command is no longer current.");
    if (_workspace->busy())
        co_return QStringLiteral("Wait for the current panel command and try again.");
    if (_workspace->activeTabId() != selected)
        co_return QStringLiteral("Selected panel changed. Open the palette again.");
    const PanelOperationsCall call {.tabId = selected,
        .workflow = panelTemplateWorkflow(*operations),
        .source = PanelClientSource::template_};
    QCoro::Task<PanelCommandOutcome> creating
        = _workspace->runOperations(std::move(*operations), call);
    const PanelCommandOutcome outcome = co_await std::move(creating);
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
    const PanelTabRef tab = _workspace->state()->tabById(tabId);
    if (!tab || tab->document().archived())
        co_return QStringLiteral("That panel is no longer available.");
    _workspace->selectTab(tabId);
    _shell->navigate(AppPage::panels);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::newThesis()
{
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
    if (!opened)
        co_return _workspace->errorMessage().value_or(QStringLiteral("Thesis could not open."));
    _shell->navigate(AppPage::panels);
    co_return std::nullopt;
}

QCoro::Task<Message> GlobalPalette::change(QString text)
{
    if (!_shell || !_shell->panelsOnScreen() || _changeUnavailableMessage)
        co_return kChangeOnlyOnPanels;
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    const std::optional<QString> tabId = _workspace->activeTabId();
    if (!tabId || !_workspace->state()->tabById(*tabId))
        co_return QStringLiteral("Select a panel, then open the palette again.");
    QCoro::Task<PanelCommandOutcome> submitting
        = _shell->panelConversation().submit(std::move(text), tabId);
    const PanelCommandOutcome outcome = co_await std::move(submitting);
    if (!current())
        co_return std::nullopt;
    if (outcome.status == PanelOutcomeStatus::applied)
        co_return std::nullopt;
    co_return outcome.message.trimmed().isEmpty()
        ? QStringLiteral("Panel change was not applied. Check the Log.")
        : outcome.message;
}

QCoro::Task<Message> GlobalPalette::exportMemo()
{
    const std::optional<QString> selected = _workspace ? _workspace->activeTabId() : std::nullopt;
    QCoro::Task<Message> checking = ready();
    if (const Message refused = co_await std::move(checking))
        co_return refused;
    if (!selected || _workspace->activeTabId() != selected)
        co_return QStringLiteral("Selected panel changed. Open the palette again.");
    // The Panels page saves the memo once it is on screen.
    if (!_shell->panelsOnScreen())
        _shell->navigate(AppPage::panels);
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
