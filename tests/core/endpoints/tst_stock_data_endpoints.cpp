/*
 * Runs the stock data wrappers against a sample backend and checks both sides of a call: the
 * request that was recorded and the answer handed back. A table of calls reduces typed results to
 * JSON through readBack, so that one test body can compare them by JSON pointer. Other tests
 * script the backend's answers or inject faults to pin the reading rules, the fallback records and
 * the errors that are passed on. Each test run builds its own fixture, so request counts start
 * from zero.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/models/analyst_consensus.h"
#include "app/models/dividend.h"
#include "app/models/financial_ratios.h"
#include "app/models/key_executives.h"
#include "app/models/key_financials.h"
#include "app/models/quality.h"
#include "app/models/stock.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_fundamentals.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;
using Object = boost::json::object;
using Call = test::EndpointCall;
using Fixture = test::EndpointFixture;
using test::readBack;
using test::shown;
using test::shownAt;

namespace {

const QString stockRoot = QStringLiteral("/api/v1/stock/{symbol}");
// Kept as a route template: the dividends tests use it for scripting and counting, and the ensure
// route is this path plus "/ensure".
const QString dividendsPath = QStringLiteral("/api/v1/stock/{symbol}/sections/dividends");

// What a wrapper handed back, as JSON the table can point into.
QCoro::Task<boost::json::value> readBack(QCoro::Task<QList<PricePoint>> task)
{
    const QList<PricePoint> points = co_await std::move(task);
    Object summary {{"count", points.size()}};
    // last() needs a non-empty list. An empty series gives just {"count":0}, and a row that points
    // at last_date or last_price then has nothing to find.
    if (!points.isEmpty()) {
        summary["last_date"] = points.last().date().toStdString();
        summary["last_price"] = points.last().price();
    }
    co_return summary;
}

QCoro::Task<boost::json::value> readBack(QCoro::Task<PeerQuotes> task)
{
    const PeerQuotes quotes = co_await std::move(task);
    // The symbols are joined in the order keys() gives them, so "ALPN,BLUF,KSTL" in the peer
    // quotes row depends on that order as well as on the set.
    co_return Object {{"symbols", quotes.quotes().keys().join(u',').toStdString()}};
}

QCoro::Task<boost::json::value> readBack(QCoro::Task<TechnicalIndicatorsData> task)
{
    const TechnicalIndicatorsData data = co_await std::move(task);
    // Sizes stand in for the series. Data without indicators reads as {"sma20":0,"bollinger":0},
    // which the fallback test compares as text.
    co_return Object {{"sma20", data.sma20.size()}, {"bollinger", data.bollinger.size()}};
}

// The sample backend's latest fiscal year on its clock's fixed day.
QString lastFiscalYear()
{
    // The sample:: prefix is needed: without it the name finds this function, which takes no
    // argument. The date has to stay equal to the backend clock's day, or the fiscal year rows
    // expect the wrong year.
    return QString::number(sample::lastFiscalYear(QDate(2026, 12, 11)));
}

// Lower-cases the name and turns each space into a hyphen, so "Ann B Lee" becomes "ann-b-lee";
// other punctuation is kept. The result has to match the slugs the backend gives out, as the
// executive rows use it in a path and as an expected value.
QString slugOf(const QString &name)
{
    return name.toLower().replace(u' ', u'-');
}

} // namespace

class StockDataEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void wrappersSendTheirCallAndReadTheAnswer_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // A JSON pointer into the answer; an empty one selects the whole document, which is then
        // compared as compact text.
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");

        using namespace endpoints;
        const SampleUniverse &universe = SampleUniverse::instance();
        const QString ceoSlug = slugOf(universe.company(QStringLiteral("ORCD"))->ceo);
        // Two years before the latest, so an answer that ignored the year parameter and gave the
        // latest year would fail the row.
        const QString earlierYear = QString::number(lastFiscalYear().toInt() - 2);
        // The same first and last day as in the chart range and indicators rows: the last bar's
        // close is the price expected there, and the number of bars is the expected sma20 length.
        // Change the dates in all three places together.
        const QList<DailyBar> quarter = [&] {
            const auto bars
                = universe.dailyBars(QStringLiteral("ORCD"), QDate(2024, 1, 2), QDate(2024, 3, 28));
            return QList<DailyBar>(bars.begin(), bars.end());
        }();
        // Values are held as doubles, so the whole numbers 12 and -3 in the rows below lose their
        // integer type before the wrapper formats them.
        const auto overrides = [](QList<std::pair<QString, double>> entries) {
            OverrideValues values;
            for (const auto &[key, value] : entries)
                values.set(key, value);
            return values;
        };

        QTest::newRow("quote") << Call([](OrvexApi &api) { return readBack(quote(api, "ORCD")); })
                               << "GET"
                               << "/api/v1/stocks/ORCD/quote" << QString() << "/symbol"
                               << "ORCD";
        // The caret is encoded as %5E in the path, while the symbol in the answer comes back as
        // "^OX500".
        QTest::newRow("quote of an index")
            << Call([](OrvexApi &api) { return readBack(quote(api, "^OX500")); }) << "GET"
            << "/api/v1/stocks/%5EOX500/quote" << QString() << "/symbol"
            << "^OX500";
        // A dot is an unreserved character in a URL, so the class suffix goes into the path as it
        // is.
        QTest::newRow("overview, dot kept")
            << Call([](OrvexApi &api) { return readBack(overview(api, "JNPR.B")); }) << "GET"
            << "/api/v1/stock/JNPR.B/sections/overview" << QString() << "/data/name"
            << "Juniper Holdings Class B";
        QTest::newRow("statements")
            << Call([](OrvexApi &api) { return readBack(statements(api, "ORCD", "annual")); })
            << "GET"
            << "/api/v1/stock/ORCD/sections/statements"
            << "period=annual"
            << "/income_statements/0/fiscal_year" << lastFiscalYear();
        QTest::newRow("financials history")
            << Call([](OrvexApi &api) { return readBack(financialsHistory(api, "ORCD", "8Q")); })
            << "GET"
            << "/api/v1/stock/ORCD/sections/financials"
            << "range=8Q"
            << "/period_type"
            << "quarterly";
        // The year is captured by value because the call runs in the test body, after this
        // function and its locals are gone.
        QTest::newRow("ratios of a year") << Call([earlierYear](OrvexApi &api) {
            return readBack(getRatios(api, "ORCD", earlierYear));
        }) << "GET"
                                          << "/api/v1/stock/ORCD/ratios"
                                          << "year=" + earlierYear << "/selected_year"
                                          << earlierYear;
        // An empty year sends no query at all, not "year=", and the latest fiscal year is then
        // selected.
        QTest::newRow("ratios, latest year")
            << Call([](OrvexApi &api) { return readBack(getRatios(api, "ORCD", QString())); })
            << "GET"
            << "/api/v1/stock/ORCD/ratios" << QString() << "/selected_year" << lastFiscalYear();
        QTest::newRow("quality") << Call([](OrvexApi &api) {
            return readBack(getQuality(api, "ORCD"));
        }) << "GET"
                                 << "/api/v1/stock/ORCD/sections/quality" << QString()
                                 << "/data/company_name"
                                 << "Orchard Devices";
        // The status is read at the top level because the wrapper lifts the content of "data" and
        // adds the status to it; dividendsEnsureFlow pins the details. One GET is expected, so
        // CDRW's section is there without an ensure.
        QTest::newRow("dividends lifted")
            << Call([](OrvexApi &api) { return readBack(getDividends(api, "CDRW")); }) << "GET"
            << "/api/v1/stock/CDRW/sections/dividends" << QString() << "/status"
            << "available";
        QTest::newRow("moat lifted")
            << Call([](OrvexApi &api) { return readBack(moat(api, "ORCD")); }) << "GET"
            << "/api/v1/stock/ORCD/sections/moat" << QString() << "/can_ensure"
            << "false";
        // The expected status is the acknowledgement given to the POST, not a finished moat.
        QTest::newRow("ensure moat")
            << Call([](OrvexApi &api) { return readBack(ensureMoat(api, "ALPN")); }) << "POST"
            << "/api/v1/stock/ALPN/sections/moat/ensure" << QString() << "/status"
            << "requested";
        QTest::newRow("valuation without overrides")
            << Call([](OrvexApi &api) { return readBack(getStockValuation(api, "ORCD", {})); })
            << "GET"
            << "/api/v1/stock/ORCD/valuation" << QString() << "/status"
            << "available";
        // Whole values are sent with a decimal, 12 as "12.0", while 0.25 goes unchanged. The pairs
        // are not sorted by name: exit_multiple, set first, also comes first in the query.
        QTest::newRow("valuation overrides 12 and 0.25") << Call([overrides](OrvexApi &api) {
            return readBack(getStockValuation(
                api, "ORCD", overrides({{"exit_multiple", 12}, {"discount_rate", 0.25}})));
        }) << "GET"
                                                         << "/api/v1/stock/ORCD/valuation"
                                                         << "exit_multiple=12.0&discount_rate=0.25"
                                                         << "/applied_overrides/discount_rate"
                                                         << "0.25";
        // The request carries "-3.0", but the same number read out of the answer shows as "-3", so
        // the two expected texts differ.
        QTest::newRow("valuation override negative whole") << Call([overrides](OrvexApi &api) {
            return readBack(getStockValuation(api, "ORCD", overrides({{"revenue_growth", -3}})));
        }) << "GET"
                                                           << "/api/v1/stock/ORCD/valuation"
                                                           << "revenue_growth=-3.0"
                                                           << "/applied_overrides/revenue_growth"
                                                           << "-3";
        QTest::newRow("consensus")
            << Call([](OrvexApi &api) { return readBack(getStockConsensus(api, "ORCD")); }) << "GET"
            << "/api/v1/stock/ORCD/consensus" << QString() << "/symbol"
            << "ORCD";
        // The call gives no limit, so limit=50 is what the wrapper adds by itself.
        QTest::newRow("price-target news")
            << Call([](OrvexApi &api) { return readBack(getPriceTargetNews(api, "ORCD")); })
            << "GET"
            << "/api/v1/stock/ORCD/price-target-news"
            << "limit=50"
            << "/price_target_news/0/analyst_company"
            << "Halden Securities";
        QTest::newRow("peers") << Call([](OrvexApi &api) {
            return readBack(getPeers(api, "ORCD"));
        }) << "GET"
                               << "/api/v1/stock/ORCD/sections/peers" << QString()
                               << "/data/peers/0/symbol"
                               << "ALPN";
        QTest::newRow("peer quotes")
            << Call([](OrvexApi &api) { return readBack(getPeerQuotes(api, "ORCD")); }) << "GET"
            << "/api/v1/stock/ORCD/peers/quotes" << QString() << "/symbols"
            << "ALPN,BLUF,KSTL";
        QTest::newRow("executives")
            << Call([](OrvexApi &api) { return readBack(getExecutives(api, "ORCD")); }) << "GET"
            << "/api/v1/stock/ORCD/sections/executives" << QString() << "/data/executives/0/slug"
            << ceoSlug;
        QTest::newRow("executive bio") << Call([ceoSlug](OrvexApi &api) {
            return readBack(getExecutiveBio(api, "ORCD", ceoSlug));
        }) << "GET"
                                       << "/api/v1/stock/ORCD/executive/" + ceoSlug << QString()
                                       << "/data/title"
                                       << "Chief Executive Officer";
        // The space and the slash are encoded in the path, but the fallback record holds the slug
        // as the caller gave it. The empty pointer compares the whole record, so the order of its
        // keys counts too.
        QTest::newRow("executive bio, slug encoded, fallback")
            << Call([](OrvexApi &api) { return readBack(getExecutiveBio(api, "ORCD", "a b/c")); })
            << "GET"
            << "/api/v1/stock/ORCD/executive/a%20b%2Fc" << QString() << ""
            << R"({"symbol":"ORCD","slug":"a b/c","status":"unavailable"})";
        // The sample user is no administrator: the backend refuses the kickoff.
        QTest::newRow("executive bios kickoff")
            << Call([](OrvexApi &api) -> QCoro::Task<boost::json::value> {
                   // The refusal is turned into a value so that the common test body can compare
                   // it. A failure without a status would show as 0 and fail the row.
                   try {
                       co_return co_await kickoffExecutiveBios(api, "ORCD");
                   } catch (const ApiFailure &failure) {
                       co_return boost::json::object {{"status", failure.status().value_or(0)}};
                   }
               })
            << "POST"
            << "/api/v1/stock/ORCD/executives/kickoff" << QString() << "/status"
            << "403";
        QTest::newRow("chart range") << Call([](OrvexApi &api) {
            return readBack(chartRange(api, "ORCD", "2024-01-02", "2024-03-28"));
        }) << "GET"
                                     << "/api/v1/stocks/ORCD/chart"
                                     << "startDate=2024-01-02&endDate=2024-03-28"
                                     << "/last_price" << shortestNumber(quarter.last().close);
        // Thirty days before 2024-01-02 is 2023-12-03: 28 days from there to 31 December and 2
        // more. The end date is the client's today, so the default fixture's client clock stands
        // on 2024-01-02, apart from the day lastFiscalYear() uses.
        QTest::newRow("chart of days")
            << Call([](OrvexApi &api) { return readBack(chart(api, "ORCD", 30)); }) << "GET"
            << "/api/v1/stocks/ORCD/chart"
            << "startDate=2023-12-03&endDate=2024-01-02"
            << "/last_date"
            << "2024-01-02";
        QTest::newRow("intraday chart")
            << Call([](OrvexApi &api) { return readBack(intradayChart(api, "ORCD", "1D")); })
            << "GET"
            << "/api/v1/stocks/ORCD/chart/intraday"
            << "range=1D"
            << "/range"
            << "1D";
        // One sma20 entry is expected for each daily bar, from the first day of the range on.
        QTest::newRow("indicators") << Call([](OrvexApi &api) {
            return readBack(indicators(api, "ORCD", "2024-01-02", "2024-03-28"));
        }) << "GET"
                                    << "/api/v1/stocks/ORCD/indicators"
                                    << "startDate=2024-01-02&endDate=2024-03-28"
                                    << "/sma20" << QString::number(quarter.size());
    }
    void wrappersSendTheirCallAndReadTheAnswer()
    {
        QFETCH(Call, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        // A new fixture for each row, so the single request counted below can only come from this
        // row's call.
        Fixture f;
        const boost::json::value answer = test::await(call(*f.api));
        // Looked up by the exact encoded path, so a wrong escape shows up as zero requests before
        // anything else is compared.
        const auto sent = f.backend.requestsTo(path);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().method, method);
        QCOMPARE(sent.front().query, query);
        // No wrapper in this table sends a body, not even the ones that use POST.
        QCOMPARE(sent.front().body, QByteArray());
        QCOMPARE(shownAt(answer, pointer), expected);
    }

    void quoteAgreesWithTheChart()
    {
        Fixture f;
        // Taken from the backend's market clock, so the range ends on the backend's day and the
        // test does not depend on the machine's date.
        const QDate today = sample::SampleMarketClock::of(f.backend).day();
        const Object quote = test::await(endpoints::quote(*f.api, "BLUF"));
        // Ten days back reaches a trading day across a weekend or a holiday. The last point of the
        // series is then the latest price to compare with the quote.
        const QList<PricePoint> points = test::await(endpoints::chartRange(
            *f.api, "BLUF", today.addDays(-10).toString(Qt::ISODate), today.toString(Qt::ISODate)));
        QVERIFY(!points.isEmpty());
        QCOMPARE(quote.at("price").to_number<double>(), points.last().price());
    }

    // Feeds the sample answers through the model readers, so a mismatch between the backend's
    // fields and what the readers look for shows up here. The counts (five years, five controls,
    // three peers, three executives) belong to ORCD's sample data and have to move with it.
    void sampleAnswersReadAsRecords()
    {
        Fixture f;
        OrvexApi &api = *f.api;
        const QString symbol = QStringLiteral("ORCD");
        const Stock stock = Stock::fromJson(test::await(endpoints::quote(api, symbol)));
        QCOMPARE(stock.name(), QStringLiteral("Orchard Devices"));
        QVERIFY(stock.price() && stock.changePercent());
        const Object overview = test::await(endpoints::overview(api, symbol));
        QVERIFY(StockKeyFinancials::fromMap(overview.at("data").as_object(), "USD").peRatio());
        const FinancialRatiosData ratios
            = FinancialRatiosData::fromJson(test::await(endpoints::getRatios(api, symbol)));
        QCOMPARE(ratios.availableYears().size(), 5);
        QVERIFY(ratios.ratios());
        QVERIFY(
            QualityData::fromJson(test::await(endpoints::getQuality(api, symbol))).hasUsableData());
        QVERIFY(DividendData::fromJson(test::await(endpoints::getDividends(api, symbol)))
                    .hasUsableData());
        const OrvexValData valuation = OrvexValData::fromJson(
            test::await(endpoints::getStockValuation(api, symbol, {})), symbol);
        QVERIFY(valuation.isAvailable());
        QCOMPARE(valuation.controls.size(), 5);
        const ConsensusSnapshot consensus
            = ConsensusSnapshot::fromJson(test::await(endpoints::getStockConsensus(api, symbol)));
        QVERIFY(consensus.hasRatings() && consensus.hasPriceTarget());
        const CompanyPeersData peers
            = CompanyPeersData::fromJson(test::await(endpoints::getPeers(api, symbol)));
        QCOMPARE(peers.peers().size(), 3);
        QVERIFY(
            peers.applyQuotes(test::await(endpoints::getPeerQuotes(api, symbol))) == std::nullopt);
        QCOMPARE(KeyExecutivesData::fromJson(test::await(endpoints::getExecutives(api, symbol)))
                     .executives()
                     .size(),
            3);
    }

    void chartRangeReadsTheSeries()
    {
        // One answer covers the reading rules. Labels and prices are paired by position, so a
        // dropped label does not shift the others: "not a date" and 7 go because they are no
        // dates, 2024-01-04 because its price is null, and the last two because prices has only
        // eight entries. The string "5.5" counts as a number.
        Fixture f(false);
        f.script(SampleBackend::Method::Get, "/api/v1/stocks/{symbol}/chart",
            {R"({"labels": ["2024-01-09", "2024-01-03", "not a date", "2024-01-05 15:30",
                    "2024-01-02", 7, "2024-01-08", "2024-01-04", "2024-01-10", "2024-01-11"],
                 "prices": [9, 3, 1, "5.5", 2, 6, 8, null],
                 "volumes": [900, 300, 100, 500, 200]})"});
        const QList<PricePoint> points
            = test::await(endpoints::chartRange(*f.api, "ORCD", "2024-01-01", "2024-01-31"));
        QStringList seen;
        // A missing volume prints as "-". The volumes array has five entries, so 2024-01-08,
        // seventh among the labels, keeps its price 8 and has no volume.
        for (const PricePoint &point : points)
            seen.append(QStringLiteral("%1 %2 %3")
                            .arg(point.date(), shortestNumber(point.price()),
                                point.volume() ? shortestNumber(*point.volume()) : "-"));
        // The points come back in date order though the labels were shuffled, and the label with a
        // time of day keeps it.
        QCOMPARE(seen,
            QStringList({"2024-01-02 2 200", "2024-01-03 3 300", "2024-01-05 15:30 5.5 500",
                "2024-01-08 8 -", "2024-01-09 9 900"}));
    }

    // The rows hold for a process whose local zone is New York. Thirty local days across the
    // spring change are 719 hours, not 720, so counting days and counting hours are not the same
    // thing.
    void chartCountsWholeDaysBackInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("query");
        // New York noon; DST began a few days before 15 March in both years
        QTest::newRow("common year") << QDateTime(QDate(2023, 3, 15), QTime(16, 0), Qt::UTC)
                                     << "startDate=2023-02-13&endDate=2023-03-15";
        // 15 March less 15 days is 29 February, and 15 more give 14 February, where the common
        // year ends up on the 13th.
        QTest::newRow("leap year") << QDateTime(QDate(2024, 3, 15), QTime(16, 0), Qt::UTC)
                                   << "startDate=2024-02-14&endDate=2024-03-15";
        // 02:00 UTC on the 16th is 22:00 on the 15th in New York, so the range ends on the 15th;
        // taking the UTC date would give the 16th.
        QTest::newRow("local evening is still the day before UTC") << QDateTime(
            QDate(2024, 3, 16), QTime(2, 0), Qt::UTC) << "startDate=2024-02-14&endDate=2024-03-15";
    }
    void chartCountsWholeDaysBackInLocalTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, query);
        Fixture f(true, now);
        // The answer is dropped; the recorded query alone shows which dates were worked out from
        // the clock.
        test::await(endpoints::chart(*f.api, "ORCD", 30));
        QCOMPARE(f.backend.requestsTo("/api/v1/stocks/{symbol}/chart").front().query, query);
    }

    void dividendsEnsureFlow_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("gets");
        QTest::addColumn<int>("ensures");
        // The first GET says unavailable but buildable, the POST asks for the build, and the
        // second GET brings the data. The content of "data" is lifted to the top and the outer
        // status added behind it, hence two GETs and one ensure.
        QTest::newRow("built on demand")
            << QList<QByteArray> {R"({"status": "unavailable", "can_ensure": true})",
                   R"({"status": "available", "data": {"yield": 2}})"}
            << QByteArray(R"({"yield":2,"status":"available"})") << 2 << 1;
        // When the section cannot be built, the answer is replaced by a record of symbol and
        // status right after the first GET.
        QTest::newRow("cannot be built")
            << QList<QByteArray> {R"({"status": "unavailable", "can_ensure": false})"}
            << QByteArray(R"({"symbol":"ORCD","status":"unavailable"})") << 1 << 0;
        // The string "true" is not taken for true: no ensure is sent and the fallback record comes
        // back.
        QTest::newRow("can_ensure must be the boolean")
            << QList<QByteArray> {R"({"status": "unavailable", "can_ensure": "true"})"}
            << QByteArray(R"({"symbol":"ORCD","status":"unavailable"})") << 1 << 0;
        // The build is asked for once and the section read once more. If it is still unavailable
        // the fallback is returned, so the wrapper does not go round in a loop.
        QTest::newRow("still missing after the build")
            << QList<QByteArray> {R"({"status": "unavailable", "can_ensure": true})"}
            << QByteArray(R"({"symbol":"ORCD","status":"unavailable"})") << 2 << 1;
        // The outer status is added only when the lifted data has none: "stale" stays and
        // "available" is dropped.
        QTest::newRow("own status wins")
            << QList<QByteArray> {R"({"status": "available", "data": {"status": "stale"}})"}
            << QByteArray(R"({"status":"stale"})") << 1 << 0;
        // Lifting needs an object. With a list in "data" the caller gets the full envelope back.
        QTest::newRow("data of another type passes unchanged")
            << QList<QByteArray> {R"({"status": "partial", "data": [1]})"}
            << QByteArray(R"({"status":"partial","data":[1]})") << 1 << 0;
        // A failed GET leads to the same fallback, without a second GET or an ensure.
        QTest::newRow("server failure")
            << QList<QByteArray> {"500"}
            << QByteArray(R"({"symbol":"ORCD","status":"unavailable"})") << 1 << 0;
    }
    void dividendsEnsureFlow()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QByteArray, expected);
        QFETCH(int, gets);
        QFETCH(int, ensures);
        Fixture f(false);
        f.script(SampleBackend::Method::Get, dividendsPath, answers);
        f.script(SampleBackend::Method::Post, dividendsPath + "/ensure", {"{}"});
        const Object dividends = test::await(endpoints::getDividends(*f.api, "ORCD"));
        // Compared as text, so the order of the keys matters: the added status has to follow the
        // lifted fields.
        QCOMPARE(QByteArray::fromStdString(boost::json::serialize(dividends)), expected);
        QCOMPARE(f.backend.requestCount(dividendsPath), gets);
        QCOMPARE(f.backend.requestCount(dividendsPath + "/ensure"), ensures);
    }

    void sampleDividendsAreBuiltOnDemand()
    {
        Fixture f;
        const Object dividends = test::await(endpoints::getDividends(*f.api, "ALPN"));
        QCOMPARE(shown(dividends.at("company_name")), QStringLiteral("Alpine Robotics Inc."));
        QCOMPARE(f.backend.requestCount(dividendsPath + "/ensure"), 1);
        // A company without dividends is answered at once, ungradable.
        const Object nonPayer = test::await(endpoints::getDividends(*f.api, "HLXS"));
        QVERIFY(nonPayer.at("is_ungradable").as_bool());
        // The count covers the whole fixture, so the 1 is still the ensure for ALPN, and HLXS
        // added none.
        QCOMPARE(f.backend.requestCount(dividendsPath + "/ensure"), 1);
    }

    void statementsFailWithTheServersWords_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("unavailable with error")
            << QByteArray(R"({"status": "unavailable", "error": "Filings are late."})")
            << "Filings are late.";
        // The unavailable status decides even though there is an object under "data"; with no
        // error text the default sentence is used.
        QTest::newRow("unavailable even with data")
            << QByteArray(R"({"status": "unavailable", "data": {}})")
            << "Statements are unavailable right now.";
        // A list is not accepted as data, and a number under "error" is no sentence, so the
        // default is used again.
        QTest::newRow("data a list") << QByteArray(R"({"data": [1], "error": 5})")
                                     << "Statements are unavailable right now.";
        QTest::newRow("no data") << QByteArray("{}") << "Statements are unavailable right now.";
    }
    void statementsFailWithTheServersWords()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        Fixture f(false);
        f.script(SampleBackend::Method::Get, stockRoot + "/sections/statements", {answer});
        try {
            test::await(endpoints::statements(*f.api, "ORCD", "annual"));
            // Without this line a call that returns normally would pass the test, as the
            // comparisons sit in the catch block.
            QFAIL("statements succeeded");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), message);
            // The failure is made from the content of an answer that did arrive, so it carries
            // neither an HTTP status nor a code.
            QCOMPARE(failure.status(), std::nullopt);
            QCOMPARE(failure.code(), std::nullopt);
        }
    }

    void fallbacksStandInForAnyFailure_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        using namespace endpoints;
        QTest::newRow("peers")
            << Call([](OrvexApi &api) { return readBack(getPeers(api, "ORCD")); })
            << "/sections/peers"
            << QByteArray(
                   R"({"symbol":"ORCD","status":"unavailable","data":{"confirmed_empty":false,"peers":[]}})");
        QTest::newRow("executives")
            << Call([](OrvexApi &api) { return readBack(getExecutives(api, "ORCD")); })
            << "/sections/executives"
            << QByteArray(R"({"symbol":"ORCD","status":"unavailable","data":{"executives":[]}})");
        // indicators hands back typed data and not JSON, so its fallback is seen through readBack
        // as two zero sizes.
        QTest::newRow("indicators") << Call([](OrvexApi &api) {
            return readBack(indicators(api, "ORCD", "2024-01-02", "2024-03-28"));
        }) << "/indicators" << QByteArray(R"({"sma20":0,"bollinger":0})");
    }
    void fallbacksStandInForAnyFailure()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        Fixture f;
        // The rows give just the end of the path. Indicators live under "stocks" and the sections
        // under "stock", so the fault is set on both roots and hits whichever one the wrapper
        // uses.
        for (const QString root : {"/api/v1/stock/{symbol}", "/api/v1/stocks/{symbol}"})
            f.backend.injectFault(root + path, Fault {Fault::Kind::Drop});
        // This has to return normally: for these wrappers a dropped request becomes an empty
        // record, not an exception.
        const boost::json::value answer = test::await(call(*f.api));
        QCOMPARE(QByteArray::fromStdString(boost::json::serialize(answer)), expected);
    }

    // The counterpart of the fallback table: the same fault, but these two wrappers have no record
    // to stand in, so the caller has to handle the exception.
    void historyAndRatioFailuresPassOn_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        using namespace endpoints;
        QTest::newRow("history") << Call([](OrvexApi &api) {
            return readBack(financialsHistory(api, "ORCD", "8Q"));
        }) << "/sections/financials";
        QTest::newRow("ratios") << Call([](OrvexApi &api) {
            return readBack(getRatios(api, "ORCD", "2022"));
        }) << "/ratios";
    }
    void historyAndRatioFailuresPassOn()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        Fixture f;
        for (const QString root : {"/api/v1/stock/{symbol}", "/api/v1/stocks/{symbol}"})
            f.backend.injectFault(root + path, Fault {Fault::Kind::Drop});
        // Any std::exception is accepted; the exact type and the text of the failure are left
        // open.
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(call(*f.api)));
    }

    void indicatorsOfAnUnreadableAnswerAreEmpty()
    {
        Fixture f(false);
        // The JSON itself is valid, but "sma" has a shape the reader cannot use. The call must
        // still return, with an empty sma20, and not throw.
        f.script(SampleBackend::Method::Get, "/api/v1/stocks/{symbol}/indicators",
            {R"({"indicators": {"sma": [1]}})"});
        const TechnicalIndicatorsData data
            = test::await(endpoints::indicators(*f.api, "ORCD", "2024-01-02", "2024-01-31"));
        QVERIFY(data.sma20.isEmpty());
    }
};

ORVEX_TEST_MAIN(StockDataEndpointsTest)
#include "tst_stock_data_endpoints.moc"
