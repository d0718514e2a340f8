#pragma once

#include "app/app_export.h"
#include "app/palette/command_palette_model.h"
#include "app/palette/palette_ranking.h"
#include "app/shared/app_page.h"
#include "app/shared/page_host.h"
#include "base/named_actions.h"

#include <QPointer>
#include <boost/json.hpp>

#include <memory>

namespace orvex {

class CompassSessions;
class DesktopShell;
class PanelsWorkspaceController;
class Stock;

// One opening of the shell's command palette: what it took from the shell at that moment, the
// checks its commands share, its rows and its commands. A command may run long after the
// opening; it compares the shell with what was taken and refuses with a message when the world
// moved on.
class ORVEX_APP_EXPORT GlobalPalette : public std::enable_shared_from_this<GlobalPalette> {
public:
    static std::shared_ptr<GlobalPalette> open(DesktopShell &shell);

    CommandPaletteOptions options();
    QList<PaletteResult> results(const PaletteInput &input);

    // The same account is signed in through the same client; a change is remembered for good.
    bool accountCurrent();
    // The account, and the page, the open stock and its opening, are those of the opening.
    bool current();
    DesktopShell *shell() const { return _shell; }

    // What the commands do; each ends with the message to show, or none.
    QCoro::Task<std::optional<QString>> openStock(QString symbol);
    QCoro::Task<std::optional<QString>> openResearch(QString link);
    QCoro::Task<std::optional<QString>> showAlerts();
    // A command of the page on screen, by its id.
    QCoro::Task<std::optional<QString>> runPageRow(QString id);
    // Waits for the Panels workspace; a message when a Panels command cannot go on.
    QCoro::Task<std::optional<QString>> ready();
    // A command whose sheet comes with the Panels page: ready, then says it is not there yet.
    QCoro::Task<std::optional<QString>> panelSheet();
    // Opens the New panel sheet on `kind` ("screen" or "compare") and creates what it gives.
    QCoro::Task<std::optional<QString>> newPanel(QString kind);
    // Adds the company to a panel the user picks; the outcome shows in its own notice.
    QCoro::Task<std::optional<QString>> addToPanel(QString symbol);
    QCoro::Task<std::optional<QString>> selectPanel(QString tabId);
    // Asks for a ticker, then opens its thesis.
    QCoro::Task<std::optional<QString>> newThesis();
    QCoro::Task<std::optional<QString>> thesis(QString symbol);
    QCoro::Task<std::optional<QString>> change(QString text);
    QCoro::Task<std::optional<QString>> exportMemo();
    QCoro::Task<std::optional<QString>> ask(QString text);

private:
    explicit GlobalPalette(DesktopShell &shell);
    void indexTextRows();
    std::optional<QString> unavailable();
    // What a Panels command can tell before the workspace: the opening is current, Panels allowed.
    std::optional<QString> panelsRefusal();
    PaletteAction bind(QCoro::Task<std::optional<QString>> (GlobalPalette::*command)());
    PaletteAction bind(
        QCoro::Task<std::optional<QString>> (GlobalPalette::*command)(QString), QString argument);
    QList<PaletteResult> tickerRows(const QString &symbol);
    QList<PaletteResult> panelRows(const QString &query);
    // The message of a fixed row whose condition is closed.
    std::optional<QString> unavailableBecause(ActionGate gate) const;
    PaletteAction action(ActionId id);

    QPointer<DesktopShell> _shell;
    std::shared_ptr<const boost::json::object> _user;
    QString _userId;
    int _stockOpenCount = 0;
    AppPage _page = AppPage::dashboard;
    std::shared_ptr<const Stock> _stock;
    QPointer<PanelsWorkspaceController> _workspace;
    QPointer<CompassSessions> _compass;
    QString _compassScopeKey;
    int _compassScopeChanges = 0;
    // The panel Ask selected at opening, which a question in the panel scope starts.
    QPointer<QObject> _panelAsk;
    QPointer<QObject> _panelAskEntry;
    QList<PagePaletteRow> _pageRows;
    bool _stale = false;
    std::optional<QString> _panelsMessage;
    std::optional<QString> _thesisMessage;
    std::optional<QString> _researchMessage;
    std::optional<QString> _changeUnavailableMessage;
    PaletteIndex _textRows;
};

// The symbol rule of "$" rows: index and futures symbols included.
ORVEX_APP_EXPORT bool validPaletteTicker(const QString &symbol);

} // namespace orvex
