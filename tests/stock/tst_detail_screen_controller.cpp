/*
 * Tests the detail page's controller without widgets, against a sample backend that can answer,
 * delay or fail. After `start()` the overview and the quote arrive as separate answers;
 * `loading()` covers the first, so tests poll for the second. The cases cover how the two merge
 * into one `Stock`, what happens to answers that come after a change of symbol or a reload, and
 * what a change of client rebuilds. Two tests script exact bodies, so that the origin of a shown
 * number can be told from its value.
 */
#include "app/core/quote_feed.h"
#include "app/stock/page/detail_screen_controller.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

// The name is just the symbol, so a company name seen later can only have come from an answer.
DetailScreenInputs inputsFor(
    const QString &symbol, std::optional<StockKind> kind = StockKind::stock)
{
    return {Stock(Stock::Fields {.symbol = symbol, .name = symbol, .kind = kind})};
}

// Every name the page showed, in order, including while loading.
struct ShownNames {
    // Records on `changed` and so catches names that are replaced before a test looks. The
    // connection holds this object's address, so it must not be moved while the controller can
    // still signal.
    explicit ShownNames(DetailScreenController &controller)
    {
        QObject::connect(&controller, &DetailScreenController::changed, &controller,
            [&] { names.append(controller.stock().name()); });
    }
    QStringList names;
};

// Waits for the page load only. The quote may still be on its way, so a test that needs it has to
// wait for it as well.
void waitLoaded(DetailScreenController &controller)
{
    QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), 10000);
}

// Price, change, percent and volume as the header reads them, "-" for an absent one.
QString shownQuote(const Stock &stock)
{
    // Joined into one string so that a single comparison covers four values: the row below, which
    // has no volume, reads "50 0.5 -3.23 -".
    QStringList values;
    for (const std::optional<double> value :
        {stock.price(), stock.change(), stock.changePercent(), stock.volume()})
        values.append(value ? shortestNumber(*value) : QStringLiteral("-"));
    return values.join(' ');
}

// A page opened from a row that knew a quote of its own.
DetailScreenInputs inputsFromRow(const QString &symbol)
{
    // The percent does not follow from the other two: a change of 0.5 up to 50 is about 1.01. If
    // -3.23 shows beside a new price, it was left over from the row.
    return {Stock(Stock::Fields {.symbol = symbol,
        .name = symbol,
        .price = 50,
        .change = 0.5,
        .changePercent = -3.23,
        .kind = StockKind::stock})};
}

// The templates match a request for whichever symbol; a test that must single out one symbol
// writes its path in full.
constexpr char kOverviewPath[] = "/api/v1/stock/{symbol}/sections/overview";
constexpr char kQuotePath[] = "/api/v1/stocks/{symbol}/quote";
// These read as "100 1 1 10", which differs from the row's quote and from the scripted quotes.
constexpr char kOverview[] = R"({"status":"available","data":{"company_name":"Bluefin",
    "price":100,"change":1,"change_percentage":1,"volume":10}})";

} // namespace

class DetailScreenControllerTest : public QObject {
    Q_OBJECT
private slots:
    void loadsTheOverviewAndKeepsTheKind()
    {
        EndpointFixture fixture;
        DetailScreenController controller(*fixture.api, inputsFor("ALPN"));
        controller.start();
        waitLoaded(controller);
        QCOMPARE(controller.error(), std::nullopt);
        QCOMPARE(controller.stock().name(), QStringLiteral("Alpine Robotics Inc."));
        QCOMPARE(controller.stock().kind(), StockKind::stock);
        QCOMPARE(controller.overviewStatus(), QStringLiteral("available"));
        QVERIFY(controller.asOf().has_value());
        // Polled separately, as the price may come with the quote after the overview has ended the
        // load.
        QTRY_VERIFY(controller.stock().price().has_value());
        QCOMPARE(controller.quoteWarning(), std::nullopt);
    }

    void unknownSymbolShowsTheFailure()
    {
        EndpointFixture fixture;
        DetailScreenController controller(*fixture.api, inputsFor("ZZZQ"));
        controller.start();
        waitLoaded(controller);
        // The load must end with an error and not hang, and the quote reports its own failure
        // through a separate warning.
        QVERIFY(controller.error().has_value());
        QVERIFY(!controller.error()->isEmpty());
        QTRY_VERIFY(controller.quoteWarning().has_value());
    }

    void quoteFailureLeavesTheRestLoading()
    {
        EndpointFixture fixture;
        // Only the quote fails here, with a message that must reach the warning while `error()`
        // stays empty.
        fixture.backend.injectFault("/api/v1/stocks/{symbol}/quote",
            Fault {Fault::Kind::Fail, 0, 503, "quote_down", "Quotes are resting."});
        DetailScreenController controller(*fixture.api, inputsFor("BLUF"));
        controller.start();
        waitLoaded(controller);
        QTRY_VERIFY(controller.quoteWarning().has_value());
        QVERIFY(controller.quoteWarning()->contains("Quotes are resting."));
        QCOMPARE(controller.error(), std::nullopt);
        QCOMPARE(controller.stock().name(), QStringLiteral("Bluefin Semiconductor Corp."));
        // The overview's own price fills in while the quote is missing.
        QVERIFY(controller.stock().price().has_value());
    }

    void aSymbolChangeMidLoadNeverShowsTheOldCompany()
    {
        EndpointFixture fixture;
        // Both answers for the first symbol are held back 400 ms and the second symbol's are not,
        // so the old ones arrive last, when they could overwrite the new company.
        fixture.backend.injectFault(
            "/api/v1/stock/ALPN/sections/overview", Fault {Fault::Kind::Delay, 400});
        fixture.backend.injectFault("/api/v1/stocks/ALPN/quote", Fault {Fault::Kind::Delay, 400});
        DetailScreenController controller(*fixture.api, inputsFor("ALPN"));
        ShownNames shown(controller);
        controller.start();
        // Called right after `start()`, while the first symbol's requests are still open.
        controller.update(*fixture.api, inputsFor("CDRW"));
        waitLoaded(controller);
        QCOMPARE(controller.stock().name(), QStringLiteral("Cedarwood Health Group"));
        // Let the slow answers for the old symbol arrive; they change nothing.
        QTest::qWait(600);
        QCOMPARE(controller.stock().symbol(), QStringLiteral("CDRW"));
        // The final state could look right after a brief wrong one, so the whole history of names
        // is searched.
        QVERIFY(!shown.names.contains("Alpine Robotics Inc."));
    }

    void aReloadDropsTheOlderAnswer()
    {
        EndpointFixture fixture;
        DetailScreenController controller(*fixture.api, inputsFor("DLTA"));
        controller.start();
        // `start()` made the first load and this makes the second while that one is open, hence a
        // token of 2. The controller must still finish loading without an error.
        controller.load();
        QCOMPARE(controller.loadToken(), 2);
        waitLoaded(controller);
        QCOMPARE(controller.error(), std::nullopt);
    }

    void favoriteFlipsAfterTheServerAnswers()
    {
        EndpointFixture fixture;
        DetailScreenController controller(*fixture.api, inputsFor("EMBR"));
        QSignalSpy messages(&controller, &DetailScreenController::message);
        controller.start();
        waitLoaded(controller);
        const bool before = controller.favorite();
        controller.toggleFavorite();
        // The flag rises at once but the favourite keeps its old value until the answer comes, so
        // a failed save would have nothing to undo on screen.
        QVERIFY(controller.favoriteSaving());
        QCOMPARE(controller.favorite(), before);
        QTRY_VERIFY(!controller.favoriteSaving());
        QCOMPARE(controller.favorite(), !before);
        // One message per toggle, worded by the state before it: a symbol that was a favourite
        // reads as removed.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(),
            QStringLiteral("EMBR") + (before ? " removed from Favorites" : " added to Favorites"));
        QCOMPARE(messages[0][1].toInt(), 2000);
    }

    void aChangeOfClientReloadsPanelsAndFeed()
    {
        EndpointFixture fixture;
        DetailScreenInputs inputs = inputsFor("FRNK");
        // The same inputs go to the constructor and to `update()`, so the client is the only thing
        // that differs between them.
        inputs.onAddSectionToPanel = [](const QString &) {};
        DetailScreenController controller(*fixture.api, inputs);
        controller.start();
        waitLoaded(controller);
        QTRY_COMPARE(fixture.backend.requestsTo("/api/v1/panels/capabilities").size(), size_t(1));
        // A freed feed's address can come back for the new one: watch the old one go instead.
        bool oldFeedGone = false;
        QObject::connect(&controller.feed(), &QObject::destroyed, [&] { oldFeedGone = true; });
        // The second client shares the backend and the clock, so its requests land in the same log
        // and the count goes from 1 to 2.
        auto other = signedInApi(fixture.backend, fixture.clock);
        controller.update(*other, inputs);
        // Checked without waiting: the old feed must be destroyed inside `update()`, not later
        // from the event loop.
        QVERIFY(oldFeedGone);
        QTRY_COMPARE(fixture.backend.requestsTo("/api/v1/panels/capabilities").size(), size_t(2));
        waitLoaded(controller);
        QCOMPARE(&controller.api(), other.get());
    }

    // The shown price, change, percent and volume always come from one answer: a percent the
    // quote lacks is worked out from its own change and previous close, never kept from the row.
    void aQuoteReplacesTheWholeQuoteOfTheRow_data()
    {
        QTest::addColumn<QByteArray>("quote");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all four") << QByteArray(
            R"({"price":101,"change":0.52,"changePercent":0.52,"volume":7})")
                                  << "101 0.52 0.52 7";
        // The percent is also read under this second spelling, and 0.5 is kept as sent although
        // the change beside it is 0.52.
        QTest::newRow("snake-case percent")
            << QByteArray(R"({"price":101,"change":0.52,"change_percentage":0.5,"volume":7})")
            << "101 0.52 0.5 7";
        // Worked out as 2.5 / 125 × 100 = 2.
        QTest::newRow("percent from the previous close")
            << QByteArray(R"({"price":127.5,"change":2.5,"previous_close":125,"volume":7})")
            << "127.5 2.5 2 7";
        QTest::newRow("no percent, no previous close")
            << QByteArray(R"({"price":101,"change":0.52,"volume":7})") << "101 0.52 - 7";
        // A zero close cannot be divided by, so the percent stays absent. The volume is absent
        // too, and the overview's 10 must not fill the gap.
        QTest::newRow("previous close of zero")
            << QByteArray(R"({"price":101,"change":0.52,"previous_close":0})") << "101 0.52 - -";
        // Text that is not a number counts as a missing percent and does not spoil the rest of the
        // quote.
        QTest::newRow("unreadable percent")
            << QByteArray(R"({"price":50,"change":0.5,"changePercent":"n/a","volume":7})")
            << "50 0.5 - 7";
    }

    void aQuoteReplacesTheWholeQuoteOfTheRow()
    {
        QFETCH(QByteArray, quote);
        QFETCH(QString, shown);
        EndpointFixture fixture(false);
        fixture.script(sample::SampleBackend::Method::Get, kOverviewPath, {kOverview});
        fixture.script(sample::SampleBackend::Method::Get, kQuotePath, {quote});
        DetailScreenController controller(*fixture.api, inputsFromRow("BLUF"));
        controller.start();
        waitLoaded(controller);
        // Whichever answer lands first, the quote's values must be the ones left standing, so this
        // polls until they show.
        QTRY_COMPARE(shownQuote(controller.stock()), shown);
        QCOMPARE(controller.quoteWarning(), std::nullopt);
    }

    // Without a quote the overview's four values go in together, or the row's stay together.
    void theOverviewNeverMixesWithTheRowsQuote()
    {
        // With a quote from the row, its missing volume stays "-" although the overview has 10.
        // Without one, the overview's four values are taken together. The name comes from the
        // overview in both cases.
        for (const bool fromRow : {true, false}) {
            EndpointFixture fixture(false);
            fixture.script(sample::SampleBackend::Method::Get, kOverviewPath, {kOverview});
            fixture.script(sample::SampleBackend::Method::Get, kQuotePath, {"503"});
            DetailScreenController controller(
                *fixture.api, fromRow ? inputsFromRow("BLUF") : inputsFor("BLUF"));
            controller.start();
            waitLoaded(controller);
            QTRY_VERIFY(controller.quoteWarning().has_value());
            QCOMPARE(controller.stock().name(), QStringLiteral("Bluefin"));
            QCOMPARE(shownQuote(controller.stock()), fromRow ? "50 0.5 -3.23 -" : "100 1 1 10");
        }
    }

    void commoditySymbolsHandOver()
    {
        QVERIFY(looksLikeCommoditySymbol("GCUSD"));
        QVERIFY(looksLikeCommoditySymbol("BZUSX"));
        QVERIFY(!looksLikeCommoditySymbol("ALPN"));
        // Surrounding spaces and lower case make no difference to the check.
        QVERIFY(looksLikeCommoditySymbol(" gcusd "));
    }

    void destroyedMidLoadChangesNothing()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(
            "/api/v1/stock/GLDN/sections/overview", Fault {Fault::Kind::Delay, 200});
        // Declared outside the block because the callback refers to it and it is read after the
        // controller is gone.
        bool called = false;
        {
            DetailScreenInputs inputs = inputsFor("GLDN");
            inputs.onKindResolved = [&](StockKind) { called = true; };
            DetailScreenController controller(*fixture.api, inputs);
            controller.start();
        }
        // Twice the delay, so the answer has had time to arrive with no controller left to receive
        // it.
        QTest::qWait(400);
        QVERIFY(!called);
    }
};

ORVEX_TEST_MAIN(DetailScreenControllerTest)
#include "tst_detail_screen_controller.moc"
