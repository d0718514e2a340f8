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

// Fictional investors whose portfolios are companies of the universe.
struct SampleGuru {
    const char *slug;
    const char *name;
    const char *shortName;
    const char *description;
    const char *cik;
    double aum;
    int firstPick; // the portfolio takes every `stride`-th company from here
    int stride;
};

const SampleGuru sampleGurus[]
    = {{"harlan-voss", "Harlan Voss Capital Partners", "Harlan Voss",
           "A patient value investor holding few, large positions.", "0001900001", 1.2e11, 0, 2},
        {"selma-arkwright", "Arkwright Growth Management", "Selma Arkwright",
            "Backs fast-growing businesses early and holds them for years.", "0001900002", 4.5e10,
            1, 2},
        {"renn-halvorsen", "Renn & Halvorsen Asset Management", nullptr,
            "A diversified quality portfolio with a dividend tilt.", "0001900003", 8e9, 0, 3}};

struct Position {
    const SampleCompany *company;
    double weight; // percent
};

std::vector<Position> portfolioOf(const SampleGuru &guru)
{
    const auto &companies = SampleUniverse::instance().companies();
    std::vector<Position> positions;
    for (std::size_t i = std::size_t(guru.firstPick); i < companies.size(); i += guru.stride)
        positions.push_back({&companies[i], 0});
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
    const int quarter = (today.month() - 1) / 3;
    return quarter == 0 ? std::pair {today.year() - 1, 4} : std::pair {today.year(), quarter};
}

Object guruSummary(const SampleGuru &guru, QDate today)
{
    const std::vector<Position> positions = portfolioOf(guru);
    const auto [year, quarter] = reportedQuarter(today);
    double top5 = 0;
    for (std::size_t i = 0; i < positions.size() && i < 5; ++i)
        top5 += positions[i].weight;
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
    // The third manager's latest report names no quarter, only its filing date.
    if (guru.firstPick == 0 && guru.stride == 3)
        summary.erase("latest_quarter");
    return summary;
}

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
    for (const SampleGuru &guru : sampleGurus) {
        if (slug != QLatin1String(guru.slug))
            continue;
        Object page = guruSummary(guru, today);
        const std::vector<Position> positions = portfolioOf(guru);
        Array holdings, trades;
        // Each position says what the manager did with it this quarter.
        const char *moves[] = {"hold", "increased", "new", "decreased", "hold", "sold"};
        for (std::size_t i = 0; i < positions.size(); ++i)
            holdings.push_back(holdingJson(positions[i], guru, moves[i % std::size(moves)]));
        const char *actions[] = {"new", "increased", "increased", "decreased"};
        for (std::size_t i = 0; i < positions.size() && i < std::size(actions); ++i)
            trades.push_back(holdingJson(positions[positions.size() - 1 - i], guru, actions[i]));
        page["holdings"] = std::move(holdings);
        page["trades"] = std::move(trades);
        return HttpResponse::json(page);
    }
    return notFound(QStringLiteral("We could not find that investor."));
}

HttpResponse guruConsensusAnswer(QDate today)
{
    struct Held {
        const SampleCompany *company = nullptr;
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
