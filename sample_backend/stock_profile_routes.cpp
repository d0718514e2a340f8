/*
 * Answers for a stock's overview, its peers and their quotes, its executives and their
 * biographies. Figures are worked out per request, and the one piece of state kept here is a
 * BiographyDesk shared by three routes: the kickoff enters a company, reading a biography moves
 * its countdown on, and the executives list only looks at it. The overview is gathered in a single
 * object, to which the quality, dividend, moat and valuation scores are added before it is wrapped
 * as a section.
 */
#include "sample_backend/market_routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/stock_route_parts.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

// Five fiscal years back from the last one, for the growth and return figures.
constexpr int kGrowthYears = 5;

// Key financials of the last fiscal year, whose fourth quarter is the last one reported, so
// that trailing twelve months and fiscal year agree.
Object keyFinancialsOf(const SampleCompany &company, QDate day, const CompanyFigures &figures)
{
    const PeriodFinancials year = financialsOf(company, {lastFiscalYear(day), 0});
    // Earnings per share come from the figures passed in, the other amounts from the fiscal year.
    Object keyFinancials {{"revenue", year.income.revenue}, {"eps", figures.eps},
        {"total_assets", year.balance.totalAssets}, {"total_debt", year.balance.totalDebt},
        {"cash_and_equivalents", year.balance.cashAndCashEquivalents}, {"currency", "USD"}};
    // The key is left out when there is no ratio, whereas the overview's forward_pe_ratio is sent
    // as null.
    if (figures.peRatio)
        keyFinancials["pe_ratio"] = *figures.peRatio;
    return keyFinancials;
}

// Growth and returns are fractions here, not percentages. The debt ratio looks at the last year
// only.
Object growthMetricsOf(const SampleCompany &company, QDate day)
{
    const int lastYear = lastFiscalYear(day);
    const PeriodFinancials last = financialsOf(company, {lastYear, 0});
    // Five years of growth need six year-ends: with 2024 as the last year, the base is 2019.
    const PeriodFinancials first = financialsOf(company, {lastYear - kGrowthYears, 0});
    double returnOnEquity = 0;
    // Starts one year after the base, so exactly five years are added up, 2020 to 2024 in the same
    // example. Each is divided by five as it is added, which makes the sum their average.
    for (int year = lastYear - kGrowthYears + 1; year <= lastYear; ++year) {
        const PeriodFinancials f = financialsOf(company, {year, 0});
        returnOnEquity += f.income.netIncome / f.balance.totalStockholdersEquity / kGrowthYears;
    }
    // A rate that cannot be worked out becomes null, so both growth keys are present in every
    // answer.
    const auto growth = [](double from, double to) {
        const std::optional<double> rate = compoundGrowth(from, to, kGrowthYears);
        return rate ? boost::json::value(*rate) : boost::json::value(nullptr);
    };
    return {{"revenue_growth", growth(first.income.revenue, last.income.revenue)},
        {"eps_growth", growth(first.income.epsDiluted, last.income.epsDiluted)},
        {"roe", returnOnEquity},
        {"debt_to_equity", last.balance.totalDebt / last.balance.totalStockholdersEquity}};
}

// Brings together the quote, the yearly figures and the company's fixed details. Several values go
// out under two names, such as name and company_name, or full_time_employees and employees.
HttpResponse overviewOf(const HttpRequest &, const SampleCompany &company, QDate day)
{
    const CompanyFigures figures = figuresOf(company, day);
    const SampleQuote quote = *SampleUniverse::instance().quote(company.symbol, day);
    // The last year of daily bars gives the day's average volume.
    const std::vector<DailyBar> year
        = SampleUniverse::instance().dailyBars(company.symbol, day.addDays(-365), day);
    double averageVolume = 0;
    for (const DailyBar &bar : year)
        averageVolume += bar.volume;
    // The lower limit of 1 avoids dividing by zero when there are no bars; the average is then 0.
    averageVolume /= double(std::max<std::size_t>(year.size(), 1));
    // This one number picks the city and the listing month and shifts the forward multiple. It
    // must not be negative, since it ends up in an array index.
    const double tilt = spread(company.symbol + QStringLiteral("overview"));
    static const char *const cities[][3] = {{"San Jose", "CA", "US"}, {"Austin", "TX", "US"},
        {"Boston", "MA", "US"}, {"Chicago", "IL", "US"}, {"Seattle", "WA", "US"}};
    // A tilt of 0.5 gives 50 % 5 = 0, the first city.
    const auto &city = cities[int(tilt * 100) % 5];
    // The first word of the name becomes the domain, so Ironwood Materials gives ironwood.
    // Lower-casing has to come before the filter, which would otherwise drop the capitals.
    QString domain = company.name.section(QLatin1Char(' '), 0, 0).toLower();
    domain.remove(QRegularExpression(QStringLiteral("[^a-z]")));
    // The listing year is twelve years after founding but no earlier than 1985, so a company
    // founded in 1960 shows 1985. With a tilt of 0.5 the month is 1 + 5, padded to 06, and a
    // multiple of 20 becomes a forward one of 20 * 0.9 = 18. The last dividend is a quarter of the
    // yearly amount.
    Object overview {{"symbol", jsonText(company.symbol)}, {"name", jsonText(company.name)},
        {"company_name", jsonText(company.name)}, {"type", "stock"}, {"currency", "USD"},
        {"image",
            jsonText(QStringLiteral("https://logos.orvextolvin.example/symbol/") + company.symbol
                + QStringLiteral(".png"))},
        {"website", jsonText(QStringLiteral("www.") + domain + QStringLiteral(".example"))},
        {"city", city[0]}, {"state", city[1]}, {"country", city[2]},
        {"full_time_employees", company.employees},
        {"ipo_date",
            jsonText(QStringLiteral("%1-%2-15")
                         .arg(std::max(company.founded + 12, 1985))
                         .arg(1 + int(tilt * 11), 2, 10, QLatin1Char('0')))},
        {"range",
            jsonText(QStringLiteral("%1 - %2")
                         .arg(quote.yearLow, 0, 'f', 2)
                         .arg(quote.yearHigh, 0, 'f', 2))},
        {"volume", quote.volume}, {"average_volume", std::round(averageVolume)},
        {"change", quote.change}, {"change_percentage", quote.changePercent},
        {"forward_pe_ratio",
            figures.peRatio ? boost::json::value(*figures.peRatio * (0.85 + 0.1 * tilt))
                            : boost::json::value(nullptr)},
        {"forward_dividend_yield", company.dividendPerShare / figures.price},
        {"last_dividend", company.dividendPerShare / 4}, {"exchange", jsonText(company.exchange)},
        {"sector", jsonText(company.sector)}, {"industry", jsonText(company.industry)},
        {"ceo", jsonText(company.ceo)}, {"description", jsonText(company.description)},
        {"founded", company.founded}, {"employees", company.employees}, {"price", figures.price},
        {"market_cap", figures.marketCap}, {"shares_outstanding", company.sharesOutstanding},
        {"beta", company.beta}, {"key_financials", keyFinancialsOf(company, day, figures)},
        {"growth_metrics", growthMetricsOf(company, day)}};
    // These three write into the same object, so they have to run before it is moved into the
    // section.
    addQualityAndDividendScores(overview, company, day);
    addMoatScores(overview, company);
    addValuationScores(overview, company, day);
    return section(company, day, std::move(overview));
}

// The pointers lead into the universe's own list and own nothing. The company is left out by
// address, so the caller must pass the list's element; a copy would turn up among its own peers.
std::vector<const SampleCompany *> peersOf(const SampleCompany &company)
{
    std::vector<const SampleCompany *> peers;
    for (const SampleCompany &other : SampleUniverse::instance().companies()) {
        if (&other != &company && other.sector == company.sector)
            peers.push_back(&other);
    }
    return peers;
}

HttpResponse peersSectionOf(const HttpRequest &, const SampleCompany &company, QDate day)
{
    Array peers;
    for (const SampleCompany *peer : peersOf(company)) {
        const CompanyFigures figures = figuresOf(*peer, day);
        // A peer without a quote still gets a row, holding only what is added below.
        Object row = quoteJson(peer->symbol, day).value_or(Object {});
        row["company_name"] = jsonText(peer->name);
        row["price_cagr"] = peer->revenueGrowth;
        if (figures.peRatio)
            row["pe_ratio"] = *figures.peRatio;
        peers.push_back(std::move(row));
    }
    // Has to be read before the array is moved away, as it tells the client that an empty list is
    // a real result.
    const bool none = peers.empty();
    return section(company, day, {{"confirmed_empty", none}, {"peers", std::move(peers)}});
}

// Gives just the quotes, keyed by symbol, for the same companies as the peers section. The day
// comes from the clock that also decides whether the market is open, so both describe the same
// moment.
HttpResponse peerQuotesOf(const SampleCompany &company, const SampleMarketClock &clock)
{
    Object quotes;
    for (const SampleCompany *peer : peersOf(company)) {
        const Object quote = quoteJson(peer->symbol, clock.day()).value_or(Object {});
        Object row;
        for (const char *key : {"price", "change", "change_percent", "market_cap"}) {
            // A field the quote does not have is skipped, where at() would throw.
            if (const auto *value = quote.if_contains(key))
                row[key] = *value;
        }
        quotes[jsonText(peer->symbol)] = std::move(row);
    }
    return HttpResponse::json(
        Object {{"market_open", sampleMarketStatus(clock.now()).at("is_open")},
            {"quotes", std::move(quotes)}});
}

// executivesOf fills this by position, so the order of the fields matters. Entries that leave out
// the last one have their biography from the start.
struct Executive {
    QString name;
    QString title;
    // In US dollars and not rounded; executiveJson rounds it for output.
    double pay = 0;
    // Also decides the year of joining in the biography.
    int yearBorn = 0;
    // The biography exists only once a kickoff has had it written.
    bool writtenOnRequest = false;
};

// Biographies written on request (the operating chief's at two companies), by company: after a
// kickoff the next reads find the biography still being written, then finished.
struct BiographyDesk {
    // How many reads of the biography answer running after a kickoff; the one after them finds it
    // finished.
    static constexpr int kReadsWhileWriting = 2;
    // A missing symbol means that no kickoff has happened, a positive count that the text is being
    // written, and 0 that it is finished.
    QHash<QString, int> readsLeft;

    // The default of -1 is essential: without it QHash would give 0 for an unknown symbol, which
    // would pass for finished.
    bool written(const QString &symbol) const { return readsLeft.value(symbol, -1) == 0; }
};

// The list sends this slug and executiveBioOf compares with it, so both must use this function.
// Only case and spaces change; other punctuation stays in the slug.
QString executiveSlug(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

std::vector<Executive> executivesOf(const SampleCompany &company)
{
    const QString officers[] = {QStringLiteral("Imogen Sallow"), QStringLiteral("Dario Feld"),
        QStringLiteral("Ruth Ambery"), QStringLiteral("Kenji Ostrow")};
    // Needs a spread from 0 up to but not including 1, or the index would leave the array: 0.5
    // gives 2 of the four officers.
    const int pick = int(spread(company.symbol) * std::size(officers));
    // Pay grows with revenue: at 50 billion the scale is 5, and the chief executive gets 4 million
    // times 6, or 24 million.
    const double scale = company.revenue / 1e10;
    // The operating chief is the next officer after the finance chief, wrapping from the last to
    // the first, so the two posts cannot go to the same person. Only that entry can need its
    // biography written on request.
    return {{company.ceo, QStringLiteral("Chief Executive Officer"), 4e6 * (1 + scale), 1966},
        {officers[pick], QStringLiteral("Chief Financial Officer"), 2.1e6 * (1 + scale), 1974},
        {officers[(pick + 1) % std::size(officers)], QStringLiteral("Chief Operating Officer"),
            1.8e6 * (1 + scale), 1979,
            company.symbol == QLatin1String("JNPR.B") || company.symbol == QLatin1String("PRSM")}};
}

// The caller decides whether there is a biography, since the list asks the desk while
// executiveBioOf goes by the status it has just worked out.
Object executiveJson(const Executive &executive, bool hasBio)
{
    return {{"name", jsonText(executive.name)}, {"title", jsonText(executive.title)},
        {"slug", jsonText(executiveSlug(executive.name))}, {"pay", std::round(executive.pay)},
        {"currency_pay", "USD"}, {"year_born", executive.yearBorn}, {"has_bio", hasBio}};
}

// A biography in the card's own Markdown: headings, paragraphs with emphasis and a cashtag,
// bullets and a quote.
QString biographyOf(const Executive &executive, const SampleCompany &company)
{
    // Falls between 2008 and 2018: for 1966 the remainder is 8, which gives 2016, with the present
    // post following in 2020.
    const int joined = 2008 + int(executive.yearBorn % 11);
    // The calls to arg fill the lowest remaining markers, so their order must follow the
    // numbering: name and company together for %1 and %2, then the years and the title, then the
    // symbol. The cashtag loses its dot and is cut to five characters, which turns JNPR.B into
    // JNPRB.
    return QStringLiteral(
        "## Career\n\n"
        "%1 joined **%2** in %3 and became %4 in %5. Before that, %1 spent a decade in "
        "*operating roles* at suppliers and customers of the industry.\n\n"
        "### At %2\n\n"
        "- Leads the company's long-range plan and its capital allocation.\n"
        "- Oversees the businesses that make up most of $%6's revenue.\n"
        "- Sits on the board's strategy committee.\n\n"
        "> \"We invest through the cycle and measure ourselves over decades.\"\n\n"
        "### Education\n\n"
        "%1 holds degrees in engineering and business administration.")
        .arg(executive.name, company.name)
        .arg(joined)
        .arg(executive.title)
        .arg(joined + 4)
        .arg(QString(company.symbol).remove(QLatin1Char('.')).left(5));
}

// Finds the executive by slug and reports how far the biography is. For one written on request the
// read itself moves the work on: after a kickoff the first two reads answer running and the third
// carries the text.
HttpResponse executiveBioOf(
    const HttpRequest &request, const SampleCompany &company, BiographyDesk &desk)
{
    const QString slug = request.params.value(QStringLiteral("slug"));
    for (const Executive &executive : executivesOf(company)) {
        if (executiveSlug(executive.name) != slug)
            continue;
        // Stays as it is for biographies that exist from the start and for a countdown that has
        // reached 0.
        QString status = QStringLiteral("completed");
        if (executive.writtenOnRequest) {
            const auto writing = desk.readsLeft.find(company.symbol);
            if (writing == desk.readsLeft.end())
                status = QStringLiteral("unavailable");
            else if (*writing > 0) {
                // Lowers the stored count through the iterator. The read that brings it to 0 still
                // answers running, although the executives list reports the biography as present
                // from then on.
                --*writing;
                status = QStringLiteral("running");
            }
        }
        // The text and summary go out only with a completed status; before that the client gets
        // the executive's details and the status alone.
        const bool hasBio = status == QLatin1String("completed");
        Object data = executiveJson(executive, hasBio);
        Object bio {{"status", jsonText(status)}};
        if (hasBio) {
            const QString summary = executive.name + QStringLiteral(" is ") + company.name
                + QStringLiteral("'s ") + executive.title + u'.';
            data["bio_summary"] = jsonText(summary);
            bio["bio_markdown"] = jsonText(biographyOf(executive, company));
            bio["summary"] = jsonText(summary);
        }
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"slug", jsonText(slug)},
                {"status", jsonText(status)}, {"data", std::move(data)}, {"bio", std::move(bio)}});
    }
    return notFound(QStringLiteral("No executive of that name."));
}

// Every gap along the way counts as no: no session, no account for the user, no flag, or a flag
// that is not a boolean.
bool isAdministrator(SampleBackend &backend, const HttpRequest &request)
{
    const std::optional<QString> user = SampleAccounts::of(backend).sessionUser(request);
    const auto row = user ? SampleAccounts::of(backend).user(*user) : std::nullopt;
    // Points into row, which therefore has to stay alive until the flag has been read.
    const boost::json::value *admin = row ? row->if_contains("is_admin") : nullptr;
    // The type is tested first because get_bool does not check it.
    return admin && admin->is_bool() && admin->get_bool();
}

} // namespace

void installStockProfileRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/overview", forCompany(backend, overviewOf));
    stockGet(backend, "/api/v1/stock/{symbol}/sections/peers", forCompany(backend, peersSectionOf));
    // The clock is held by reference, so it must outlive the route.
    stockGet(backend, "/api/v1/stock/{symbol}/peers/quotes",
        forCompany(backend,
            [&clock = SampleMarketClock::of(backend)](const HttpRequest &,
                const SampleCompany &company, QDate) { return peerQuotesOf(company, clock); }));
    // Shared by the list, the biography and the kickoff handlers, so that a kickoff on one route
    // shows on the others.
    auto desk = std::make_shared<BiographyDesk>();
    stockGet(backend, "/api/v1/stock/{symbol}/sections/executives",
        forCompany(backend, [desk](const HttpRequest &, const SampleCompany &company, QDate day) {
            // Looking at the list does not lower the countdown; only reading the biography does.
            Array executives;
            for (const Executive &executive : executivesOf(company))
                executives.push_back(executiveJson(
                    executive, !executive.writtenOnRequest || desk->written(company.symbol)));
            return section(company, day, {{"executives", std::move(executives)}});
        }));
    stockGet(backend, "/api/v1/stock/{symbol}/executive/{slug}",
        forCompany(
            backend, [desk](const HttpRequest &request, const SampleCompany &company, QDate) {
                return executiveBioOf(request, company, *desk);
            }));
    // Writing biographies costs the service money: anyone may have a missing one written, once;
    // writing existing ones again is for administrators only, whatever the client shows.
    stockPost(backend, "/api/v1/stock/{symbol}/executives/kickoff",
        forCompany(backend,
            [&backend, desk](const HttpRequest &request, const SampleCompany &company, QDate) {
                const std::vector<Executive> executives = executivesOf(company);
                // True only before the first kickoff, and only for a company with a biography
                // written on request. It turns false as soon as the company is on the desk, even
                // while the text is still being written, so a second kickoff already needs an
                // administrator.
                const bool missing = !desk->readsLeft.contains(company.symbol)
                    && std::any_of(executives.cbegin(), executives.cend(),
                        [](const Executive &executive) { return executive.writtenOnRequest; });
                if (!missing && !isAdministrator(backend, request))
                    return HttpResponse::error(403,
                        QStringLiteral("Only administrators can start biography generation."),
                        QStringLiteral("admin_required"));
                // An administrator's later kickoff leaves the countdown untouched, so a finished
                // biography stays readable.
                if (missing)
                    desk->readsLeft.insert(company.symbol, BiographyDesk::kReadsWhileWriting);
                // The first kickoff queues the one missing biography; an administrator's repeat
                // reports all three executives.
                return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
                    {"status", "started"}, {"queued", missing ? 1 : int(executives.size())}});
            }));
}

} // namespace orvex::sample
