/*
 * Hosts the screen of the open stock and connects it to the navigator, the preferences, Panels and
 * the shell. `StockPage::visit` derives a key from the visit's opening: the same key keeps the
 * shown screen, a new one deletes it and asks `makeStockScreen` for another. That function picks
 * the commodity page, the fund screen or the detail screen, in that order. Control comes back
 * through the callbacks it hands out. They capture pointers and copies, because the scope they are
 * built from ends with the visit.
 */
#include "app/stock/page/stock_page.h"

#include "app/shared/shell_commands.h"

#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "app/shared/page_navigator.h"
#include "app/shared/ui_preferences.h"
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_card_context.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

// What the screen of one opening of a stock is wired to.
struct StockScreenScope {
    OrvexApi &api;
    PageNavigator &navigator;
    UiPreferences &preferences;
    MarketStatusSource &marketStatus;
    const InstrumentScreens &screens;
    // Calls that replace the screen wait for the screen's own call to return, and openings run
    // detached, for as long as `owner` lives; the navigator lives at least as long.
    QObject &owner;
    const PageContext &context;
};

// Percent-encodes a value for a link's query: "^ABC" becomes "%5EABC", while letters, digits, ".",
// "-", "_" and "~" stay. The encoded bytes are plain ASCII, so reading them as Latin-1 loses
// nothing.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QWidget *makeStockScreen(const StockScreenScope &scope, const PageVisit &visit);

class StockPage : public QWidget, public PageHost {
public:
    StockPage(const PageContext &context, InstrumentScreens screens)
        : _context(context), _screens(std::move(screens)), _layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("stock-page-%1").arg(context.generation));
        _layout->setContentsMargins(0, 0, 0, 0);
    }

    QWidget *widget() override { return this; }

    void visit(const PageVisit &visit) override
    {
        const QString key = QStringLiteral("stock-%1").arg(visit.openCount);
        // `_shown` is also null when the screen was destroyed elsewhere; the visit then builds a
        // new one even for the same key.
        if (_shown && _shown->property("openKey").toString() == key) {
            // Only the detail screen takes a focus. For a fund or commodity screen the cast gives
            // null and the repeated visit leaves it as it is.
            auto *screen = qobject_cast<DetailScreen *>(_shown.data());
            if (screen && visit.focus)
                screen->applyFocus(*visit.focus);
            return;
        }
        // The old screen dies at once, not on a later event loop turn. Its own callbacks that lead
        // here must therefore have returned first, which is what `later` in `makeStockScreen`
        // ensures.
        delete _shown;
        _shown = makeStockScreen({_context.api, _context.navigator, _context.preferences,
                                     _context.marketStatus, _screens, *this, _context},
            visit);
        // The key is a property of its own because the object name can't serve: a fund's screen
        // keeps a different one.
        _shown->setProperty("openKey", key);
        // A fund's screen keeps its own name, "fund-<SYMBOL>".
        if (!_shown->objectName().startsWith(QLatin1String("fund-")))
            _shown->setObjectName(key);
        _layout->addWidget(_shown);
        // A new screen has not heard the last `setActive`, so it is told the current state here.
        passActive();
    }

    void setActive(bool active) override
    {
        // Kept as well as passed on, so that a screen made by a later visit starts from it.
        _active = active;
        passActive();
    }

    QList<PagePaletteRow> paletteRows() const override
    {
        auto *screen = qobject_cast<DetailScreen *>(_shown.data());
        return screen ? screen->paletteRows() : QList<PagePaletteRow> {};
    }

private:
    // A screen that polls (a fund's) follows whether the page is current and uncovered.
    void passActive()
    {
        // The factories return a plain QWidget, so the method is looked up by its signature at run
        // time. Testing the index first skips screens without it; a screen that wants the call
        // must declare `setActive(bool)` as a slot or invokable.
        if (_shown && _shown->metaObject()->indexOfMethod("setActive(bool)") >= 0)
            QMetaObject::invokeMethod(_shown, "setActive", Q_ARG(bool, _active));
    }

    PageContext _context;
    InstrumentScreens _screens;
    bool _active = false;
    QVBoxLayout *_layout;
    // Clears itself when the screen is deleted, so the null tests in this class hold.
    QPointer<QWidget> _shown;
};

// The screen of the visit's opening: the stock page wired to the navigation and the local
// preferences, focused on the section the visit asks for, or the page of a commodity.
QWidget *makeStockScreen(const StockScreenScope &scope, const PageVisit &visit)
{
    // The visit must carry a stock; it is read here without a test.
    const Stock &stock = *visit.stock;
    const QPointer<QObject> owner(&scope.owner);
    PageNavigator *navigator = &scope.navigator;
    UiPreferences *preferences = &scope.preferences;
    // Defers a step to the next turn of the event loop. With `owner` as the timer's context, the
    // step is dropped if the page dies before it fires, and the test keeps a dead owner from
    // reaching the timer.
    const auto later = [owner, navigator](std::function<void(PageNavigator &)> step) {
        // The screen asking is replaced by the step: it runs after the screen's call.
        if (owner)
            QTimer::singleShot(0, owner.data(), [navigator, step] { step(*navigator); });
    };
    // Unlike `later`, this calls the navigator at once, inside the screen's call, and leaves the
    // returned task to run on by itself.
    const auto detach
        = [owner, navigator](std::function<QCoro::Task<bool>(PageNavigator &)> opening) {
              if (owner)
                  detachOpening(opening(*navigator));
          };
    const QString symbol = stock.symbol();
    // A commodity without a factory falls through to the detail screen, as a fund does further
    // down.
    if (stock.kind() == StockKind::commodity && scope.screens.commodity)
        return scope.screens.commodity(
            scope.context, stock, visit.fromFavorites, [later](const Stock &other) {
                later([other](PageNavigator &to) { to.openStock(other, false); });
            });
    const bool fund = stock.kind() == StockKind::etf || stock.kind() == StockKind::fund;

    DetailScreenInputs inputs {stock, visit.fromFavorites};
    // Reopens the same stock with the kind filled in. If a stock turns out to be an ETF, the visit
    // that follows carries that kind and takes the fund branch below.
    inputs.onKindResolved = [later, stock](StockKind kind) {
        later([stock, kind](
                  PageNavigator &to) { to.openStock(stock.copyWith({.kind = kind}), false); });
    };
    OrvexApi *api = &scope.api;
    // `answer` is a reference that is good only during this call, so it is kept at once; the
    // deferred step carries just a copy of the symbol. Keeping it first also means the contract
    // page finds it when it opens.
    inputs.onCommodityDetected = [later, symbol, api, keep = scope.screens.keepCommodityProbe](
                                     const boost::json::object &answer) {
        // The contract page takes this answer instead of asking again.
        if (keep)
            keep(*api, symbol, answer);
        later([symbol](PageNavigator &to) { to.stockIsCommodity(symbol); });
    };

    // Built before the fund test because the fund screen and the detail screen both take these
    // cards.
    StockCardContext cards {.api = scope.api};
    cards.openStock = [later](const QString &peer) {
        later([peer](PageNavigator &to) {
            // A peer arrives as a bare symbol, so the symbol also serves as the name.
            to.openStock(Stock(Stock::Fields {.symbol = peer, .name = peer}), false);
        });
    };
    cards.openWebsite = [detach](const QString &address) {
        detach([address](PageNavigator &to) { return to.openExternal(address); });
    };
    // Filled by position: the reader of one ticker's range, the reader of the global range, then
    // the writer for a ticker. Each call goes to the preferences, so nothing is cached here.
    cards.chartRanges = {
        [preferences](const QString &s) { return preferences->getTickerChartRange(s); },
        [preferences] { return preferences->getGlobalChartRange(); },
        [preferences](
            const QString &s, const QString &r) { preferences->setTickerChartRange(s, r); },
    };
    // Also by position, a reader and its writer for the range, the chart style and the flipped
    // order. Swapping the first two pairs would still compile, as both deal in strings.
    cards.financialHistory = {
        [preferences] { return preferences->getFinancialHistoryRange(); },
        [preferences](const QString &range) { preferences->setFinancialHistoryRange(range); },
        [preferences] { return preferences->getFinancialHistoryChart(); },
        [preferences](const QString &style) { preferences->setFinancialHistoryChart(style); },
        [preferences] { return preferences->getFinancialHistoryFlipped(); },
        [preferences](bool flipped) { preferences->setFinancialHistoryFlipped(flipped); },
    };

    // The fund screen gets the cards and the market status, but none of the inputs or actions of
    // the detail screen.
    if (fund && scope.screens.fund)
        return scope.screens.fund(cards, scope.marketStatus, stock, visit.fromFavorites);

    DetailScreenActions actions;
    // The screen made below is where the panel dialogs and notices show.
    auto view = std::make_shared<QPointer<QWidget>>();
    if (const StockPanelHooks &panels = scope.screens.panels; panels.addToPanel) {
        // An empty section adds the whole company.
        const auto add
            = [view, symbol, hook = panels.addToPanel](const QString &section, bool peers) {
                  // True before the holder is filled and after the screen is gone; the request is
                  // then dropped.
                  if (!*view)
                      return;
                  // For example, `add("chart", false)` hands over the section "chart", while
                  // `add(QString(), true)` hands over no section and asks for the peers.
                  std::optional<QString> added;
                  if (!section.isEmpty())
                      added = section;
                  hook(*view, symbol, added, peers);
              };
        inputs.onAddSectionToPanel = [add](const QString &section) { add(section, false); };
        actions.onAddToPanel = [add] { add(QString(), false); };
        actions.onComparePeers = [add] { add(QString(), true); };
    }
    // Without a hook `onThesis` stays empty, just as the panel actions above do without theirs.
    if (const auto &thesis = scope.screens.panels.openThesis)
        actions.onThesis = [view, symbol, thesis] {
            if (*view)
                thesis(*view, symbol);
        };
    // The shell's commands are not owned here and may go first, hence the QPointer.
    actions.onAsk = [commands = QPointer<ShellCommands>(&scope.context.commands), symbol] {
        if (commands)
            Q_EMIT commands->askAbout(symbol);
    };
    actions.onRunChecklist = [detach, symbol] {
        detach([symbol](PageNavigator &to) {
            return to.openLink("/checklists?symbol=" + segment(symbol));
        });
    };
    // The symbol is upper-cased before it is encoded, so "abc" gives "symbol=ABC"; the checklist
    // link above passes it as it stands.
    actions.onRunResearch = [detach, symbol] {
        detach([symbol](PageNavigator &to) {
            return to.openLink("/orvexresearch/new?symbol=" + segment(symbol.toUpper()));
        });
    };
    // Runs at once instead of through `later`, since only calls that replace the screen have to
    // wait for it.
    actions.onOpenWindow = [owner, navigator](DetailCardKind kind) {
        if (owner)
            navigator->openDetailWindow(kind);
    };

    // A panel or thesis callback that fires during construction still finds an empty holder and
    // does nothing.
    auto *screen
        = new DetailScreen(std::move(cards), std::move(inputs), std::move(actions), visit.focus);
    *view = screen;
    return screen;
}

} // namespace

// The page is made without a parent, so the caller has to give it one or delete it.
PageHost *makeStockPage(const PageContext &context, InstrumentScreens screens)
{
    return new StockPage(context, std::move(screens));
}

} // namespace orvex
