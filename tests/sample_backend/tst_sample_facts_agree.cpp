/*
 * Checks that one fact about a company has the same value on each route that tells it. For prices,
 * a table of reader functions turns differently shaped answers into one DayPrice, which is
 * compared with the universe's own quote for the clock's day. For fundamentals, the annual
 * statements serve as the reference for the overview and the histories. The readers go through the
 * app's endpoints and, where there is one, its model, so a field the app cannot read also shows up
 * as a disagreement.
 */
#include "app/core/endpoints/dashboard_endpoints.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/search_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/json_read.h"
#include "app/models/company_peers.h"
#include "app/models/dashboard.h"
#include "app/models/reading_rules.h"
#include "app/models/stock.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <cmath>
#include <functional>

using namespace orvex;
using namespace orvex::sample;

namespace {

// ALPN is a favourite of the sample user and a peer of BLUF.
const QString kSymbol = QStringLiteral("ALPN");
// The peer routes are asked about this company, and the row of kSymbol is then looked up in the
// answer.
const QString kPeerOf = QStringLiteral("BLUF");

// A day's price of one company as one route tells it; a route that does not carry a figure
// leaves it out.
struct DayPrice {
    // Empty means not told. A zero would instead be compared as a real figure.
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> percent;
};

using PriceReader = std::function<DayPrice(OrvexApi &)>;

DayPrice ofStock(const Stock &stock)
{
    return {stock.price(), stock.change(), stock.changePercent()};
}

// Returns a reference into the object passed in, which has to outlive it. A missing key or a value
// of another type throws.
const json::Object &objectAt(const json::Object &object, std::string_view key)
{
    return object.at(key).as_object();
}

const json::Object &rowOf(const json::Array &rows, const QString &symbol)
{
    for (const json::Value &row : rows) {
        if (json::text(row.as_object(), "symbol") == symbol)
            return row.as_object();
    }
    // There is no row to refer to, so the search ends with an exception and not with an empty
    // result.
    throw std::runtime_error("no row for the symbol");
}

DayPrice fromQuote(OrvexApi &api)
{
    const json::Object answer = test::await(endpoints::quote(api, kSymbol));
    // The stock page reads the percent under these names only.
    return {json::number(answer, "price"), json::number(answer, "change"),
        firstNumber(answer, {"changePercent", "change_percentage"})};
}

DayPrice fromFavorites(OrvexApi &api)
{
    const json::Object answer = test::await(endpoints::favorites(api));
    return ofStock(Stock::fromJson(rowOf(answer.at("items").as_array(), kSymbol)));
}

DayPrice fromFavoriteQuotes(OrvexApi &api)
{
    const json::Object answer = test::await(endpoints::quotes(api));
    // This answer is an object keyed by symbol, not a list of rows.
    const json::Object &quote = objectAt(objectAt(answer, "quotes"), kSymbol.toStdString());
    return {json::number(quote, "price"), json::number(quote, "change"),
        json::number(quote, "change_percentage")};
}

DayPrice fromSearch(OrvexApi &api)
{
    for (const Stock &stock : test::await(endpoints::search(api, kSymbol))) {
        // A search can match more than the symbol asked for, so only the exact one counts. If it
        // is not found, the empty DayPrice makes the price comparison fail.
        if (stock.symbol() == kSymbol)
            return ofStock(stock);
    }
    return {};
}

DayPrice fromDashboardStrip(OrvexApi &api)
{
    const DashboardData data = DashboardData::fromJson(test::await(endpoints::dashboard(api)));
    const json::Object &item = rowOf(data.favoritesStrip->payload.at("items").as_array(), kSymbol);
    // The strip carries no price or change of its own. The last point of the sparkline is the
    // price, and the change is its distance from the previous close: a line ending at 52.5 after a
    // close of 50 gives 2.5.
    const double close = item.at("sparkline").as_array().back().to_number<double>();
    return {close, close - item.at("previous_close").to_number<double>(),
        json::number(item, "change_percent")};
}

DayPrice fromPeers(OrvexApi &api)
{
    const CompanyPeersData peers
        = CompanyPeersData::fromJson(test::await(endpoints::getPeers(api, kPeerOf)));
    for (const CompanyPeer &peer : peers.peers()) {
        if (peer.symbol() == kSymbol)
            return {peer.price(), peer.change(), peer.changePercent()};
    }
    return {};
}

DayPrice fromPeerQuotes(OrvexApi &api)
{
    const PeerQuotes quotes = test::await(endpoints::getPeerQuotes(api, kPeerOf));
    const auto quote = quotes.quotes().find(kSymbol);
    if (quote == quotes.quotes().end())
        return {};
    return {quote->price(), quote->change(), quote->changePercent()};
}

DayPrice fromOverview(OrvexApi &api)
{
    const json::Object answer = test::await(endpoints::overview(api, kSymbol));
    const json::Object &data = objectAt(answer, "data");
    return {json::number(data, "price"), json::number(data, "change"),
        json::number(data, "change_percentage")};
}

// Asked up to a day long after the sample day: a chart ends at its close.
DayPrice fromChart(OrvexApi &api)
{
    const QList<PricePoint> points
        = test::await(endpoints::chartRange(api, kSymbol, "2010-01-01", "2031-01-01"));
    // Points carry a price only. The two empty figures tell the test to leave them out of the
    // comparison. The list must not be empty, since last() needs an element.
    return {points.last().price(), std::nullopt, std::nullopt};
}

DayPrice fromSparkline(OrvexApi &api)
{
    const json::Object answer = test::await(endpoints::intradayChart(api, kSymbol, "1D"));
    return {json::number(answer.at("data").as_array().back().as_object(), "price"), std::nullopt,
        std::nullopt};
}

// A failed check leaves only this function and not the test that called it. A caller that must not
// go on has to ask whether the test has failed.
void compareFigure(const char *what, std::optional<double> figure, double expected)
{
    // Comes first because the figure is dereferenced below.
    QVERIFY2(figure, what);
    // Rounding to two decimals moves a figure by at most 0.005, so a rounded and an unrounded
    // value still agree. The tolerance is absolute, whatever the size of the figure.
    QVERIFY2(qAbs(*figure - expected) < 0.006,
        qPrintable(QStringLiteral("%1: %2 against %3").arg(what).arg(*figure).arg(expected)));
}

// The first period of a statements list.
const json::Object &latest(const json::Object &statements, std::string_view list)
{
    // Statements come newest first, so the front is the latest period.
    return statements.at(list).as_array().front().as_object();
}

double figureOf(const json::Object &object, std::string_view key)
{
    return object.at(key).to_number<double>();
}

} // namespace

// Lets the test table store a reader in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(PriceReader)

// Every route answers from one sample universe on the day of the backend's market clock, so the
// same fact about a company reads the same wherever the app shows it.
class SampleFactsAgreeTest : public QObject {
    Q_OBJECT
private slots:
    void priceReadsTheSameOnEveryRoute_data()
    {
        QTest::addColumn<PriceReader>("read");
        // The functions are wrapped explicitly because the type put into a row must be exactly
        // that of its column.
        QTest::newRow("favourites") << PriceReader(fromFavorites);
        QTest::newRow("favourite quotes") << PriceReader(fromFavoriteQuotes);
        QTest::newRow("search") << PriceReader(fromSearch);
        QTest::newRow("dashboard favourites") << PriceReader(fromDashboardStrip);
        QTest::newRow("peers") << PriceReader(fromPeers);
        QTest::newRow("peer quotes") << PriceReader(fromPeerQuotes);
        QTest::newRow("overview") << PriceReader(fromOverview);
        QTest::newRow("chart") << PriceReader(fromChart);
        QTest::newRow("sparkline") << PriceReader(fromSparkline);
    }
    void priceReadsTheSameOnEveryRoute()
    {
        QFETCH(PriceReader, read);
        // The fixed sample moment, and a session on a day long before it.
        for (const std::optional<QDateTime> &moment : {std::optional<QDateTime>(),
                 std::optional(QDateTime(QDate(2024, 3, 5), QTime(18, 0), Qt::UTC))}) {
            // A new session for each moment, so no answer from the first day can be reused on the
            // second.
            test::SampleSession session(_clock);
            SampleMarketClock &clock = SampleMarketClock::of(session.backend);
            clock.setNow(moment);
            // The expected values come straight from the universe, for the day the backend's clock
            // now shows. The symbol must have a quote on that day, since the result is
            // dereferenced unchecked.
            const SampleQuote close = *SampleUniverse::instance().quote(kSymbol, clock.day());
            // The quote route is checked for each row, so a failure there is told apart from one
            // in the route under test.
            const DayPrice quoted = fromQuote(*session.api);
            compareFigure("quote price", quoted.price, close.price);
            compareFigure("quote change", quoted.change, close.change);
            compareFigure("quote percent", quoted.percent, close.changePercent);
            // The comparisons above return only from their helper; without this the test would go
            // on to the row's own route.
            if (QTest::currentTestFailed())
                return;

            const DayPrice told = read(*session.api);
            compareFigure("price", told.price, close.price);
            // A route that tells neither figure passes on its price alone. One that tells either
            // must tell both, because an empty figure fails its comparison.
            if (told.change || told.percent) {
                compareFigure("change", told.change, close.change);
                compareFigure("percent", told.percent, close.changePercent);
            }
        }
    }

    void fundamentalsReadTheSameOnEveryCard()
    {
        test::SampleSession session(_clock);
        OrvexApi &api = *session.api;
        const json::Object annual
            = test::await(endpoints::statements(api, kSymbol, QStringLiteral("annual")));
        // This and the next reference point into the annual answer, which therefore stays in a
        // local variable.
        const json::Object &income = latest(annual, "income_statements");
        const json::Object &balance = latest(annual, "balance_sheets");
        const double revenue = figureOf(income, "revenue");
        const double assets = figureOf(balance, "total_assets");
        const double equity = figureOf(balance, "total_stockholders_equity");

        // Copied, not referenced: the awaited answer is a temporary that ends with this statement.
        const json::Object overview
            = objectAt(test::await(endpoints::overview(api, kSymbol)), "data");
        const json::Object &keyFinancials = objectAt(overview, "key_financials");
        compareFigure("key metrics revenue", json::number(keyFinancials, "revenue"), revenue);
        compareFigure("key metrics assets", json::number(keyFinancials, "total_assets"), assets);
        compareFigure(
            "key metrics eps", json::number(keyFinancials, "eps"), figureOf(income, "eps_diluted"));

        const json::Object history
            = test::await(endpoints::financialsHistory(api, kSymbol, QStringLiteral("5Y")));
        const json::Array &periods = history.at("periods").as_array();
        // The history runs from oldest to newest, the reverse of the statements, so its last
        // period is the one to compare with their first.
        const json::Object &year = periods.back().as_object();
        // Establishes that both describe the same year before their figures are compared.
        QCOMPARE(json::text(year, "date").value_or(QString()),
            json::text(income, "date").value_or(QString()));
        compareFigure("history revenue", json::number(year, "revenue"), revenue);
        compareFigure("history equity", json::number(year, "total_stockholders_equity"), equity);
        // The growth the server states is that of the years it sends.
        const double first = figureOf(periods.front().as_object(), "revenue");
        // The yearly rate that leads from the first revenue to the last. Five periods span four
        // years: from 100 to 146.41 the ratio is 1.4641, its fourth root 1.1, and the growth 10
        // percent. At least two periods are needed, or the exponent would divide by zero.
        compareFigure("history revenue growth", json::number(objectAt(history, "cagr"), "revenue"),
            (std::pow(revenue / first, 1.0 / (periods.size() - 1)) - 1) * 100);

        // A year's quarters add up to it, and the quarterly history shows the same quarters.
        const json::Object quarterly
            = test::await(endpoints::statements(api, kSymbol, QStringLiteral("quarterly")));
        const json::Array &quarters = quarterly.at("income_statements").as_array();
        double quartersRevenue = 0;
        // Newest first again, so the first four quarters have to be those of the latest annual
        // period.
        for (std::size_t q = 0; q < 4; ++q)
            quartersRevenue += figureOf(quarters[q].as_object(), "revenue");
        compareFigure("sum of quarters", quartersRevenue, revenue);
        const json::Object recent
            = test::await(endpoints::financialsHistory(api, kSymbol, QStringLiteral("8Q")));
        compareFigure("quarterly history revenue",
            json::number(recent.at("periods").as_array().back().as_object(), "revenue"),
            figureOf(quarters.front().as_object(), "revenue"));
    }

private:
    // Handed to each session, and as a member it outlives the sessions, which are local to the
    // tests.
    ManualClock _clock;
};

ORVEX_TEST_MAIN(SampleFactsAgreeTest)
#include "tst_sample_facts_agree.moc"
