/*
 * Runs the mini favourites panel against an in-process sample backend and a fake host that answers
 * on the panel's method channel. Starting the app leads it to ask the host for a session, build a
 * client from that session and load a list. The tests then send host messages, click or resize,
 * and poll until the asynchronous result shows. The last few tests need no panel and call the
 * payload, volume, ordering and footer functions with hand-made values.
 */
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/host_values.h"
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/styled_text.h"
#include "app/windows/mini_favorites.h"
#include "app/windows/mini_favorites_app.h"
#include "app/windows/mini_favorites_controller.h"
#include "app/windows/mini_favorites_host.h"
#include "app/windows/mini_favorites_view.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;

// QTest keeps table cells by metatype, so the optional column in volume_data() needs this. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The host's side of the panel's channel on a test engine: hands out `session` (null when
// empty) and keeps the stocks the panel asks to open.
struct FakePanelHost {
    explicit FakePanelHost(engine::Engine &engine)
        : channel(
            engine.messenger(), engine::BinaryMessenger::Side::Host, MiniFavoritesHost::kChannel)
    {
        // The handler captures `this`, so the struct must stay where it was built. `call` is taken
        // by value, which gives the coroutine its own copy.
        channel.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // Recorded before the method is looked at, so calls that fall through to the null
            // answer are listed too.
            calls << call.method;
            // `session` is read at the time of the call, so a test can change or clear it between
            // two requests and the next answer follows.
            if (call.method == QLatin1String("getSession"))
                co_return session.isEmpty() ? QVariant() : QVariant(session);
            if (call.method == QLatin1String("openStock")) {
                opened << call.arguments.toMap();
                co_return true;
            }
            co_return QVariant();
        });
    }

    engine::MethodChannel channel;
    QVariantMap session;
    QStringList calls;
    QList<QVariantMap> opened;
};

// The panel on its own engine beside the in-process sample backend.
struct Fixture {
    // The member initialisers have already run here, so `sample` and `host` exist. A test can
    // still alter `host.session` until it calls start().
    Fixture() { host.session = variantFromJson(sample.api->exportSession()).toMap(); }
    void start()
    {
        app = std::make_unique<MiniFavoritesApp>(MiniFavoritesAppInputs {
            .messenger = engine.messenger(),
            .display = display,
            .makeClient =
                [this](const QVariant &session) {
                    // Turns the variant from the channel back into a JSON object, and gives the
                    // client the same manual clock that the sample session uses.
                    return OrvexApi::fromSession(jsonFromVariant(session).as_object(), &clock);
                },
            .storedSortByChange = [this] { return preferences.getMiniFavoritesSortByChange(); },
            .storeSort
            = [this](bool byChange) { preferences.setMiniFavoritesSortByChange(byChange); },
        });
        // 330 is above the 300 pixels at which sparklines appear, so tests that don't resize can
        // expect them.
        app->resize(330, 460);
        app->show();
    }
    MiniFavoritesView *view() const { return app->findChild<MiniFavoritesView *>(); }
    // view() is null until the app has built a list, so the pointer is tested before the loading
    // flag on each poll.
    void awaitList() const { QTRY_VERIFY(view() && !view()->controller().loading()); }

    // The order matters: `sample` takes the clock, `host` the engine, `preferences` a path in
    // `dir`, and `display` the preferences. `app` comes last so that it is destroyed first, while
    // everything its callbacks use is still alive.
    ManualClock clock;
    test::SampleSession sample {clock};
    engine::Engine engine {QStringLiteral("mini_favorites")};
    FakePanelHost host {engine};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    DisplayController display {preferences, Brightness::light};
    std::unique_ptr<MiniFavoritesApp> app;
};

Stock stockOf(const QString &symbol, std::optional<double> percent)
{
    return Stock(Stock::Fields {.symbol = symbol, .changePercent = percent});
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the table for its
// namesake, which then runs once per row with a new fixture.
class MiniFavoritesAppTest : public QObject {
    Q_OBJECT
private slots:
    void theHostsSessionBringsTheList()
    {
        Fixture f;
        f.start();
        QTRY_COMPARE(f.app->generation(), 1);
        QVERIFY(f.app->client());
        f.awaitList();
        const QList<Stock> stocks = f.view()->controller().stocks();
        QCOMPARE(stocks.size(), 6);
        QVERIFY(std::is_sorted(stocks.begin(), stocks.end(),
            [](const Stock &a, const Stock &b) { return a.symbol() < b.symbol(); }));
        const QString symbol = stocks.first().symbol();
        QVERIFY(f.app->findChild<QWidget *>("mini-row-" + symbol));
        QVERIFY(f.app->findChild<QWidget *>("mini-spark-" + symbol));
        QVERIFY(f.app->findChild<QWidget *>("mini-favorites-list"));
        QCOMPARE(f.host.calls.first(), "getSession");
    }

    // A favourite changed in the main window reaches the list at once, not on the next minute.
    void aFavouriteChangedElsewhereReloadsTheList()
    {
        Fixture f;
        f.start();
        f.awaitList();
        const QString symbol = f.view()->controller().stocks().first().symbol();
        // The change goes through the sample's own API, not the panel's client, so the panel has
        // to learn of it from the message. The backend must change first, because the reload reads
        // from it.
        test::await(endpoints::setFavorite(*f.sample.api, symbol, false));
        test::await(f.host.channel.invokeMethod("favoritesChanged"));
        QTRY_COMPARE(f.view()->controller().stocks().size(), 5);
        QVERIFY(!f.app->findChild<QWidget *>("mini-row-" + symbol));
    }

    void sessionChangedStartsAFreshListAndSignOutKeepsIt()
    {
        Fixture f;
        f.start();
        f.awaitList();
        const OrvexApi *first = f.app->client();
        test::await(f.host.channel.invokeMethod("sessionChanged"));
        QTRY_COMPARE(f.app->generation(), 2);
        QVERIFY(f.app->client() != first);
        // The generation rises before the new list has arrived, so the fresh controller must still
        // be loading at this point.
        QVERIFY(f.view()->controller().loading());
        f.awaitList();

        // Signed out in the main window: the message waits behind the list on screen.
        f.host.session.clear();
        test::await(f.host.channel.invokeMethod("sessionChanged"));
        QTRY_COMPARE(f.app->message(), std::optional<QString>(MiniFavoritesApp::kSignIn));
        // An unchanged generation shows that the null session started no new list; the client and
        // view from the second one remain.
        QCOMPARE(f.app->generation(), 2);
        QVERIFY(f.app->client());
        QVERIFY(f.view());
    }

    void onlyAWideViewShowsSparklines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sparklines");
        QTest::newRow("narrow") << 299 << false;
        QTest::newRow("exactly wide") << 300 << true;
    }

    void onlyAWideViewShowsSparklines()
    {
        QFETCH(int, width);
        QFETCH(bool, sparklines);
        Fixture f;
        f.start();
        f.awaitList();
        f.app->resize(width, 460);
        const QString symbol = f.view()->controller().stocks().first().symbol();
        // Waits for the resize to reach the view, since the sparklines depend on its width.
        QTRY_COMPARE(f.view()->width(), width);
        // The panel opens at 330, so the 299 row checks that existing sparklines go away and the
        // 300 row that they stay.
        QTRY_COMPARE(f.app->findChild<QWidget *>("mini-spark-" + symbol) != nullptr, sparklines);
        QVERIFY(f.app->findChild<QWidget *>("mini-price-" + symbol));
    }

    void noSessionAsksToSignIn()
    {
        Fixture f;
        // Cleared before start(), so the very first getSession is answered with null and no client
        // is ever made.
        f.host.session.clear();
        f.start();
        QTRY_COMPARE(f.app->message(), std::optional<QString>(MiniFavoritesApp::kSignIn));
        QVERIFY(!f.app->client());
        auto *text = f.app->findChild<StyledText *>("mini-app-message");
        QVERIFY(text);
        QCOMPARE(text->text(), MiniFavoritesApp::kSignIn);
    }

    void aRowClickOpensTheStockInTheMainWindow()
    {
        Fixture f;
        f.start();
        f.awaitList();
        const Stock stock = f.view()->controller().orderedStocks().first();
        auto *tap = f.app->findChild<QWidget *>("mini-tap-" + stock.symbol());
        QVERIFY(tap);
        QTest::mouseClick(tap, Qt::LeftButton);
        // The click travels to the host over the channel, so its arrival is polled for.
        QTRY_COMPARE(f.host.opened.size(), 1);
        const QVariantMap payload = f.host.opened.first();
        QCOMPARE(payload.value("symbol").toString(), stock.symbol());
        QCOMPARE(payload.value("name").toString(), stock.name());
        QCOMPARE(payload.value("price").toDouble(), *stock.price());
        QVERIFY(!payload.contains("type"));
    }

    void sortSwitchPersistsTheOrder()
    {
        Fixture f;
        f.start();
        f.awaitList();
        MiniFavoritesController &controller = f.view()->controller();
        QVERIFY(!controller.sortByChange());
        controller.toggleSort();
        // Checked without polling: toggleSort() has to store the new order before it returns.
        QVERIFY(f.preferences.getMiniFavoritesSortByChange());
        controller.toggleSort();
        QVERIFY(!f.preferences.getMiniFavoritesSortByChange());
        controller.toggleSort();
        QVERIFY(f.preferences.getMiniFavoritesSortByChange());
        // The tooltip names the order a click would switch to, not the current one, which is by
        // change here.
        QCOMPARE(f.app->findChild<QWidget *>("mini-sort")->toolTip(), "Sort by symbol");

        // The next list starts in the stored order.
        test::await(f.host.channel.invokeMethod("sessionChanged"));
        QTRY_COMPARE(f.app->generation(), 2);
        // Looks the view up again, because `controller` was taken from the list before the session
        // change.
        QVERIFY(f.view()->controller().sortByChange());
    }

    void aMissingHostSideAnswersFalse()
    {
        engine::Engine engine;
        engine::MethodChannel channel(
            engine.messenger(), engine::BinaryMessenger::Side::App, MiniFavoritesHost::kChannel);
        // No handler is registered on the host side, so both calls must come back false, and
        // close() only has to finish.
        QVERIFY(!test::await(MiniFavoritesHost::openStock(channel, stockOf("AAPL", 1))));
        QVERIFY(!test::await(MiniFavoritesHost::open(channel, QVariantMap {})));
        test::await(MiniFavoritesHost::close(channel));
    }

    void payloadOfACommodityNamesItsType()
    {
        const Stock gold(Stock::Fields {
            .symbol = "GCUSD", .name = "Gold", .price = 2300.5, .kind = StockKind::commodity});
        const QVariantMap payload = miniStockPayload(gold);
        QCOMPARE(payload.value("type").toString(), "commodity");
        // An unset change is sent as a key with a null value, whereas the type of an ordinary
        // stock is left out altogether.
        QVERIFY(payload.contains("change") && payload.value("change").isNull());
        QVERIFY(!miniStockPayload(stockOf("AAPL", 1)).contains("type"));
    }

    void volume_data()
    {
        QTest::addColumn<std::optional<double>>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("units") << std::optional<double>(999) << "999";
        QTest::newRow("thousand") << std::optional<double>(1000) << "1.0K";
        QTest::newRow("millions") << std::optional<double>(1240000) << "1.2M";
        QTest::newRow("billions") << std::optional<double>(2.5e9) << "2.5B";
        QTest::newRow("trillions") << std::optional<double>(3e12) << "3.0T";
        // The size without its sign picks the unit: -1500 is divided by 1000 and gives -1.5K.
        QTest::newRow("negative") << std::optional<double>(-1500) << "-1.5K";
        QTest::newRow("none") << std::optional<double>() << "—";
        QTest::newRow("not a number") << std::optional<double>(qQNaN()) << "—";
    }

    void volume()
    {
        QFETCH(std::optional<double>, volume);
        QTEST(miniVolume(volume), "text");
    }

    void orderByChange()
    {
        // A and D tie at 2.1 and keep their input order. C has no change and goes last, even after
        // the negative B.
        const QList<Stock> stocks {
            stockOf("A", 2.1), stockOf("B", -0.5), stockOf("C", std::nullopt), stockOf("D", 2.1)};
        QStringList order;
        for (const Stock &stock : orderedMiniStocks(stocks, true))
            order << stock.symbol();
        QCOMPARE(order, (QStringList {"A", "D", "B", "C"}));
        QCOMPARE(orderedMiniStocks(stocks, false).first().symbol(), "A");
    }

    void footerStatus()
    {
        QCOMPARE(
            miniFooterStatus(QuoteFeedState::live, std::nullopt, {}), "Checking market hours…");
        // The reconnecting notice is put in front of the market text, while the live state above
        // adds nothing.
        QCOMPARE(miniFooterStatus(QuoteFeedState::reconnecting, std::nullopt, {}),
            "Reconnecting… · Checking market hours…");
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file, not
// in a header.
ORVEX_TEST_MAIN(MiniFavoritesAppTest)
#include "tst_mini_favorites_app.moc"
