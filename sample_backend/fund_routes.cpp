/*
 * Answers requests for a sample fund's overview and for pages of its holdings. servedHoldings is
 * the common source: the first holdings, the count, the sectors and the later pages all derive
 * from its list, which is rebuilt on each call. The overview also takes the quote for the clock's
 * day and the user's favourites. A gate added next to the routes replaces one early quote answer
 * for the technology fund with a warning.
 */
#include "sample_backend/fund_routes.h"

#include "sample_backend/favorites_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/user_routes.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <memory>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kFundFirstHoldings = 10;
// The refusal text in fundHoldingsOf names this limit as 50 and has to change with it.
constexpr int kFundMaxHoldingsPage = 50;
constexpr int kWideFundHoldings = 500;
// The share of the wide fund that its long tail of small positions makes up.
constexpr double kTailShare = 0.3;

// One line of the list served to clients. It holds its own copies of the texts, so it does not
// depend on the fund record it came from.
struct FundServedHolding {
    QString asset;
    QString name;
    double weight = 0; // percent
};

// The positions a fund's answers list: the universe's holdings, and for the total market fund a
// long tail of small fictional ones after them.
std::vector<FundServedHolding> servedHoldings(const SampleFund &fund)
{
    const bool wide = fund.symbol == QLatin1String("OTMF");
    // Scales the listed holdings down to leave room for the tail. A stored weight of 0.1 becomes
    // 10 percent in an ordinary fund and 0.1 * 0.7 * 100 = 7 percent in the wide one.
    const double head = wide ? 1 - kTailShare : 1;
    std::vector<FundServedHolding> served;
    for (const SampleFund::Holding &holding : fund.holdings)
        served.push_back(
            {holding.symbol, instrumentName(holding.symbol), holding.weight * head * 100});
    if (!wide)
        return served;
    // The tail fills the list up to 500 entries, so a fund with 40 real holdings gets 460 small
    // ones.
    const int tail = kWideFundHoldings - int(served.size());
    // Sums the raw tail weights first, so that dividing by the sum below makes the tail add up to
    // 30 percent whatever its length. Adding 20 to the rank flattens the curve: the first raw
    // weight is 1/21 and the second 1/22, rather than 1 and 1/2.
    double harmonic = 0;
    for (int i = 1; i <= tail; ++i)
        harmonic += 1.0 / (i + 20);
    // The number is padded to three digits, so the seventh entry has the symbol OX007.
    for (int i = 1; i <= tail; ++i)
        served.push_back({QStringLiteral("OX%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("Orvex Sample Holding %1").arg(i),
            kTailShare * 100 / (i + 20) / harmonic});
    return served;
}

Object fundHoldingJson(const FundServedHolding &holding, const SampleFund &fund)
{
    // The weight is in percent, hence the division by 100: 7 percent of 1,000,000,000 in assets
    // gives 70,000,000.
    return {{"asset", jsonText(holding.asset)}, {"name", jsonText(holding.name)},
        {"weight_percentage", holding.weight},
        {"market_value", std::round(holding.weight / 100 * fund.assets)}};
}

// Returns up to limit rows starting at offset, fewer at the end of the list and none when offset
// lies past it.
Array fundHoldingRows(const std::vector<FundServedHolding> &served, const SampleFund &fund,
    std::size_t offset, std::size_t limit)
{
    Array rows;
    for (std::size_t i = offset; i < served.size() && i - offset < limit; ++i)
        rows.push_back(fundHoldingJson(served[i], fund));
    return rows;
}

Array fundSectors(const SampleFund &fund)
{
    QHash<QString, double> sectors;
    // QHash has no dependable order, so the sector names are also collected in a list that can be
    // sorted.
    QStringList order;
    for (const FundServedHolding &holding : servedHoldings(fund)) {
        const SampleCompany *company = SampleUniverse::instance().company(holding.asset);
        // The wide fund's tail symbols are made up and match no company here, so their weight
        // gathers under Diversified.
        const QString sector = company ? company->sector : QStringLiteral("Diversified");
        // This check has to come before the addition below, because operator[] inserts the missing
        // key with a zero.
        if (!sectors.contains(sector))
            order.append(sector);
        sectors[sector] += holding.weight;
    }
    // Largest exposure first. Sectors with equal exposure may come out in either order.
    std::sort(order.begin(), order.end(), [&sectors](const QString &a, const QString &b) {
        return sectors.value(a) > sectors.value(b);
    });
    Array rows;
    for (const QString &sector : order)
        rows.push_back(
            Object {{"industry", jsonText(sector)}, {"exposure", sectors.value(sector)}});
    return rows;
}

Array fundCountries(const SampleFund &fund)
{
    // A fixed home bias with a little abroad that differs per fund.
    const double abroad = 4 + 10 * spread(fund.symbol);
    Array rows;
    rows.push_back(Object {{"country", "United States"}, {"weight_percentage", 100 - abroad}});
    rows.push_back(Object {{"country", "Canada"}, {"weight_percentage", abroad * 0.4}});
    rows.push_back(Object {{"country", "United Kingdom"}, {"weight_percentage", abroad * 0.35}});
    rows.push_back(Object {{"country", "Netherlands"}, {"weight_percentage", abroad * 0.25}});
    return rows;
}

Object fundProfile(const SampleFund &fund, const std::optional<Object> &quote, QDate day)
{
    const int served = int(servedHoldings(fund).size());
    // The stored expense ratio is a fraction and is served in percent, so 0.0003 becomes 0.03. The
    // inception year is derived from the symbol's spread: 0.5 gives 2004 + 9 = 2013.
    Object info {{"name", jsonText(fund.name)},
        {"description",
            jsonText(fund.name
                + QStringLiteral(" seeks to track a broad index of the companies it holds, "
                                 "weighted by market value and rebalanced every quarter."))},
        {"asset_class", "Equity"}, {"website", "https://funds.example.com"},
        {"etf_company", jsonText(fund.issuer)}, {"domicile", "US"},
        {"expense_ratio", fund.expenseRatio * 100}, {"assets_under_management", fund.assets},
        {"inception_date", isoDate(QDate(2004 + int(spread(fund.symbol) * 18), 3, 5))},
        {"nav_currency", "USD"}, {"holdings_count", served}, {"updated_at", isoDate(day)}};
    // Without a quote the two keys are left out, not set to null. The day's price stands in for
    // the net asset value and the day's volume for the average.
    if (quote) {
        info["nav"] = quote->at("price");
        info["avg_volume"] = quote->at("volume");
    }
    return info;
}

// favorite is the flag's value, while saysFavorite decides whether the answer has the flag at all.
// A client can tell a missing flag from false.
HttpResponse fundOverviewOf(const SampleFund &fund, bool favorite, bool saysFavorite, QDate day)
{
    const std::optional<Object> quote = quoteJson(fund.symbol, day);
    // A symbol ending in X is reported as a mutual fund and any other as an ETF.
    Object company {{"symbol", jsonText(fund.symbol)}, {"name", jsonText(fund.name)},
        {"type", fund.symbol.endsWith(u'X') ? "fund" : "etf"}};
    if (quote) {
        for (const char *key : {"price", "change", "volume"})
            company[key] = quote->at(key);
        // This key is renamed on the way, so it cannot join the loop above.
        company["changePercent"] = quote->at("change_percent");
    }
    const std::vector<FundServedHolding> served = servedHoldings(fund);
    Object answer {{"company", std::move(company)}, {"currency", "USD"},
        {"fund_info", fundProfile(fund, quote, day)},
        {"holdings", fundHoldingRows(served, fund, 0, kFundFirstHoldings)},
        {"holdings_count", served.size()}, {"sectors", fundSectors(fund)},
        {"country_weightings", fundCountries(fund)}};
    if (saysFavorite)
        answer["favorited"] = favorite;
    return HttpResponse::json(answer);
}

// Serves one page and tells the client where the next begins. With 500 holdings, offset 480 and
// limit 50, the page has 20 rows, next_offset is 500 and has_more is false. An offset of 600 gives
// no rows and comes back as next_offset, so the position never moves backwards.
HttpResponse fundHoldingsOf(const HttpRequest &request, const SampleFund &fund)
{
    const QUrlQuery query = request.query();
    const std::optional<qint64> offset = wholeNumber(
        query.queryItemValue(QStringLiteral("offset")), 0, std::numeric_limits<qint64>::max());
    const std::optional<qint64> limit
        = wholeNumber(query.queryItemValue(QStringLiteral("limit")), 1, kFundMaxHoldingsPage);
    if (!offset || !limit)
        return badRequest(QStringLiteral("Give offset from 0 and limit from 1 to 50."));
    const std::vector<FundServedHolding> served = servedHoldings(fund);
    const qint64 next = std::min<qint64>(*offset + *limit, qint64(served.size()));
    return HttpResponse::json(Object {{"symbol", jsonText(fund.symbol)},
        {"holdings", fundHoldingRows(served, fund, std::size_t(*offset), std::size_t(*limit))},
        {"holdings_count", served.size()}, {"next_offset", std::max(next, *offset)},
        {"has_more", next < qint64(served.size())}});
}

// Returns null when the path's symbol names no fund; both routes check for that before using the
// result.
const SampleFund *fundOf(const HttpRequest &request)
{
    return SampleUniverse::instance().fund(request.params.value(QStringLiteral("symbol")));
}

} // namespace

void installFundRoutes(SampleBackend &backend)
{
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    SampleFavorites &favorites = SampleFavorites::of(backend);
    // The overview needs the user's id for the favourite flag, so it uses userRoute; the holdings
    // route makes do with sessionRoute.
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/fund/{symbol}"),
        [&clock, &favorites](const HttpRequest &request, const QString &user) {
            const SampleFund *fund = fundOf(request);
            if (!fund)
                return unknownSymbol();
            // The dividend fund's answer leaves the favourite flag out.
            const bool saysFavorite = fund->symbol != QLatin1String("ODIV");
            return fundOverviewOf(
                *fund, favorites.symbols(user).contains(fund->symbol), saysFavorite, clock.day());
        });
    sessionRoute(backend, Method::Get, QStringLiteral("/api/v1/fund/{symbol}/holdings"),
        [](const HttpRequest &request) {
            const SampleFund *fund = fundOf(request);
            return fund ? fundHoldingsOf(request, *fund) : unknownSymbol();
        });

    // The technology fund's first quote of the backend's life is not live yet.
    auto warned = std::make_shared<bool>(false);
    backend.addGate([&backend, warned](const HttpRequest &request) -> std::optional<HttpResponse> {
        // An empty result lets the request carry on to its normal handling. The flag is tested
        // first, so once the warning is given the other checks are skipped. A request that
        // requireSession answers does not use the warning up.
        if (*warned || request.method != Method::Get
            || request.path() != QLatin1String("/api/v1/stocks/OTEC/quote")
            || SampleAccounts::of(backend).requireSession(request))
            return std::nullopt;
        *warned = true;
        return HttpResponse::json(Object {{"symbol", "OTEC"},
            {"warning", "Live quotes for OTEC are delayed; try again shortly."}});
    });
}

} // namespace orvex::sample
