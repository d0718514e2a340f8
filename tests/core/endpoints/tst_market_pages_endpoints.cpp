/*
 * Runs the market page wrappers against the sample backend and checks both directions: the request
 * that went out and the answer that came back. Each call is a coroutine driven to its end by
 * await; the readBack helpers turn typed results into JSON, so that one table can address any
 * answer with a pointer. Further tests count requests to tell cached answers from fetched ones,
 * and script raw answers to pin down how malformed data is read. Every test builds its own
 * fixture, so request counts start afresh.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/models/commodities.h"
#include "app/models/market_indices.h"
#include "app/models/market_movers.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using Object = boost::json::object;
using Call = test::EndpointCall;
using Fixture = test::EndpointFixture;
using test::readBack;
using test::shown;
using test::shownAt;

namespace {

// The route template, with its placeholder, is the key for scripting and counting requests. The
// wrapper table instead looks requests up by the concrete path, with the symbol filled in and
// encoded.
const QString historyPath = QStringLiteral("/api/v1/market/index/{symbol}/history");

// What a wrapper handed back, as JSON the table can point into.
QCoro::Task<boost::json::value> readBackHistory(QCoro::Task<QList<PricePoint>> task)
{
    // A QCoro task can be moved but not copied, and the parameter is held in this coroutine's
    // frame, so the move keeps it alive across the suspension.
    const QList<PricePoint> points = co_await std::move(task);
    QStringList seen;
    // Each point becomes "date price volume", with a dash when there is no volume, so a close of 1
    // without volume reads "2024-01-02 1 -". The text shows the order of the points as well as
    // their values.
    for (const PricePoint &point : points)
        seen.append(QStringLiteral("%1 %2 %3")
                        .arg(point.date(), shortestNumber(point.price()),
                            point.volume() ? shortestNumber(*point.volume()) : "-"));
    co_return Object {{"points", seen.join(u',').toStdString()}};
}

// This and the two overloads below stand beside test::readBack, so the table rows use one name and
// the result type of the task picks the reader.
QCoro::Task<boost::json::value> readBack(QCoro::Task<QList<Guru>> task)
{
    const QList<Guru> gurus = co_await std::move(task);
    QStringList slugs;
    for (const Guru &guru : gurus)
        slugs.append(guru.slug());
    co_return Object {{"slugs", slugs.join(u',').toStdString()}};
}

QCoro::Task<boost::json::value> readBack(QCoro::Task<Guru> task)
{
    const Guru guru = co_await std::move(task);
    // Only the sizes of the two lists go into the JSON; a row can check how many holdings or
    // trades arrived, not what they contain.
    co_return Object {{"name", guru.displayName().toStdString()},
        {"holdings", guru.holdings().size()}, {"trades", guru.trades().size()}};
}

QCoro::Task<boost::json::value> readBack(QCoro::Task<ConsensusPayload> task)
{
    const ConsensusPayload consensus = co_await std::move(task);
    // Calling first() on an empty QList is not allowed, so an empty consensus gives an empty
    // string in place of a symbol.
    co_return Object {{"total_gurus", consensus.totalGurus()},
        {"first",
            consensus.consensusStocks().isEmpty()
                ? std::string()
                : consensus.consensusStocks().first().symbol().toStdString()}};
}

} // namespace

class MarketPagesEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void wrappersSendTheirCallAndReadTheAnswer_data()
    {
        // A row holds the call to make, the concrete path and query it must send, a JSON pointer
        // into the answer, and the text expected there. The calls are stored as functions taking
        // the api, because each row's fixture does not exist until the test body runs.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        using namespace endpoints;

        QTest::newRow("movers") << Call([](OrvexApi &api) { return readBack(movers(api)); })
                                << "/api/v1/movers" << QString() << "/can_persist_expanded_state"
                                << "true";
        QTest::newRow("market indices")
            << Call([](OrvexApi &api) { return readBack(marketIndices(api)); })
            << "/api/v1/market-indices" << QString() << "/categories/0/indices/0/symbol"
            << "^GSPC";
        // The caret in the symbol must arrive as %5E in the path, while the two dates travel in
        // the query as from and to.
        QTest::newRow("index history") << Call([](OrvexApi &api) {
            return readBackHistory(marketIndexHistory(api, "^OX500", "2024-01-02", "2024-01-05"));
        }) << "/api/v1/market/index/%5EOX500/history"
                                       << "from=2024-01-02&to=2024-01-05"
                                       << "/points" <<
            [] {
                // The expected points come from the same sample universe that the backend belongs
                // to, formatted exactly as readBackHistory does. The two must stay in step: a
                // change to the separator, the number format or the field order in one breaks the
                // comparison unless the other follows.
                QStringList points;
                for (const DailyBar &bar : SampleUniverse::instance().dailyBars(
                         "^OX500", QDate(2024, 1, 2), QDate(2024, 1, 5)))
                    points.append(QStringLiteral("%1 %2 %3")
                                      .arg(bar.date.toString(Qt::ISODate),
                                          shortestNumber(bar.close), shortestNumber(bar.volume)));
                return points.join(u',');
            }();
        QTest::newRow("commodities")
            << Call([](OrvexApi &api) { return readBack(commodities(api)); })
            << "/api/v1/commodities" << QString() << "/categories/0/commodities/0/unit"
            << "USD/bbl";
        // The include=series query is sent only for this form, and the pointer goes to benchmarks,
        // a key that the plain form does not have.
        QTest::newRow("commodities with series") << Call([](OrvexApi &api) {
            return readBack(commodities(api, {.includeSeries = true}));
        }) << "/api/v1/commodities"
                                                 << "include=series"
                                                 << "/benchmarks/0/symbol"
                                                 << "BZUSD";
        QTest::newRow("commodity detail")
            << Call([](OrvexApi &api) { return readBack(commodityDetail(api, "GCUSD")); })
            << "/api/v1/commodities/GCUSD" << QString() << "/name"
            << "Gold";
        // The pointer counts from 0 and the month field from 1, so entry 11 must be month 12. This
        // also shows that the list reaches a full year.
        QTest::newRow("seasonality")
            << Call([](OrvexApi &api) { return readBack(commoditySeasonality(api, "CLUSD")); })
            << "/api/v1/commodities/CLUSD/seasonality" << QString() << "/months/11/month"
            << "12";
        QTest::newRow("positioning")
            << Call([](OrvexApi &api) { return readBack(commodityCot(api, "NGUSD")); })
            << "/api/v1/commodities/NGUSD/cot" << QString() << "/symbol"
            << "NGUSD";
        QTest::newRow("fund") << Call(
            [](OrvexApi &api) { return readBack(fundOverview(api, "OTMF")); })
                              << "/api/v1/fund/OTMF" << QString() << "/company/name"
                              << "Orvex Total Market Fund";
        QTest::newRow("fund holdings page")
            << Call([](OrvexApi &api) { return readBack(fundHoldings(api, "OTMF", 10)); })
            << "/api/v1/fund/OTMF/holdings"
            << "offset=10&limit=10"
            << "/holdings/0/asset"
            << "LMNR";
        // The slugs are joined in the order received, so a reordered list fails as surely as a
        // missing entry. There are twelve of them, the same number the consensus row expects as
        // total_gurus.
        QTest::newRow("gurus") << Call([](OrvexApi &api) { return readBack(gurus(api)); })
                               << "/api/v1/gurus" << QString() << "/slugs"
                               << "harlan-voss,selma-arkwright,renn-halvorsen,odile-marchetti,"
                                  "bram-okonkwo,tessaly-park,ivo-lindgren,maren-coldwater,"
                                  "anselm-reyes,juno-whitcombe,caspar-ndiaye,freya-albescu";
        QTest::newRow("guru page")
            << Call([](OrvexApi &api) { return readBack(guruDetail(api, "renn-halvorsen")); })
            << "/api/v1/gurus/renn-halvorsen/page" << QString() << "/name"
            << "Renn & Halvorsen Asset Management";
        QTest::newRow("guru consensus")
            << Call([](OrvexApi &api) { return readBack(guruConsensus(api)); })
            << "/api/v1/gurus/consensus" << QString() << "/total_gurus"
            << "12";
    }
    void wrappersSendTheirCallAndReadTheAnswer()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        Fixture f;
        // The call must finish before the request log is read, since the path and query are known
        // only once the request has been sent.
        const boost::json::value answer = test::await(call(*f.api));
        const auto sent = f.backend.requestsTo(path);
        // Comes before the uses of front(), which needs a non-empty list. QCOMPARE leaves the
        // function on a mismatch, so a call that sent nothing stops here.
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().method, QStringLiteral("GET"));
        QCOMPARE(sent.front().query, query);
        QCOMPARE(shownAt(answer, pointer), expected);
    }

    void commoditiesFormsAreSeparateCacheEntries()
    {
        Fixture f;
        // The first two calls differ only in includeSeries, yet both reach the server. Had they
        // shared a cache entry, the second would have returned the board without benchmarks.
        const Object board = test::await(endpoints::commodities(*f.api));
        const Object withSeries
            = test::await(endpoints::commodities(*f.api, {.includeSeries = true}));
        QVERIFY(!board.contains("benchmarks"));
        QVERIFY(withSeries.contains("benchmarks"));
        // Asking again for either form gives the same object and leaves the count at 2, so both
        // repeats came from the cache.
        QCOMPARE(test::await(endpoints::commodities(*f.api)), board);
        QCOMPARE(test::await(endpoints::commodities(*f.api, {.includeSeries = true})), withSeries);
        QCOMPARE(f.backend.requestCount("/api/v1/commodities"), 2);
        // A background call goes to the server although the plain form is already cached, which
        // takes the count from 2 to 3.
        test::await(endpoints::commodities(*f.api, {.background = true}));
        QCOMPARE(f.backend.requestCount("/api/v1/commodities"), 3);
    }

    void sampleAnswersReadAsRecords()
    {
        Fixture f;
        // The movers, indices and commodities wrappers return JSON, which the model's fromJson
        // turns into a record here. The guru wrappers used further down return finished records.
        const MoversData movers = MoversData::fromJson(test::await(endpoints::movers(*f.api)));
        QVERIFY(!movers.mostActive.isEmpty());
        const Object board = test::await(endpoints::marketIndices(*f.api));
        const MarketIndexCategory us
            = MarketIndexCategory::fromJson(board.at("categories").at(0).as_object());
        QCOMPARE(us.name, QStringLiteral("U.S. Equity"));
        // The emptiness check on the list must come first, because first() on an empty list is not
        // allowed; the && stops before reaching it.
        QVERIFY(!us.indices.isEmpty() && !us.indices.first().sparkline1y.isEmpty());
        const CommoditiesSnapshot commodities = CommoditiesSnapshot::fromJson(
            test::await(endpoints::commodities(*f.api, {.includeSeries = true})));
        QCOMPARE(commodities.categories.size(), 4);
        QVERIFY(
            !commodities.benchmarks.isEmpty() && !commodities.benchmarks.first().series.isEmpty());
        QCOMPARE(
            CommodityQuote::fromJson(test::await(endpoints::commodityDetail(*f.api, "CLUSD"))).unit,
            std::optional<QString>("USD/bbl"));
        const Guru guru = test::await(endpoints::guruDetail(*f.api, "harlan-voss"));
        // The guru page carries the complete list of holdings, so the stated total and the list
        // length must agree.
        QCOMPARE(guru.holdingsTotal(), guru.holdings().size());
        QVERIFY(guru.portfolioSummary() && !guru.asOfQuarter().isEmpty());
        const ConsensusPayload consensus = test::await(endpoints::guruConsensus(*f.api));
        QVERIFY(!consensus.consensusStocks().isEmpty());
        // A stock counts as consensus only when at least two gurus hold it, and this looks at the
        // leading entry.
        QVERIFY(consensus.consensusStocks().first().guruCount() >= 2);
        QVERIFY(consensus.consensusStocks().size() > 30);
        // The list entries are checked through their stated total, which must lie between 25 and
        // 120 inclusive. The slug is printed on failure to show which entry was out of range.
        for (const Guru &listed : test::await(endpoints::gurus(*f.api)))
            QVERIFY2(listed.holdingsTotal() >= 25 && listed.holdingsTotal() <= 120,
                qPrintable(listed.slug()));
    }

    void routesNeedASession()
    {
        Fixture f;
        // The fixture starts with a session, so it has to be dropped before the call. The count of
        // 1 below shows that the request still reached the backend and that SessionExpired follows
        // from its refusal, not from a check made before sending.
        f.api->clearSession();
        QVERIFY_THROWS_EXCEPTION(SessionExpired, test::await(endpoints::movers(*f.api)));
        QCOMPARE(f.backend.requestCount("/api/v1/movers"), 1);
    }

    void backgroundMoversAskTheServer()
    {
        Fixture f;
        test::await(endpoints::movers(*f.api));
        // The repeat is answered from the cache, so the count stays at 1; passing true afterwards
        // forces a second request.
        test::await(endpoints::movers(*f.api));
        QCOMPARE(f.backend.requestCount("/api/v1/movers"), 1);
        test::await(endpoints::movers(*f.api, true));
        QCOMPARE(f.backend.requestCount("/api/v1/movers"), 2);
    }

    void indexHistoryReading_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("points");
        // The answer lists the newest day first and the result must run from oldest to newest.
        // Numbers given as strings are accepted too: "2.5" as a close and "30" as a volume. A
        // missing volume does not drop the point.
        QTest::newRow("sorted by date")
            << QByteArray(R"({"data": [{"date": "2024-01-04", "close": 3, "volume": "30"},
                   {"date": "2024-01-03", "close": "2.5"}, {"date": "2024-01-02", "close": 1}]})")
            << "2024-01-02 1 -,2024-01-03 2.5 -,2024-01-04 3 30";
        // Four of the five entries fall away: one has no close, one has no date, one is not an
        // object, and one has a close that is no number. Only the entry of 4 January is left.
        QTest::newRow("points without date or close skipped")
            << QByteArray(R"({"data": [{"date": "2024-01-02"}, {"close": 4}, 5,
                   {"date": "2024-01-03", "close": "n/a"}, {"date": "2024-01-04", "close": 4}]})")
            << "2024-01-04 4 -";
        // A date of the wrong type is treated differently from a missing one. The entry without a
        // close would merely be skipped, but the number 20240104 as a date discards the whole
        // series, including the valid point of 2 January.
        QTest::newRow("a numeric date empties the series")
            << QByteArray(R"({"data": [{"date": "2024-01-02", "close": 1},
                   {"date": "2024-01-03"}, {"date": 20240104, "close": 3}]})")
            << "";
        // An object where the list should be gives an empty series without an exception. The guru
        // list below is stricter about the same mistake.
        QTest::newRow("data not a list") << QByteArray(R"({"data": {"date": "2024-01-02"}})") << "";
        QTest::newRow("data missing") << QByteArray(R"({"symbol": "^OX500"})") << "";
    }
    void indexHistoryReading()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, points);
        Fixture f(false);
        // The answer must be in place before the call is made. It is registered under the route
        // template, and the call for ^OX500 is matched to it.
        f.script(SampleBackend::Method::Get, historyPath, {answer});
        const boost::json::value history = test::await(readBackHistory(
            endpoints::marketIndexHistory(*f.api, "^OX500", "2024-01-01", "2024-01-31")));
        QCOMPARE(shownAt(history, "/points"), points);
    }

    void indexHistoryOfAFailureIsEmpty()
    {
        Fixture f;
        // The table above reads GCUSD as a commodity. Asked for as an index it gives an empty list
        // rather than an exception, so a caller cannot tell a failure from a period without data.
        // The count of 1 shows that the request was really sent.
        QVERIFY(
            test::await(endpoints::marketIndexHistory(*f.api, "GCUSD", "2024-01-02", "2024-01-05"))
                .isEmpty());
        QCOMPARE(f.backend.requestCount(historyPath), 1);
    }

    void gurusReading_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("slugs");
        // The slugs are deliberately out of alphabetical order: b before a must survive, as the
        // wrapper does not sort.
        QTest::newRow("server order")
            << QByteArray(R"({"data": [{"slug": "b", "name": "B"}, {"slug": "a", "name": "A"}]})")
            << "b,a";
        QTest::newRow("data missing") << QByteArray("{}") << "";
        // One entry of the wrong type fails the whole list, whereas the index history skips such
        // an entry. The <fails> text is a marker set by the test body, not something the wrapper
        // returns.
        QTest::newRow("an entry not an object")
            << QByteArray(R"({"data": [{"slug": "a", "name": "A"}, 3]})") << "<fails>";
        QTest::newRow("data not a list") << QByteArray(R"({"data": {"slug": "a"}})") << "<fails>";
    }
    void gurusReading()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, slugs);
        Fixture f(false);
        // A list answer reaches the client as {"data": list}; this route answers the object.
        f.script(SampleBackend::Method::Get, "/api/v1/gurus", {answer});
        QString seen;
        // Only a JSON type error is turned into the marker. Any other exception escapes the
        // handler, so a network or session failure cannot pass for the expected one.
        try {
            seen = shownAt(test::await(readBack(endpoints::gurus(*f.api))), "/slugs");
        } catch (const json::JsonTypeError &) {
            seen = QStringLiteral("<fails>");
        }
        QCOMPARE(seen, slugs);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
ORVEX_TEST_MAIN(MarketPagesEndpointsTest)
#include "tst_market_pages_endpoints.moc"
