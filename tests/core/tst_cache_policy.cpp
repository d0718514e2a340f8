/*
 * Checks the rules that decide which API answers may be cached, under which key, for which user,
 * and which entries a write has to drop. The rules are called as plain functions on paths, URLs
 * and JSON values, so the tests share no state and need no server or clock. A test with a _data
 * twin runs once per row: QTest calls the twin first to build the table, then the test fetches its
 * columns by name. Keys and invalidations meet in the symbol matcher, which takes a symbol and
 * recognises a key by the path inside it.
 */
#include "app/core/cache_policy.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace std::chrono_literals;
using Invalidation = cache_policy::Invalidation;

// QTest finds a column by its meta type, so these declarations let optional policies and
// invalidations serve as table columns.
Q_DECLARE_METATYPE(std::optional<orvex::CachePolicy>)
Q_DECLARE_METATYPE(orvex::cache_policy::Invalidation)

class CachePolicyTest : public QObject {
    Q_OBJECT
private slots:
    void policyTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<CachePolicy>>("policy");
        // An empty optional means the path is not cached at all. That differs from a policy with
        // zero durations, as the intraday chart row expects.
        const std::optional<CachePolicy> none;
        // The third value, 7 days, fits the cached request tests, where a saved market-indices
        // answer still stands in after 6 days but not after 8.
        const CachePolicy market {5s, 12h, 7 * 24h, true};
        // The stock and fund rows built with this differ in the first value alone, so a row states
        // just that.
        const auto stock = [](Millis ttl) { return CachePolicy {ttl, 0s, 7 * 24h, true}; };
        // Many rows are near misses of a cached path, so that a pattern that is too loose fails:
        // sections exist under "stock" but not "stocks", chart under "stocks" but not "stock",
        // while transcripts are accepted under both. A transcript with year and quarter is kept
        // for 30 minutes, yet one with the year alone is not kept.
        const QList<std::pair<const char *, std::optional<CachePolicy>>> rows {
            {"/api/v1/movers", market},
            {"/api/v1/market-indices", market},
            {"/api/v1/commodities", market},
            {"/api/v1/commodities/GOLD", none},
            {"/api/v1/fund/VTI", stock(5min)},
            {"/api/v1/fund/VTI/holdings", stock(5min)},
            {"/api/v1/fund/VTI/other", none},
            {"/api/v1/stock/AAPL/sections/moat", stock(5min)},
            {"/api/v1/stock/AAPL/sections/executives", stock(5min)},
            {"/api/v1/stock/AAPL/sections/news", none},
            {"/api/v1/stocks/AAPL/sections/moat", none},
            {"/api/v1/stock/AAPL/ratios", stock(5min)},
            {"/api/v1/companies/AAPL/fundamentals-history", stock(5min)},
            {"/api/v1/stock/AAPL/transcripts", stock(5min)},
            {"/api/v1/stocks/AAPL/transcripts", stock(5min)},
            {"/api/v1/stocks/AAPL/transcripts/2024/3", stock(30min)},
            {"/api/v1/stocks/AAPL/transcripts/2024", none},
            {"/api/v1/stocks/AAPL/chart", stock(60s)},
            {"/api/v1/stocks/AAPL/indicators", stock(60s)},
            {"/api/v1/stock/AAPL/chart", none},
            {"/api/v1/stocks/AAPL/chart/intraday", CachePolicy {10s, 0s, 0s, false}},
            {"/api/v1/stocks/AAPL/quote", none},
            {"/api/v2/movers", none},
        };
        // The path doubles as the row name, so a failure names the path at fault.
        for (const auto &[path, policy] : rows)
            QTest::newRow(path) << QString::fromLatin1(path) << policy;
    }
    void policyTable()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<CachePolicy>, policy);
        QCOMPARE(cache_policy::forPath(path), policy);
    }

    void keyOrdersTheQueryByName()
    {
        const QUrl origin("http://127.0.0.1:8765");
        const QString path("/api/v1/stocks/AAPL/chart");
        const QString a = cache_policy::key(
            origin, path, {{"startDate", "2023-02-01"}, {"endDate", "2024-02-01"}});
        QCOMPARE(a,
            "http://127.0.0.1:8765/api/v1/stocks/AAPL/"
            "chart?endDate=2024-02-01&startDate=2023-02-01");
        // The same pairs in the opposite order must give the same key, or one answer would be
        // stored and fetched twice.
        QCOMPARE(cache_policy::key(
                     origin, path, {{"endDate", "2024-02-01"}, {"startDate", "2023-02-01"}}),
            a);
        QVERIFY(cache_policy::key(origin, path, {{"endDate", "2024-03-01"}}) != a);
        // With no query the key ends at the path, without a trailing question mark.
        QCOMPARE(cache_policy::key(origin, path, {}), "http://127.0.0.1:8765" + path);
        // Escapes pass through unchanged: %5E is neither decoded to ^ nor escaped again to %255E.
        QCOMPARE(cache_policy::key(origin, "/api/v1/fund/%5EOX500", {}),
            "http://127.0.0.1:8765/api/v1/fund/%5EOX500");
    }

    void cacheableAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << R"({"price":1})" << true;
        QTest::newRow("empty") << "{}" << false;
        // The mere presence of an "error" member rules an answer out, even when its value is null.
        QTest::newRow("error member") << R"({"error":null})" << false;
        QTest::newRow("pending") << R"({"status":"pending"})" << false;
        QTest::newRow("stale_refreshing") << R"({"status":"stale_refreshing"})" << false;
        QTest::newRow("ready") << R"({"status":"ready"})" << true;
        // The same checks reach one level down when "data" is an object.
        QTest::newRow("data generating") << R"({"data":{"status":"generating"}})" << false;
        QTest::newRow("data error") << R"({"data":{"error":"x"}})" << false;
        // A list under "data" is not searched, so one failed item does not keep the whole answer
        // out of the cache.
        QTest::newRow("data list") << R"({"data":[{"status":"failed"}]})" << true;
    }
    void cacheableAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        QCOMPARE(
            cache_policy::isCacheable(boost::json::parse(answer.toStdString()).as_object()), kept);
    }

    void writesForgetWhatTheyChanged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Invalidation>("expected");
        using K = Invalidation::Kind;
        // The symbol is reported as the path spells it, here in lower case. Folding the case is
        // left to symbolKeys.
        QTest::newRow("section ensure") << "/api/v1/stock/aapl/sections/moat/ensure"
                                        << "{}" << Invalidation {K::Symbol, "aapl"};
        // A symbol taken from a path is percent-decoded first, so %20 becomes a space.
        QTest::newRow("encoded symbol") << "/api/v1/stock/BRK%20B/sections/moat/ensure"
                                        << "{}" << Invalidation {K::Symbol, "BRK B"};
        // A symbol from the body keeps its surrounding spaces; symbolKeys trims them, as its own
        // test shows with the same text.
        QTest::newRow("favourite")
            << "/api/v1/favorites/add"
            << R"({"symbol":" msft "})" << Invalidation {K::Symbol, " msft "};
        // A symbol that is not text gives the default Invalidation instead of an exception.
        QTest::newRow("favourite without symbol") << "/api/v1/favorites/remove"
                                                  << R"({"symbol":3})" << Invalidation {};
        QTest::newRow("preferences") << "/api/v1/preferences"
                                     << "{}" << Invalidation {K::Everything, {}};
        QTest::newRow("other") << "/api/v1/panels/x"
                               << "{}" << Invalidation {};
    }
    void writesForgetWhatTheyChanged()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(Invalidation, expected);
        const boost::json::value value = boost::json::parse(body.toStdString());
        QCOMPARE(cache_policy::afterWrite(path, &value), expected);
    }

    void symbolKeysMatchEveryFamilyOfThatSymbol()
    {
        // One matcher is built from the untrimmed symbol and then applied to many keys.
        const auto matches = cache_policy::symbolKeys(" msft ");
        const QString origin("http://127.0.0.1:8765");
        // The paths vary the spelling of the symbol, the endpoint family and the query, none of
        // which may prevent a match.
        for (const char *path : {"/api/v1/stock/MSFT/ratios", "/api/v1/stocks/msft/chart?a=1",
                 "/api/v1/companies/Msft/fundamentals-history", "/api/v1/fund/MSFT"})
            QVERIFY2(matches(origin + path), path);
        // The last path ends before any symbol, and must count as no match.
        for (const char *path : {"/api/v1/stock/AAPL/ratios", "/api/v1/movers", "/api/v1/stock"})
            QVERIFY2(!matches(origin + path), path);
        // The key holds %5E where the symbol has ^, so the matcher has to compare the decoded
        // form.
        QVERIFY(cache_policy::symbolKeys("^OX500")(origin + "/api/v1/stocks/%5EOX500/chart"));
    }

    void scopeIsTheUsersTextId()
    {
        // Just a non-empty text id gives a scope. A number, an empty text and a missing user each
        // give none.
        const boost::json::object text {{"id", "u-1"}}, number {{"id", 7}}, empty {{"id", ""}};
        QCOMPARE(cache_policy::scopeFor(&text), std::optional<QString>("u-1"));
        QCOMPARE(cache_policy::scopeFor(&number), std::nullopt);
        QCOMPARE(cache_policy::scopeFor(&empty), std::nullopt);
        QCOMPARE(cache_policy::scopeFor(nullptr), std::nullopt);
    }
};

ORVEX_TEST_MAIN(CachePolicyTest)
#include "tst_cache_policy.moc"
