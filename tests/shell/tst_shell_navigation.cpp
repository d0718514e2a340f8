/*
 * Tests the rules of moving through the shell on plain objects, with no backend and no event loop
 * to wait for. NavHistory is checked by itself first, then ShellNavigation, which keeps the
 * current page, the stock lying over it and a history of both. The last tests feed keys to
 * routeShortcut and globalKey, two lookups that return an action or nothing and carry nothing out.
 * In the navigation tests stockOpenCount tells one opening from the next, while the length of the
 * history shows whether a step was recorded.
 */
#include "app/shell/page_table.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_shortcuts.h"
#include "tests/support/test_main.h"

using namespace orvex;

// Test columns keep their values in a QVariant, so these types are declared to Qt's meta-type
// system. The declarations stand outside any namespace and before the first addColumn that uses
// them.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(std::optional<orvex::StockKind>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// An entry for a bare page: no stock over it and not reached from the favorites.
NavEntry entryFor(AppPage page)
{
    return NavEntry {page, nullptr, false};
}

// Symbol and name are the same here. Without a kind the stock is one whose kind is still open,
// which the commodity tests start from.
Stock stockNamed(const QString &symbol, std::optional<StockKind> kind = std::nullopt)
{
    return Stock(Stock::Fields {.symbol = symbol, .name = symbol, .kind = kind});
}

// The opposite of PageGates {}, which leaves the restricted pages closed.
const PageGates kAllOpen {true, true, true, true, true};

} // namespace

// History, page switching and the shortcut table, without a window.
class ShellNavigationTest : public QObject {
    Q_OBJECT
private slots:
    // The limit drops entries from the old end, so a long session loses its earliest steps and
    // keeps the way back from the current one.
    void historyKeepsTheLastHundredEntries()
    {
        NavHistory history;
        QVERIFY(!history.canForward());
        // 101 pushes are one more than fits. The remainder keeps the page value between 0 and 18
        // and makes neighbours differ; only entry 2 carries the favorites mark, so it can be
        // recognised later.
        for (int i = 1; i <= 101; ++i)
            history.push(NavEntry {AppPage(i % 19), nullptr, i == 2});
        QCOMPARE(history.entries().size(), 100);
        QVERIFY(history.entries().front().fromFavorites); // entry 2 is now the oldest
        int steps = 0;
        // From the newest of 100 entries there are 99 steps to the oldest, and the step after that
        // returns nothing.
        while (history.back())
            ++steps;
        QCOMPARE(steps, 99);
        QVERIFY(!history.canBack());
        QVERIFY(!history.back());
    }

    void pushAfterBackDropsTheForwardEntries()
    {
        NavHistory history;
        history.push(entryFor(AppPage::dashboard));
        // The entry on show counts as current, so a single one leaves nothing to go back to.
        QVERIFY(!history.canBack());
        history.push(entryFor(AppPage::movers));
        history.push(entryFor(AppPage::indices));
        QCOMPARE(history.back()->page, AppPage::movers);
        QCOMPARE(history.back()->page, AppPage::dashboard);
        QVERIFY(history.canForward());
        // The position is on dashboard with movers and indices ahead. The push removes both and
        // adds gurus, which leaves two entries.
        history.push(entryFor(AppPage::gurus));
        QVERIFY(!history.canForward());
        QCOMPARE(history.entries().size(), 2);
        QCOMPARE(history.back()->page, AppPage::dashboard);
        QCOMPARE(history.forward()->page, AppPage::gurus);
        // At the newest entry forward returns nothing.
        QVERIFY(!history.forward());
    }

    // The allowed column holds for PageGates {}: five pages need a gate of their own, the last two
    // rows need none.
    void navigateRefusesClosedGates_data()
    {
        QTest::addColumn<AppPage>("page");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin") << AppPage::admin << false;
        QTest::newRow("panels") << AppPage::panels << false;
        QTest::newRow("checklists") << AppPage::checklists << false;
        QTest::newRow("research") << AppPage::orvexResearch << false;
        QTest::newRow("wall") << AppPage::orvexWall << false;
        QTest::newRow("movers") << AppPage::movers << true;
        QTest::newRow("strategy lab") << AppPage::strategyLab << true;
    }
    // A refused navigation must change nothing at all, so page, stock, history and opening count
    // are each compared with the state before.
    void navigateRefusesClosedGates()
    {
        QFETCH(AppPage, page);
        QFETCH(bool, allowed);
        ShellNavigation navigation;
        // A stock is opened first so that there is something to lose. The history then holds the
        // dashboard and the stock over it, two entries.
        navigation.openStock(stockNamed("AAPL"), false);
        const int count = navigation.stockOpenCount();
        QCOMPARE(navigation.navigate(page, PageGates {}), allowed);
        QCOMPARE(navigation.page(), allowed ? page : AppPage::dashboard);
        QCOMPARE(navigation.stock() == nullptr, allowed);
        QCOMPARE(navigation.history().entries().size(), allowed ? 3 : 2);
        // Leaving the stock for a page also raises the opening count, although no new stock is
        // opened.
        QCOMPARE(navigation.stockOpenCount(), allowed ? count + 1 : count);
        // With the gates open the same page is accepted, so the refusal above came from the gates
        // alone.
        QVERIFY(navigation.navigate(page, kAllOpen));
    }

    // The history becomes dashboard, favorites, MSFT over favorites, gurus. Going back has to
    // restore the stock, the page under it and the favorites mark together.
    void backAndForwardRestoreTheStockOverItsPage()
    {
        ShellNavigation navigation;
        navigation.navigate(AppPage::favorites, kAllOpen);
        navigation.openStock(stockNamed("MSFT"), true);
        navigation.navigate(AppPage::gurus, kAllOpen);
        QVERIFY(navigation.back());
        // shownPage() gives detail while a stock is open; page() keeps the page underneath, to
        // which closing returns.
        QCOMPARE(navigation.shownPage(), AppPage::detail);
        QCOMPARE(navigation.page(), AppPage::favorites);
        QVERIFY(navigation.stockFromFavorites());
        QVERIFY(navigation.back());
        QCOMPARE(navigation.shownPage(), AppPage::favorites);
        QVERIFY(navigation.forward());
        QCOMPARE(navigation.stock()->symbol(), "MSFT");
        QVERIFY(navigation.closeStock());
        // Gurus was still ahead after the step forward. Closing the stock counts as a new move and
        // drops it.
        QVERIFY(!navigation.history().canForward());
        // With no stock open there is nothing to close, and the call reports false.
        QVERIFY(!navigation.closeStock());
    }

    // A section link to the stock already shown scrolls it; any other opening is a new identity.
    void reopeningTheShownStock_data()
    {
        QTest::addColumn<std::optional<StockKind>>("kind");
        QTest::addColumn<std::optional<QString>>("section");
        QTest::addColumn<bool>("freshIdentity");
        // A section on the shown stock keeps the identity for a plain stock, a fund and a
        // commodity alike; only the row without a section expects a new one.
        QTest::newRow("stock, section")
            << std::optional<StockKind>() << std::optional<QString>("peers") << false;
        QTest::newRow("stock, no section")
            << std::optional<StockKind>() << std::optional<QString>() << true;
        QTest::newRow("fund, section")
            << std::optional(StockKind::fund) << std::optional<QString>("chart") << false;
        QTest::newRow("commodity, section")
            << std::optional(StockKind::commodity) << std::optional<QString>("chart") << false;
    }
    void reopeningTheShownStock()
    {
        QFETCH(std::optional<StockKind>, kind);
        QFETCH(std::optional<QString>, section);
        QFETCH(bool, freshIdentity);
        ShellNavigation navigation;
        navigation.openStock(stockNamed("AAPL", kind), true);
        const auto shown = navigation.stock();
        const int count = navigation.stockOpenCount();
        // The target carries a symbol and a section but no kind, so a fund or commodity has to be
        // matched by its symbol alone.
        navigation.openStockTarget(StockTarget {.symbol = "AAPL", .section = section});
        QCOMPARE(navigation.stockOpenCount() != count, freshIdentity);
        // The stock is the same object in every row, even where the opening count goes up.
        QCOMPARE(navigation.stock(), shown);
        QCOMPARE(navigation.focusRequest().has_value(), section.has_value());
        // The request is empty without a section, so it is read only when there is one.
        if (section)
            QCOMPARE(navigation.focusRequest()->section, *section);
    }

    // Asking twice for the same section must look like two requests, or a view that compares them
    // would not scroll the second time. The serial makes the difference.
    void focusRequestsForOneSectionDiffer()
    {
        ShellNavigation navigation;
        navigation.openStockTarget(StockTarget {.symbol = "AAPL", .section = "peers"});
        // The target gives no name, so the symbol stands in for it.
        QCOMPARE(navigation.stock()->name(), "AAPL");
        QVERIFY(!navigation.stockFromFavorites());
        const int first = navigation.focusRequest()->serial;
        navigation.openStockTarget(StockTarget {.symbol = "AAPL", .section = "peers"});
        QVERIFY(navigation.focusRequest()->serial != first);
        // Opening another stock without a section must also clear the old request, or MSFT would
        // be sent to the peers section meant for AAPL.
        navigation.openStockTarget(StockTarget {.symbol = "MSFT"});
        QCOMPARE(navigation.stock()->symbol(), "MSFT");
        QVERIFY(!navigation.focusRequest());
    }

    void aDetectedCommodityReplacesTheCurrentEntry()
    {
        ShellNavigation navigation;
        navigation.openStock(stockNamed("GC=F"), false);
        const qsizetype entries = navigation.history().entries().size();
        // The kind becomes known only after opening. The stock on show and its history entry are
        // both updated in place, so going back does not pass the same symbol twice.
        navigation.commodityDetected("GC=F");
        QCOMPARE(navigation.stock()->kind(), StockKind::commodity);
        QCOMPARE(navigation.history().entries().size(), entries);
        QCOMPARE(navigation.history().current()->stock->kind(), StockKind::commodity);
        const int count = navigation.stockOpenCount();
        // Neither call has anything to change: GC=F is a commodity already, and SI=F is not the
        // stock on show.
        navigation.commodityDetected("GC=F");
        navigation.commodityDetected("SI=F");
        QCOMPARE(navigation.stockOpenCount(), count);
    }

    // The open commodity linked again stays as it is: no new opening, no history entry.
    void reopeningTheOpenCommodityChangesNothing()
    {
        ShellNavigation navigation;
        // The return value tells whether something was opened: true the first time, false for the
        // same commodity again.
        QVERIFY(navigation.openCommodity("GC=F"));
        const qsizetype entries = navigation.history().entries().size();
        const int count = navigation.stockOpenCount();
        QVERIFY(!navigation.openCommodity("GC=F"));
        QCOMPARE(navigation.history().entries().size(), entries);
        QCOMPARE(navigation.stockOpenCount(), count);
        // The same symbol opened as a stock first becomes a commodity opening.
        navigation.openStock(stockNamed("SI=F"), false);
        // The symbol matches but the kind does not, so this counts as an opening.
        QVERIFY(navigation.openCommodity("SI=F"));
        QCOMPARE(navigation.stock()->kind(), StockKind::commodity);
    }

    // After sign-out the next account starts on the dashboard with nothing to go back to.
    void signOutLeavesOneDashboardEntry()
    {
        ShellNavigation navigation;
        navigation.navigate(AppPage::panels, kAllOpen);
        navigation.openStock(stockNamed("AAPL"), false);
        // One step back leaves the panels page current, with the dashboard behind and AAPL ahead.
        // The reset therefore has to clear both directions.
        navigation.back();
        navigation.resetForSignOut();
        QCOMPARE(navigation.page(), AppPage::dashboard);
        QVERIFY(!navigation.stock());
        QCOMPARE(navigation.history().entries().size(), 1);
        QCOMPARE(navigation.history().current()->page, AppPage::dashboard);
        QVERIFY(!navigation.history().canBack());
        QVERIFY(!navigation.history().canForward());
    }

    // An empty expectation means that the table has no action for the key. Pages are expected even
    // where a gate may close them, as with admin, because routing sees only key and modifiers.
    void shortcutsMatchTheirModifiersExactly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("expected");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        QTest::newRow("ctrl+1") << int(Qt::Key_1) << ctrl << "page favorites";
        QTest::newRow("ctrl+shift+1") << int(Qt::Key_1) << (ctrl | shift) << "";
        // With Shift held, many keyboard layouts report the character and not the digit, so both
        // forms of the key are tested and neither may match.
        QTest::newRow("ctrl+shift+!") << int(Qt::Key_Exclam) << (ctrl | shift) << "";
        QTest::newRow("1") << int(Qt::Key_1) << Qt::KeyboardModifiers() << "";
        // The keypad flag says where the key sits and is ignored, so Ctrl+9 works from both
        // places.
        QTest::newRow("keypad ctrl+9")
            << int(Qt::Key_9) << (ctrl | Qt::KeypadModifier) << "page panels";
        QTest::newRow("ctrl+8") << int(Qt::Key_8) << ctrl << "page admin";
        QTest::newRow("ctrl+0") << int(Qt::Key_0) << ctrl << "page dashboard";
        QTest::newRow("ctrl+,") << int(Qt::Key_Comma) << ctrl << "page settings";
        QTest::newRow("ctrl+f") << int(Qt::Key_F) << ctrl << "page search";
        QTest::newRow("ctrl+shift+a") << int(Qt::Key_A) << (ctrl | shift) << "page alerts";
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << "";
        QTest::newRow("ctrl+alt+0") << int(Qt::Key_0) << (ctrl | alt) << "command toggleInspector";
        QTest::newRow("ctrl+alt+shift+0")
            << int(Qt::Key_0) << (ctrl | alt | shift) << "command expandInspector";
        // Shift+0 arrives as a closing bracket on many layouts; here that form must work as well,
        // unlike the one for Ctrl+Shift+1.
        QTest::newRow("ctrl+alt+shift+)")
            << int(Qt::Key_ParenRight) << (ctrl | alt | shift) << "command expandInspector";
        QTest::newRow("ctrl+.") << int(Qt::Key_Period) << ctrl << "command stopAnswer";
        QTest::newRow("ctrl+l") << int(Qt::Key_L) << ctrl << "command focusPrompt";
        QTest::newRow("esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers()
                             << "command closeStock";
        QTest::newRow("shift+esc") << int(Qt::Key_Escape) << shift << "";
        QTest::newRow("ctrl+[") << int(Qt::Key_BracketLeft) << ctrl << "command back";
        QTest::newRow("ctrl+]") << int(Qt::Key_BracketRight) << ctrl << "command forward";
        // The palette key is absent from this table on purpose of the split: globalKey answers for
        // it, as the next test shows.
        QTest::newRow("ctrl+k") << int(Qt::Key_K) << ctrl << "";
        QTest::newRow("meta+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::MetaModifier) << "";
    }
    void shortcutsMatchTheirModifiersExactly()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, expected);
        const auto action = routeShortcut(key, modifiers);
        // Stays empty when no action is found, which is what the rows with an empty expectation
        // compare against.
        QString got;
        if (action && std::holds_alternative<AppPage>(*action))
            got = QStringLiteral("page ") + pageInfo(std::get<AppPage>(*action)).value;
        else if (action)
            got = QStringLiteral("command ")
                + QString::fromUtf8(namedAction(std::get<ActionId>(*action)).name);
        QCOMPARE(got, expected);
    }

    // Two rules differ here: K needs Control and tolerates Shift or Alt beside it, while L needs
    // Control and Shift and refuses an added Alt.
    void globalKeysLookPastTheBindings_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("expected"); // -1: none
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        QTest::newRow("ctrl+k") << int(Qt::Key_K) << ctrl << int(GlobalKey::palette);
        QTest::newRow("ctrl+shift+k")
            << int(Qt::Key_K) << (ctrl | shift) << int(GlobalKey::palette);
        QTest::newRow("ctrl+alt+k")
            << int(Qt::Key_K) << (ctrl | Qt::AltModifier) << int(GlobalKey::palette);
        QTest::newRow("k") << int(Qt::Key_K) << Qt::KeyboardModifiers() << -1;
        QTest::newRow("alt+k") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::AltModifier) << -1;
        QTest::newRow("ctrl+shift+l")
            << int(Qt::Key_L) << (ctrl | shift) << int(GlobalKey::startVoice);
        // Without Shift this key is left to the shortcut table, where it focuses the prompt.
        QTest::newRow("ctrl+l") << int(Qt::Key_L) << ctrl << -1;
        QTest::newRow("ctrl+alt+shift+l")
            << int(Qt::Key_L) << (ctrl | shift | Qt::AltModifier) << -1;
    }
    void globalKeysLookPastTheBindings()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, expected);
        const std::optional<GlobalKey> found = globalKey(key, modifiers);
        // Converted to int so that "none" fits in the same column as -1.
        QCOMPARE(found ? int(*found) : -1, expected);
    }

    // Comparing the two flags works both ways: a label without a binding fails, and so does a
    // binding that no label shows.
    void everySidebarShortcutLabelHasItsBinding()
    {
        for (const AppPageInfo &info : appPages()) {
            const bool labelled = info.shortcut.has_value();
            const bool bound = std::any_of(shellShortcuts().begin(), shellShortcuts().end(),
                [&](const ShellShortcut &shortcut) {
                    // get_if returns null for a shortcut that runs a command, so only shortcuts to
                    // a page can match.
                    const auto *page = std::get_if<AppPage>(&shortcut.action);
                    return page && *page == info.page;
                });
            QCOMPARE(bound, labelled);
        }
    }
};

// Runs the slots above in the order in which they are declared.
ORVEX_TEST_MAIN(ShellNavigationTest)
#include "tst_shell_navigation.moc"
