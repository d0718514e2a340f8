/*
 * Drives the whole stock page through its host against a sample backend, and reads the outcome
 * from the widget tree, the navigator's recorded calls and the stored preferences. Page sets up
 * the user and flags, builds the host and shows it; a test then calls visit and waits for the
 * screen to load before clicking. The page may show a company, commodity or fund screen, and may
 * also ask the navigator to open the symbol again as another kind. Loading is asynchronous, so
 * most checks poll with a timeout; those that do not poll assert that something has happened by
 * the time the call returns.
 */
#include "app/alerts/alerts_controller.h"
#include "app/core/api_connection.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_source.h"
#include "app/markets/commodities/contract/commodity_detail_controller.h"
#include "app/markets/commodities/contract/commodity_detail_screen.h"
#include "app/markets/commodities/contract/commodity_page.h"
#include "app/markets/funds/fund_screen.h"
#include "app/shared/favorites_store.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_page.h"
#include "app/stock/profile/company_peers.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

using namespace orvex;
using namespace orvex::test;

namespace {

// Every call a page makes to its navigator, as a line.
struct RecordingNavigator : PageNavigator {
    // Answers yes and records nothing, as showMessage does, so neither adds a line to the exact
    // comparisons of calls.
    bool navigate(AppPage) override { return true; }
    void openStock(Stock stock, bool) override
    {
        // The suffix makes the kind visible: a fund reads "stock OTMF etf", while a stock of
        // another or unknown kind has the symbol alone.
        calls.append("stock " + stock.symbol()
            + (stock.kind() == StockKind::etf ? QStringLiteral(" etf") : QString()));
    }
    void stockIsCommodity(const QString &symbol) override { calls.append("commodity " + symbol); }
    // Reports success without opening anything, so the page carries on as if the link had worked.
    QCoro::Task<bool> openLink(QString link, std::optional<QString>) override
    {
        calls.append("link " + link);
        co_return true;
    }
    QCoro::Task<bool> openExternal(QString address) override
    {
        calls.append("outside " + address);
        co_return true;
    }
    void openDetailWindow(DetailCardKind kind) override
    {
        calls.append("window " + detailCardKindId(kind));
    }
    void showMessage(const QString &) override { }

    QStringList calls;
};

// The stock page over the sample backend's ordinary user, with its flags in; without the sample
// data the test scripts the routes it needs.
struct Page {
    explicit Page(bool sampleData = true, FundScreenFactory fundScreen = {}) : fixture(sampleData)
    {
        const auto &accounts = sample::SampleAccounts::of(fixture.backend);
        // The connection gets its own copy of the account object, so it does not share the one the
        // backend holds.
        fixture.api->connection().setUser(std::make_shared<boost::json::object>(
            *accounts.user(sample::SampleAccounts::kOrdinaryUserId)));
        // Awaited before the page is made, so that the page is built with the flags already there
        // and not with a later change to them.
        await(fixture.api->refreshClientFlags());
        // The fund factory is empty unless a test passes one; the commodity screen is wired in for
        // every Page.
        host.reset(makeStockPage(context,
            {.fund = std::move(fundScreen),
                .commodity = makeCommodityScreen,
                .keepCommodityProbe = stashCommodityProbe}));
        host->widget()->resize(1240, 860);
        host->widget()->show();
    }

    // The open count tells one opening from another: count 1 gives the key "stock-1", and
    // repeating it with the same symbol keeps the screen. Leaving out the kind makes the page find
    // out for itself what the symbol is.
    void visit(const QString &symbol, int openCount, std::optional<StockFocusRequest> focus = {},
        std::optional<StockKind> kind = {})
    {
        host->visit({std::make_shared<const Stock>(
                         Stock(Stock::Fields {.symbol = symbol, .name = symbol, .kind = kind})),
            openCount, false, std::move(focus)});
    }
    // Null while a fund or commodity is on show, which is why loaded() tests it before asking the
    // controller.
    DetailScreen *screen() const { return host->widget()->findChild<DetailScreen *>(); }
    bool loaded() const { return screen() && !screen()->controller().loading(); }
    QAbstractButton *button(const QString &name) const
    {
        return host->widget()->findChild<QAbstractButton *>(name);
    }

    // The order of these members matters. Each is initialised from those above it: preferences
    // needs dir, and context needs nearly everything before it. Destruction runs the other way, so
    // the host and its widgets go first, while the objects they were given still exist.
    EndpointFixture fixture;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    RecordingNavigator navigator;
    ShellCommands commands;
    AlertsController alerts {*fixture.api};
    PageContext context {*fixture.api, fixture.clock, preferences, navigator, commands,
        QuoteSource::of(*fixture.api), MarketStatusSource::of(*fixture.api), alerts,
        FavoritesStore::of(*fixture.api)};
    std::unique_ptr<PageHost> host;
};

} // namespace

class StockPageTest : public QObject {
    Q_OBJECT
private slots:
    // Each opening gets a screen of its own; the same opening again only brings the asked section
    // forward. The palette lists the shown screen's sections.
    void eachOpeningGetsAFreshScreen()
    {
        Page page;
        page.visit("ALPN", 1);
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 10000);
        // A QPointer turns null when its object is deleted, which lets the test see the old screen
        // go without touching freed memory.
        const QPointer<DetailScreen> first = page.screen();
        QCOMPARE(first->objectName(), "stock-1");
        QCOMPARE(first->property("openKey").toString(), "stock-1");
        const QList<PagePaletteRow> rows = page.host->paletteRows();
        const QList<StockSectionItem> sections = first->sections();
        QCOMPARE(rows.size(), sections.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].id, sections[i].id);

        // Same symbol and same count, now with a focus request: the screen must stay the same
        // object and merely change its active section.
        page.visit("ALPN", 1, StockFocusRequest {1, "peers"});
        QCOMPARE(page.screen(), first.data());
        QTRY_COMPARE(first->activeSectionId(), "peers");

        page.visit("ALPN", 2);
        // Checked straight after visit without waiting, so the old screen must be deleted by then;
        // a deletion left to the event loop would fail here.
        QVERIFY(!first);
        QCOMPARE(page.screen()->objectName(), "stock-2");

        // The kind is given here, so the contract's page appears at once, without a lookup first.
        page.visit("GCUSD", 3, std::nullopt, StockKind::commodity);
        QVERIFY(!page.screen());
        // A commodity opens the contract's own page.
        QVERIFY(page.host->widget()->findChild<CommodityDetailScreen *>("stock-3"));
        QVERIFY(page.host->paletteRows().isEmpty());
    }

    // A replaced screen goes with its controller and its timers: opening stocks in turn leaves
    // no more objects on the client, its network or the application than the first opening, and
    // no timer runs in the page outside the screen on show.
    void aReplacedScreenLeavesNothingBehind()
    {
        Page page;
        OrvexApi &api = *page.fixture.api;
        // Looks in the places where a screen could leave objects outside its own tree. Top-level
        // widgets are counted separately because they need not have a parent that findChildren
        // would reach.
        const auto objectsBesideThePage = [&] {
            return api.findChildren<QObject *>().size()
                + api.connection().network().findChildren<QObject *>().size()
                + qApp->findChildren<QObject *>().size() + QApplication::topLevelWidgets().size();
        };
        // Settled: the count holds still for half a second.
        const auto settledCount = [&] {
            // Starting at -1 forces at least one wait, since no count is negative. The loop ends
            // when a fresh count equals the one taken half a second earlier.
            qsizetype count = -1;
            while (count != objectsBesideThePage()) {
                count = objectsBesideThePage();
                QTest::qWait(500);
            }
            return count;
        };
        page.visit("ALPN", 1);
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 10000);
        const QPointer<DetailScreenController> firstController = &page.screen()->controller();
        // The baseline is taken after one full load, so shared objects created on first use are
        // already in it and are not mistaken for leaks.
        const qsizetype afterFirstOpening = settledCount();

        int openCount = 2;
        // The round ends on the symbol it began with, so the last count compares two openings of
        // the same company.
        for (const char *symbol : {"BLUF", "JNPR.B", "ALPN"}) {
            page.visit(QString::fromLatin1(symbol), openCount++);
            QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 10000);
        }
        QVERIFY(!firstController);
        QCOMPARE_LE(settledCount(), afterFirstOpening);
        QWidget *shown = page.screen();
        // findChildren leaves out the widget it is called on, hence the separate comparison with
        // shown below.
        const QList<QObject *> onShow = shown->findChildren<QObject *>();
        for (QObject *object : page.host->widget()->findChildren<QObject *>()) {
            if (!QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty())
                QVERIFY2(
                    object == shown || onShow.contains(object), qPrintable(object->objectName()));
        }
    }

    // What replaces the screen waits for the screen's own call to return.
    void replacingCallsRunAfterTheScreensCall()
    {
        Page page;
        page.visit("ALPN", 1);
        auto *peers = page.screen()->findChild<CompanyPeersCard *>();
        // The peers card has its own controller, so its data is awaited apart from the screen's.
        // The link is then awaited too, as its widget may appear after the data.
        QTRY_VERIFY_WITH_TIMEOUT(peers->controller().data().has_value(), 10000);
        const QString peer = peers->controller().data()->peers().first().symbol();
        QTRY_VERIFY(peers->findChild<QWidget *>("peer-link-" + peer));
        QTest::mouseClick(peers->findChild<QWidget *>("peer-link-" + peer), Qt::LeftButton);
        // mouseClick returns once the handlers have run, so an empty list proves that the call was
        // put off; the next line turns the event loop and lets it arrive.
        QVERIFY(page.navigator.calls.isEmpty());
        QTRY_COMPARE(page.navigator.calls, QStringList {"stock " + peer});

        // No kind is passed, so the page has to discover that the symbol is a commodity and report
        // it to the navigator.
        Page commodity;
        commodity.visit("GCUSD", 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            commodity.navigator.calls, QStringList {"commodity GCUSD"}, 10000);

        // With the sample data off, the scripted overview is what says "etf". The page then asks
        // for the same symbol again with its kind set.
        Page fund(false);
        fund.fixture.script(sample::SampleBackend::Method::Get,
            "/api/v1/stock/{symbol}/sections/overview", {R"({"data":{"type":"etf"}})"});
        fund.visit("OTMF", 1);
        QTRY_COMPARE_WITH_TIMEOUT(fund.navigator.calls, QStringList {"stock OTMF etf"}, 10000);
    }

    // The page's links, windows and outside addresses go through the navigator; the chart's
    // range is kept in the local preferences.
    void actionsReachTheNavigatorAndThePreferences()
    {
        Page page;
        page.visit("ALPN", 1);
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 10000);
        // The spy has to exist before the click, since it records just the signals sent after it
        // was made.
        QSignalSpy asked(&page.commands, &ShellCommands::askAbout);
        page.button("stock-ask")->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), "ALPN");
        page.button("stock-run-checklist")->click();
        page.button("stock-run-orvexresearch")->click();
        page.button("detail-window-open-orvexval")->click();
        // The website link is awaited separately, as the screen counting as loaded does not
        // promise that this widget exists yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            page.host->widget()->findChild<QWidget *>("company-website-link"), 10000);
        QTest::mouseClick(
            page.host->widget()->findChild<QWidget *>("company-website-link"), Qt::LeftButton);
        // The comparison is exact, so it also fixes the order of the clicks and rules out extra
        // calls. The website reaches the navigator without a scheme.
        QTRY_COMPARE(page.navigator.calls,
            QStringList({"link /checklists?symbol=ALPN", "link /orvexresearch/new?symbol=ALPN",
                "window orvexval", "outside www.alpine.example"}));

        page.button("chart-range-5Y")->click();
        // Read without waiting: the choice must be stored, under this symbol, by the time click
        // returns.
        QCOMPARE(page.preferences.getTickerChartRange("ALPN"), "5Y");
    }

    // An ETF opens the fund's own screen in place of the company page; its holdings open their
    // stocks through the navigation.
    void aFundOpensItsOwnScreen()
    {
        Page page(true, makeFundScreen);
        page.visit("OTMF", 1, std::nullopt, StockKind::etf);
        // The kind is known from the start, so the fund screen must exist as soon as visit
        // returns. Its object name carries the symbol, while its open key has the same form as a
        // stock's.
        auto *fund = page.host->widget()->findChild<FundScreen *>("fund-OTMF");
        QVERIFY(fund);
        QVERIFY(!page.screen());
        QCOMPARE(fund->property("openKey").toString(), "stock-1");
        QTRY_VERIFY_WITH_TIMEOUT(!fund->controller().loading(), 10000);
        QTRY_VERIFY(page.host->widget()->findChild<QWidget *>("fund-holding-ORCD"));
        QTest::mouseClick(
            page.host->widget()->findChild<QWidget *>("fund-holding-ORCD"), Qt::LeftButton);
        // No "etf" suffix: the holding is not passed on with the fund's own kind.
        QTRY_COMPARE(page.navigator.calls, QStringList {"stock ORCD"});
        // Goes from a fund back to a company, which checks that the fund screen gives way to an
        // ordinary one.
        page.visit("ALPN", 2);
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 10000);
    }
};

ORVEX_TEST_MAIN(StockPageTest)
#include "tst_stock_page.moc"
