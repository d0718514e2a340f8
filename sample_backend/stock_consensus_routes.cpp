/*
 * Serves analyst ratings with price targets, and a list of single target changes, for one company.
 * Both answers derive their numbers from the company's price on the day and from spread values
 * keyed by its symbol, so nothing is stored between requests. One company is left uncovered and
 * gets null sections or an empty list instead of numbers.
 */
#include "sample_backend/request_arguments.h"
#include "sample_backend/stock_route_parts.h"

#include <cmath>

namespace orvex::sample {

namespace {

using Array = boost::json::array;
using Object = boost::json::object;

// The one company no analyst covers.
constexpr auto kUncovered = "RVRS";

HttpResponse consensusOf(const HttpRequest &, const SampleCompany &company, QDate day)
{
    if (company.symbol == QLatin1String(kUncovered))
        return HttpResponse::json(Object {
            {"symbol", jsonText(company.symbol)}, {"analyst", nullptr}, {"price_target", nullptr}});
    const double price = figuresOf(company, day).price;
    // One value drives the rating counts and the targets, so they lean the same way. A tilt of 0.5
    // gives 7 strong buys, 9 buys, 8 holds, 2 sells and no strong sell, as the int casts cut off
    // fractions.
    const double tilt = spread(company.symbol + QStringLiteral("consensus"));
    Object analyst {{"strong_buy", int(3 + 9 * tilt)}, {"buy", int(6 + 6 * tilt)},
        {"hold", int(12 - 8 * tilt)}, {"sell", int(3 - 2 * tilt)},
        {"strong_sell", tilt < 0.3 ? 2 : 0}, {"updated_at", isoDate(day.addDays(-1))}};
    // Some companies carry the data provider's own word, the rest leave it to the client.
    if (spread(company.symbol + QStringLiteral("word")) > 0.6)
        analyst["consensus"] = tilt > 0.6 ? "Outperform" : "Market Perform";
    // At a price of 100 and a tilt of 0.5 the targets are 135 high, 75 low, 107.5 consensus and
    // 106 median; the consensus alone keeps cents.
    return HttpResponse::json(
        Object {{"symbol", jsonText(company.symbol)}, {"analyst", std::move(analyst)},
            {"price_target",
                Object {{"target_high", std::round(price * (1.25 + 0.2 * tilt))},
                    {"target_low", std::round(price * (0.7 + 0.1 * tilt))},
                    {"target_consensus", std::round(price * (1 + 0.15 * tilt) * 100) / 100},
                    {"target_median", std::round(price * (1 + 0.12 * tilt))},
                    {"updated_at", isoDate(day.addDays(-1))}}}});
}

struct Desk {
    const char *firm;
    // May be null, which becomes a JSON null in the row; the code must not build a string from it
    // unchecked.
    const char *analyst;
};

HttpResponse priceTargetNewsOf(const HttpRequest &request, const SampleCompany &company, QDate day)
{
    // Checked before coverage, so a bad limit is an error for the uncovered company too.
    const std::optional<qint64> limit
        = wholeNumber(request.query().queryItemValue(QStringLiteral("limit")), 1, 100);
    if (!limit)
        return badRequest(QStringLiteral("The limit must be a number from 1 to 100."));
    if (company.symbol == QLatin1String(kUncovered))
        return HttpResponse::json(Object {{"price_target_news", Array {}}});
    static constexpr Desk desks[] {{"Halden Securities", "Mara Ilves"},
        {"Norrow Capital", "Norrow Capital"}, {"Brightwater Research", "Tomas Greve"},
        {"Keswick & Lyle", "Ada Renholm"}, {"Ostrava Partners", nullptr},
        {"Pellam Bank", "Joel Sarrin"}};
    const double price = figuresOf(company, day).price;
    Array changes;
    // Each desk published twice: a recent target over an older one.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < int(std::size(desks)); ++i) {
            // Leaves the inner loop only; the second round then stops at its first desk. Six desks
            // in two rounds give 12 rows at most, whatever higher limit is asked for.
            if (qint64(changes.size()) >= *limit)
                break;
            // Symbol and firm together seed the row; the suffixes "p" and "d" draw separate values
            // for the older target's cut and for the date.
            const QString key = company.symbol + QString::fromLatin1(desks[i].firm);
            // The last term is zero in round 0, so it changes just the older target.
            const double target = std::round(price
                * (0.9 + 0.4 * spread(key) - 0.06 * round * spread(key + QStringLiteral("p"))));
            // The second round starts 24 days further back: desk 2 in round 1 with a spread of 0.5
            // lands 24 + 4 + 3 = 31 days ago.
            const int daysAgo = round * 24 + 2 * i + int(6 * spread(key + QStringLiteral("d")));
            // Desk and round keep the links of one company apart, as in "2-1".
            const std::string slug = std::to_string(i) + "-" + std::to_string(round);
            changes.push_back(Object {
                {"published_date", isoDate(day.addDays(-daysAgo)) + "T13:30:00Z"},
                {"analyst_company", desks[i].firm},
                {"analyst_name",
                    desks[i].analyst ? boost::json::value(desks[i].analyst) : boost::json::value()},
                {"price_target", target}, {"price_when_posted", std::round(price * 100) / 100},
                {"news_title",
                    std::string(desks[i].firm) + " sets a $" + std::to_string(int(target))
                        + " target on " + jsonText(company.name)},
                {"news_url",
                    "https://news.example.com/" + jsonText(company.symbol.toLower()) + "/targets/"
                        + slug},
                {"news_publisher", "Orvex Wire"}});
        }
    }
    return HttpResponse::json(Object {{"price_target_news", std::move(changes)}});
}

} // namespace

void installStockConsensusRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/consensus", forCompany(backend, consensusOf));
    stockGet(backend, "/api/v1/stock/{symbol}/price-target-news",
        forCompany(backend, priceTargetNewsOf));
}

} // namespace orvex::sample
