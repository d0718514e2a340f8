/*
 * Supplies the command palette's rows and the commands behind them. One opening is a snapshot: the
 * constructor records the account, page, stock, workspace and question scope, and works out once
 * why commands are unavailable. Text rows are indexed once, while ticker and panel rows are built
 * for each query. Rows carry actions bound weakly to this object, and the commands defined here
 * first compare the shell with the snapshot, answering with a refusal text if it has moved on.
 */
#include "app/shell/global_palette.h"
#include "app/shell/global_palette_messages.h"

#include "app/core/orvex_api.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_compass.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvex {

using namespace palette_messages;

namespace {

using Message = std::optional<QString>;

// The id is compared as its JSON text, so the number 42 and the string "42", which keeps its
// quotes, differ. No user and a user without an id both give an empty string.
QString userId(const std::shared_ptr<const boost::json::object> &user)
{
    if (!user)
        return {};
    const auto *id = user->if_contains("id");
    return id ? QString::fromStdString(boost::json::serialize(*id)) : QString();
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
    // The rows bind their actions through weak_from_this, which is empty until a shared pointer
    // owns the object, so this step cannot move into the constructor.
    palette->indexTextRows();
    return palette;
}

// Members are initialised in the order of their declaration, so _user must stay declared before
// _userId, and _compass before the two scope values read from it.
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
    // Thesis needs panels too, so a missing panel permission is the reason given first.
    _thesisMessage = _panelsMessage ? _panelsMessage
                                    : unless(api.flag(QStringLiteral("feature_thesis")),
                                        QStringLiteral("Thesis is unavailable for this account."));
    _researchMessage = unless(api.canUseOrvexResearch(), kResearchUnavailable);
    // An open stock rules out a change even when the page value is still panels.
    _changeUnavailableMessage
        = unless(!_stock && _page == AppPage::panels && api.canUsePanels(), kChangeOnlyOnPanels);
    // The page on screen offers its own commands first (the open stock page its sections).
    if (const PageHost *page = shell.shownPage())
        _pageRows = page->paletteRows();
}

// The action holds a weak pointer because this object stores rows with such actions; a strong one
// would form a cycle and never be freed. With the palette gone, the action gives a finished task
// without a message.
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
    // Page rows are found by their own search text and carry no refusal reason; the named actions
    // below are found by title.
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
        // A second research row appears only with a stock open: the symbol ^gspc gives the link
        // /orvexresearch/new?symbol=%5EGSPC.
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

// An empty answer means the command is available. Gates other than these three block nothing, so a
// new gate has no effect until it gets a case.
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

// An action without a case of its own runs panelSheet, so a new palette action needs a case here
// unless that is wanted.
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

// The row, ask and change callbacks lock the palette at each call; once it is gone, they give no
// rows or an empty action.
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
        // Loading is tested first, so an error kept from an earlier load shows only while no load
        // is running.
        if (workspace->loading())
            return QStringLiteral("Loading panels…");
        return workspace->loadError().value_or(QString());
    };
    return options;
}

QList<PaletteResult> GlobalPalette::tickerRows(const QString &symbol)
{
    const bool valid = validPaletteTicker(symbol);
    // A malformed ticker outranks a missing permission: for aapl all three rows still appear, each
    // asking for a ticker even when panels are unavailable.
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

// Matches titles regardless of case. An empty query lists every tab that is not archived, and a
// workspace without state gives no rows.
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
        // The number counts archived tabs too: with the second of three archived, the third is
        // still Panel 3.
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

// Once a different account is seen, _stale stays set, so switching away and back is caught only if
// this is called in between. The user is compared by pointer as well as by id, so a replaced user
// object also ends the opening.
bool GlobalPalette::accountCurrent()
{
    if (_stale || !_shell)
        return false;
    const auto user = _shell->api().user();
    if (user != _user || userId(user) != _userId)
        _stale = true;
    // Being signed out is refused even if the palette was opened that way, and so is a workspace
    // that has been replaced.
    return !_stale && user && _workspace == &_shell->panelsWorkspace();
}

bool GlobalPalette::current()
{
    if (!accountCurrent())
        return false;
    const ShellNavigation &navigation = _shell->navigation();
    // A changed open count refuses the command even when page and stock are the same again.
    return navigation.stockOpenCount() == _stockOpenCount && navigation.page() == _page
        && navigation.stock() == _stock;
}

// The commands below call this first because their rows were built before they run, and the shell
// may have changed in between.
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
    // A false answer covers being signed out as well as a page that did not open; both are
    // reported as research being unavailable.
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
    // The rows are those taken at the opening, and the check above has confirmed that page and
    // stock are unchanged. Of equal ids the first row runs; an unknown id ends without a message.
    const auto row = std::find_if(_pageRows.cbegin(), _pageRows.cend(),
        [&](const PagePaletteRow &candidate) { return candidate.id == id; });
    if (row != _pageRows.cend())
        row->run();
    co_return std::nullopt;
}

} // namespace orvex
