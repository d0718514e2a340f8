/*
 * Serves fictional investors, their portfolios and the stocks that several of them hold. The
 * portfolios are not stored: portfolioOf derives each one from the table entry's start, stride and
 * size over a shared pool of names, so the list, page and consensus answers agree with each other.
 * Dates and quarters follow from the market clock's day. Positions point into the pool, which is
 * built once and stays unchanged for the life of the process.
 */
#include "sample_backend/guru_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/sample_market_data.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

// Fictional investors whose portfolios are companies of the universe, then smaller listings.
struct SampleGuru {
    const char *slug;
    const char *name;
    // May be null. The summary then sends a null short_name, and the consensus list falls back on
    // the full name.
    const char *shortName;
    const char *description;
    const char *cik;
    // Total value of the portfolio; a position's market value is its weight's share of this.
    double aum;
    // Zero-based index into the pool.
    int firstPick; // the portfolio takes every `stride`-th name of the pool from here
    int stride;
    // Number of names to hold, capped at the pool's size.
    int positions;
    bool reportsQuarter = true; // a report may name only its filing date
};

// The order here is the order of the list answer, and it also settles the order of names and ties
// in the consensus answer.
const SampleGuru sampleGurus[] = {
    {"harlan-voss", "Harlan Voss Capital Partners", "Harlan Voss",
        "A patient value investor holding few, large positions.", "0001900001", 1.2e11, 0, 2, 25},
    {"selma-arkwright", "Arkwright Growth Management", "Selma Arkwright",
        "Backs fast-growing businesses early and holds them for years.", "0001900002", 4.5e10, 1, 2,
        40},
    {"renn-halvorsen", "Renn & Halvorsen Asset Management", nullptr,
        "A diversified quality portfolio with a dividend tilt.", "0001900003", 8e9, 0, 3, 60,
        false},
    {"odile-marchetti", "Marchetti Family Office", "Odile Marchetti",
        "Owns cash-generative businesses and rarely trades.", "0001900004", 2.3e10, 2, 1, 32},
    {"bram-okonkwo", "Okonkwo Global Investors", "Bram Okonkwo",
        "Global contrarian buying sectors others have left.", "0001900005", 6.1e10, 3, 3, 75},
    {"tessaly-park", "Tessaly Park Capital", nullptr,
        "Long-only technology and healthcare specialist.", "0001900006", 1.4e10, 0, 1, 48},
    {"ivo-lindgren", "Lindgren & Sons Investment Counsel", "Ivo Lindgren",
        "Third-generation stewards of a dividend portfolio.", "0001900007", 3.2e9, 5, 2, 90},
    {"maren-coldwater", "Coldwater Partners", "Maren Coldwater",
        "Event-driven positions in restructurings and spin-offs.", "0001900008", 9.7e9, 4, 5, 28},
    {"anselm-reyes", "Reyes Capital Management", "Anselm Reyes",
        "Quantitative value across small and mid caps.", "0001900009", 5.5e9, 1, 1, 120},
    {"juno-whitcombe", "Whitcombe Quality Fund", "Juno Whitcombe",
        "High-return businesses bought at fair prices.", "0001900010", 7.8e10, 6, 2, 35},
    {"caspar-ndiaye", "Ndiaye Emerging Growth", "Caspar Ndiaye",
        "Early growth companies with founders at the helm.", "0001900011", 2.1e9, 7, 3, 55},
    {"freya-albescu", "Albescu Macro & Equity", "Freya Albescu",
        "Equity book of a macro manager, concentrated in energy and banks.", "0001900012", 3.9e10,
        8, 4, 30},
};

// A company a manager may hold: the universe's, then smaller listings with no pages of their own.
struct Holdable {
    QString symbol;
    QString name;
};

// The universe's companies come first, so low start indexes and small strides favour them. Callers
// keep pointers to the entries and compare them by address, so the vector must not change once
// built.
const std::vector<Holdable> &holdablePool()
{
    static const std::vector<Holdable> pool = [] {
        std::vector<Holdable> names;
        for (const SampleCompany &company : SampleUniverse::instance().companies())
            names.push_back({company.symbol, company.name});
        const char *const first[]
            = {"Aster", "Birchwood", "Cobalt", "Driftwood", "Everly", "Fairhaven", "Granite",
                "Heron", "Ironbark", "Juniper", "Kestrel", "Larkspur", "Meridian", "Northgate",
                "Oakridge", "Pinecrest", "Quarry", "Redwater", "Stonebridge", "Tidewater"};
        const char *const second[][2] = {{"Holdings", "H"}, {"Industries", "I"}, {"Systems", "S"},
            {"Brands", "B"}, {"Resources", "R"}};
        // Joins each suffix with each of the 20 words, which gives 100 extra names.
        for (const auto &[suffix, letter] : second)
            for (const char *word : first)
                names.push_back(
                    {QString::fromLatin1(word).left(3).toUpper() + QLatin1String(letter),
                        QString::fromLatin1(word) + u' ' + QLatin1String(suffix)});
        return names;
    }();
    return pool;
}

struct Position {
    const Holdable *company;
    double weight; // percent
};

// Picks the names and then gives them weights that fall with rank and add up to 100. The same guru
// always gets the same portfolio, largest position first, and callers rely on that order.
std::vector<Position> portfolioOf(const SampleGuru &guru)
{
    const std::vector<Holdable> &pool = holdablePool();
    std::vector<Position> positions;
    std::vector<bool> taken(pool.size());
    // Steps through the pool and, where a step lands on a name already held, takes the next.
    std::size_t at = std::size_t(guru.firstPick);
    // Stopping at the pool's size also guarantees that the inner search finds a free entry;
    // without that bound it would circle forever once the pool was used up.
    while (positions.size() < std::size_t(guru.positions) && positions.size() < pool.size()) {
        at %= pool.size();
        // With start 0 and stride 2 over a pool of even size, the walk takes 0, 2, 4 and so on,
        // wraps to 0, finds it taken, moves to 1 and goes on with 3 and 5.
        while (taken[at])
            at = (at + 1) % pool.size();
        taken[at] = true;
        positions.push_back({&pool[at], 0});
        at += std::size_t(guru.stride);
    }
    // Weights go as 1, 1/2, 1/3 and so on. For three positions the total is 1.833, which gives
    // about 54.5, 27.3 and 18.2 percent.
    double total = 0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        total += 1.0 / (i + 1);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i].weight = 100.0 / (i + 1) / total;
    return positions;
}

// The last completed calendar quarter on `today`, which the latest holdings reports cover.
std::pair<int, int> reportedQuarter(QDate today)
{
    // The zero-based number of the current quarter equals the one-based number of the quarter
    // before it. A day in May gives 4 / 3 = 1, the first quarter; a day in February gives 0, which
    // becomes the fourth quarter of the previous year.
    const int quarter = (today.month() - 1) / 3;
    return quarter == 0 ? std::pair {today.year() - 1, 4} : std::pair {today.year(), quarter};
}

Object guruSummary(const SampleGuru &guru, QDate today)
{
    const std::vector<Position> positions = portfolioOf(guru);
    const auto [year, quarter] = reportedQuarter(today);
    // The weights depend only on the number of positions, so the concentration label does too.
    // With 25 names the top five hold 2.283 / 3.816, or 59.8 percent, which is still Diversified;
    // 24 names would give 60.5.
    double top5 = 0;
    for (std::size_t i = 0; i < positions.size() && i < 5; ++i)
        top5 += positions[i].weight;
    // Starts from the first day of the quarter's last month. For the first quarter, March 1 plus
    // two months is May 1, and 18 days back is April 13. For the fourth quarter the date moves
    // into January of the next year.
    const QDate filed = QDate(year, quarter * 3, 1).addMonths(2).addDays(-18);
    Object summary {{"slug", guru.slug}, {"name", guru.name}, {"description", guru.description},
        {"cik", guru.cik}, {"aum_approx", guru.aum}, {"latest_year", year},
        {"latest_quarter", quarter}, {"latest_filing_date", isoDate(filed)},
        {"concentration_label", top5 > 60 ? "Concentrated" : "Diversified"},
        {"top5_weight_pct", top5}, {"holdings_total", positions.size()},
        {"portfolio_summary",
            Object {{"position_count", positions.size()}, {"new_buys", 1}, {"sold_count", 1},
                {"increased_count", 2}, {"decreased_count", 1}}}};
    summary["short_name"] = guru.shortName ? boost::json::value(guru.shortName) : nullptr;
    // The key is removed altogether, so clients see the year and filing date but no quarter.
    if (!guru.reportsQuarter)
        summary.erase("latest_quarter");
    return summary;
}

// A null action leaves the key out, as the list answer does. Market values are rounded to whole
// units: 10 percent of 8e9 is 800,000,000.
Object holdingJson(const Position &position, const SampleGuru &guru, const char *action)
{
    Object row {{"symbol", jsonText(position.company->symbol)},
        {"security_name", jsonText(position.company->name)},
        {"market_value", std::round(guru.aum * position.weight / 100)},
        {"weight_pct", position.weight}};
    if (action)
        row["action"] = action;
    return row;
}

HttpResponse guruPage(const HttpRequest &request, QDate today)
{
    const QString slug = request.params.value(QStringLiteral("slug"));
    // The slug has to match exactly, including case. A slug that matches no entry falls through to
    // the not-found answer.
    for (const SampleGuru &guru : sampleGurus) {
        if (slug != QLatin1String(guru.slug))
            continue;
        Object page = guruSummary(guru, today);
        const std::vector<Position> positions = portfolioOf(guru);
        Array holdings, trades;
        // Each position says what the manager did with it this quarter.
        const char *moves[] = {"hold", "increased", "new", "decreased", "hold", "sold"};
        // The moves repeat every six positions, so positions 0, 4 and 6 say hold and position 1
        // says increased.
        for (std::size_t i = 0; i < positions.size(); ++i)
            holdings.push_back(holdingJson(positions[i], guru, moves[i % std::size(moves)]));
        const char *actions[] = {"new", "increased", "increased", "decreased"};
        // Trades are taken from the small end of the portfolio: the last position is new, and the
        // two before it are increased. The size check keeps the index from running below zero in a
        // portfolio of fewer than four.
        for (std::size_t i = 0; i < positions.size() && i < std::size(actions); ++i)
            trades.push_back(holdingJson(positions[positions.size() - 1 - i], guru, actions[i]));
        page["holdings"] = std::move(holdings);
        page["trades"] = std::move(trades);
        return HttpResponse::json(page);
    }
    return notFound(QStringLiteral("We could not find that investor."));
}

// Gathers the managers' positions per company, then lists the companies held by at least two, most
// widely held first.
HttpResponse guruConsensusAnswer(QDate today)
{
    // Running totals for one company. names has one entry per holder, so its size doubles as the
    // holder count.
    struct Held {
        const Holdable *company = nullptr;
        double value = 0;
        double weights = 0;
        Array names;
    };
    std::vector<Held> held;
    for (const SampleGuru &guru : sampleGurus) {
        for (const Position &position : portfolioOf(guru)) {
            auto entry = std::find_if(held.begin(), held.end(),
                [&](const Held &h) { return h.company == position.company; });
            if (entry == held.end())
                entry = held.insert(held.end(), Held {position.company});
            entry->value += std::round(guru.aum * position.weight / 100);
            entry->weights += position.weight;
            entry->names.push_back(
                boost::json::string(guru.shortName ? guru.shortName : guru.name));
        }
    }
    // A stable sort keeps companies with equally many holders in the order they were first met, so
    // the answer does not vary between requests.
    std::stable_sort(held.begin(), held.end(),
        [](const Held &a, const Held &b) { return a.names.size() > b.names.size(); });
    Array stocks;
    for (const Held &entry : held) {
        if (entry.names.size() < 2)
            continue;
        stocks.push_back(Object {{"symbol", jsonText(entry.company->symbol)},
            {"security_name", jsonText(entry.company->name)}, {"guru_count", entry.names.size()},
            {"total_market_value", entry.value},
            {"avg_weight_pct", entry.weights / double(entry.names.size())},
            {"guru_names", entry.names}});
    }
    const auto [year, quarter] = reportedQuarter(today);
    return HttpResponse::json(
        Object {{"as_of_label", jsonText(QStringLiteral("Q%1 %2").arg(quarter).arg(year))},
            {"total_gurus", std::size(sampleGurus)}, {"consensus_stocks", std::move(stocks)}});
}

} // namespace

void installGuruRoutes(SampleBackend &backend)
{
    // Registers a GET route that requires a session. The helper is used only during this call,
    // while the handlers keep a reference to the clock, which must outlive them.
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    get("/api/v1/gurus", [&clock](const HttpRequest &) {
        Array gurus;
        for (const SampleGuru &guru : sampleGurus) {
            Object summary = guruSummary(guru, clock.day());
            Array top;
            const std::vector<Position> positions = portfolioOf(guru);
            // The list shows the three largest positions without an action; the page route serves
            // the whole portfolio under the same key.
            for (std::size_t i = 0; i < positions.size() && i < 3; ++i)
                top.push_back(holdingJson(positions[i], guru, nullptr));
            summary["holdings"] = std::move(top);
            gurus.push_back(std::move(summary));
        }
        return HttpResponse::json(gurus);
    });
    get("/api/v1/gurus/consensus",
        [&clock](const HttpRequest &) { return guruConsensusAnswer(clock.day()); });
    get("/api/v1/gurus/{slug}/page",
        [&clock](const HttpRequest &request) { return guruPage(request, clock.day()); });
}

} // namespace orvex::sample
