/*
 * Holds an invented market of companies, funds, indices and commodities, and computes its prices
 * instead of storing them. The record lists are filled once, when instance() is first called. The
 * first request for a symbol makes series() derive a shape from its record, generate all daily
 * bars from a seed based on the symbol, and keep them; quotes and bar ranges are then read from
 * that kept series. The random state is passed along by reference, so results depend on the number
 * and order of draws as well as on the seed. Reordering draws changes prices.
 */
#include "sample_backend/sample_universe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace orvex::sample {

namespace {

// Each random walk takes its first step here, so moving this date shifts every later draw and with
// it the history of every symbol.
const QDate seriesStart(2010, 1, 4);
constexpr double yearTradingDays = 252;

// splitmix64: a fixed, well-mixed sequence from any seed.
std::uint64_t mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// Folds in one UTF-16 unit at a time, relying on unsigned overflow to wrap. Letter case changes
// the seed, so "orcd" and "ORCD" would start different sequences; series() upper-cases the symbol
// before it gets here.
std::uint64_t seedOf(const QString &symbol)
{
    std::uint64_t seed = 1469598103934665603ULL;
    for (const QChar c : symbol)
        seed = (seed ^ c.unicode()) * 1099511628211ULL;
    return seed;
}

// Uniform in [0, 1).
double uniform(std::uint64_t &state)
{
    // The mixed value becomes the next state, so each call moves the caller's sequence on by one
    // step. Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor is
    // 2^-53, so the largest result is still below 1.
    state = mix(state);
    return double(state >> 11) * (1.0 / 9007199254740992.0);
}

// Standard normal (Box-Muller).
double normal(std::uint64_t &state)
{
    // The floor keeps the logarithm finite when the draw is 0 and limits results to about 7.4 in
    // size. Each call uses two draws, taken in separate statements because the evaluation order
    // inside one expression is not fixed.
    const double u1 = std::max(uniform(state), 1e-12);
    const double u2 = uniform(state);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

bool tradingDay(QDate day)
{
    // Monday to Friday are 1 to 5. Holidays are not left out, which matches recentTradingDays in
    // the news code, so the days listed there have bars of their own within the generated span.
    return day.dayOfWeek() <= 5;
}

double roundedCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The shape of one series: where it ends up today, how much it moves, how much it trades.
struct SeriesShape {
    double lastPrice = 100;
    double yearlyDrift = 0.08;
    double dailyVolatility = 0.015;
    double dailyVolume = 1e6;
};

// The day on which a series closes at its shape's last price. Moving it rescales whole histories
// without changing their daily proportions, apart from rounding.
const QDate anchorDay(2026, 12, 11);

// Works in two passes over one random sequence. The first walks the closes as logarithms, the
// second turns them into prices and draws opens, ranges and volumes. As the second pass starts
// drawing where the first stopped, a later end date keeps the closes of existing days but changes
// their opens, highs, lows and volumes.
std::vector<DailyBar> generate(const QString &symbol, const SeriesShape &shape, QDate until)
{
    std::uint64_t state = seedOf(symbol);
    std::vector<double> closes;
    std::vector<QDate> days;
    double logPrice = 0;
    const double drift = shape.yearlyDrift / yearTradingDays;
    for (QDate day = seriesStart; day <= until; day = day.addDays(1)) {
        if (!tradingDay(day))
            continue;
        // Steps are added in logarithms, so they act as proportions and the price cannot turn
        // negative. A yearly drift of 0.08 adds about 0.00032 a trading day.
        logPrice += drift + shape.dailyVolatility * normal(state);
        closes.push_back(logPrice);
        days.push_back(day);
    }
    // Scale so that the series stands at the shape's price on the anchor day, whatever the walk
    // did, so prices stay plausible for today.
    const auto anchor = std::upper_bound(days.begin(), days.end(), anchorDay);
    // upper_bound finds the first day after the anchor, so the entry before it is the last trading
    // day up to the anchor. With a last price of 100, whose logarithm is 4.605, and a walk
    // standing at 1.2, the offset is 3.405, and adding it to each close lands the anchor day on
    // 100. A series that begins after the anchor has no such entry and is left unshifted.
    const double offset = anchor == days.begin()
        ? 0
        : std::log(shape.lastPrice) - closes[std::size_t(anchor - days.begin()) - 1];
    std::vector<DailyBar> bars;
    bars.reserve(closes.size());
    // The first bar has no day before it, so it opens around its own close.
    double previous = closes.empty() ? shape.lastPrice : std::exp(closes.front() + offset);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double close = roundedCents(std::exp(closes[i] + offset));
        // The opening gap is measured from the previous close at 0.3 of the daily volatility: 100
        // with a volatility of 0.015 and a draw of 1 opens at 100.45.
        const double open
            = roundedCents(previous * (1 + 0.3 * shape.dailyVolatility * normal(state)));
        // The same distance is added above the higher and taken below the lower of open and close,
        // so both lie within the day's range. A close of 200, a volatility of 0.015 and a draw of
        // 1 give 1.80 each way.
        const double spread = std::abs(normal(state)) * shape.dailyVolatility * close * 0.6;
        DailyBar bar;
        bar.date = days[i];
        bar.open = open;
        bar.close = close;
        bar.high = roundedCents(std::max(open, close) + spread);
        // The floor of one cent keeps a wide range on a cheap instrument from reaching zero or
        // below.
        bar.low = roundedCents(std::max(0.01, std::min(open, close) - spread));
        // Between 0.6 and 1.4 times the usual volume, averaging the usual volume itself.
        bar.volume = std::round(shape.dailyVolume * (0.6 + 0.8 * uniform(state)));
        bars.push_back(bar);
        // The next bar opens from the rounded close, the same figure that quote() reports as the
        // previous close.
        previous = close;
    }
    return bars;
}

// The day every series is generated up to; later days repeat nothing and have no bars.
const QDate seriesEnd(2030, 12, 31);

// Takes shares in millions and revenue in billions and stores plain units: 412 becomes 412,000,000
// shares. Growth and margin are fractions. The values are placed by position, and the description,
// last among the parameters, goes in before the founding year, so a change to the struct's field
// order must be followed here.
SampleCompany company(const char *symbol, const char *name, const char *exchange,
    const char *sector, const char *industry, const char *ceo, int founded, int employees,
    double sharesMillions, double revenueBillions, double growth, double margin, double dividend,
    double beta, const char *description)
{
    return SampleCompany {QString::fromUtf8(symbol), QString::fromUtf8(name),
        QString::fromUtf8(exchange), QString::fromUtf8(sector), QString::fromUtf8(industry),
        QString::fromUtf8(ceo), QString::fromUtf8(description), founded, employees,
        sharesMillions * 1e6, revenueBillions * 1e9, growth, margin, dividend, beta};
}

// Besides being shown, these figures set the prices: revenue, margin, share count and growth give
// the price level, growth the drift and beta the volatility. Editing them rescales that company's
// whole history. Each symbol has its own seed, so adding a company leaves the other series alone.
// The order of this list is also the order of the day's stock stories.
std::vector<SampleCompany> makeCompanies()
{
    return {
        company("ALPN", "Alpine Robotics Inc.", "NASDAQ", "Technology", "Industrial Automation",
            "Mara Lindqvist", 2004, 18400, 412, 21.6, 0.14, 0.19, 0.48, 1.25,
            "Alpine Robotics designs and builds robotic arms, vision systems and the control "
            "software that runs them in factories and warehouses."),
        company("BLUF", "Bluefin Semiconductor Corp.", "NASDAQ", "Technology", "Semiconductors",
            "Tobias Renner", 1991, 31200, 1540, 48.3, 0.22, 0.31, 0.80, 1.45,
            "Bluefin Semiconductor makes processors and memory controllers for data centres, "
            "phones and cars."),
        company("CDRW", "Cedarwood Health Group", "NYSE", "Healthcare", "Health Care Plans",
            "Amina Okafor", 1979, 64000, 298, 112.4, 0.07, 0.052, 4.20, 0.70,
            "Cedarwood Health runs health plans and clinics for employers and government "
            "programmes across twenty-two states."),
        company("DLTA", "Delta Harbor Logistics", "NYSE", "Industrials", "Integrated Freight",
            "Paul Hargreaves", 1965, 88000, 236, 41.7, 0.04, 0.071, 3.10, 1.05,
            "Delta Harbor moves parcels and freight by road, rail and air and runs contract "
            "warehouses."),
        company("EMBR", "Ember Energy Partners", "NYSE", "Energy", "Oil & Gas Integrated",
            "Rosa Villanueva", 1952, 45500, 1310, 176.2, -0.03, 0.11, 3.64, 0.95,
            "Ember Energy produces crude oil and natural gas and refines and sells fuels."),
        company("FRNK", "Frankton Foods Co.", "NYSE", "Consumer Defensive", "Packaged Foods",
            "Henrik Dahl", 1921, 27300, 518, 26.9, 0.03, 0.094, 2.52, 0.55,
            "Frankton Foods makes cereals, snacks and frozen meals sold under twenty brands."),
        company("GLDN", "Golden Gate Bancorp", "NYSE", "Financial Services", "Banks - Diversified",
            "Clara Whitfield", 1898, 52400, 1890, 84.5, 0.05, 0.27, 1.60, 1.10,
            "Golden Gate Bancorp offers retail and commercial banking, cards and wealth "
            "management."),
        company("HLXS", "Helixis Therapeutics", "NASDAQ", "Healthcare", "Biotechnology",
            "Dr. Ravi Menon", 2009, 3900, 187, 4.8, 0.31, 0.12, 0, 1.60,
            "Helixis Therapeutics develops gene-based medicines for rare blood and liver "
            "diseases."),
        company("IRNW", "Ironwood Materials", "NYSE", "Basic Materials", "Specialty Chemicals",
            "Greta Sommer", 1937, 21800, 142, 14.2, 0.02, 0.085, 2.24, 1.20,
            "Ironwood Materials makes coatings, adhesives and specialty polymers."),
        company("JNPR.B", "Juniper Holdings Class B", "NYSE", "Financial Services",
            "Insurance - Diversified", "Walter Brandt", 1956, 39600, 1290, 96.3, 0.06, 0.15, 0,
            0.85,
            "Juniper Holdings owns insurance companies and a group of industrial and consumer "
            "businesses."),
        company("KSTL", "Kestrel Software", "NASDAQ", "Technology", "Software - Application",
            "Nadia Petrova", 2011, 12700, 324, 9.6, 0.26, 0.21, 0, 1.35,
            "Kestrel Software sells cloud software for finance teams: planning, close and "
            "reporting."),
        company("LMNR", "Lumina Retail Stores", "NASDAQ", "Consumer Cyclical", "Discount Stores",
            "Oscar Lindgren", 1983, 142000, 444, 78.1, 0.05, 0.038, 1.36, 0.80,
            "Lumina runs 1,900 discount stores and an online shop for groceries and household "
            "goods."),
        company("MRDN", "Meridian Telecom", "NYSE", "Communication Services", "Telecom Services",
            "Isabel Moreau", 1984, 96000, 4180, 121.9, 0.01, 0.12, 1.11, 0.45,
            "Meridian Telecom provides mobile, broadband and business network services."),
        company("NRTH", "Northwind Air", "NYSE", "Industrials", "Airlines", "Samuel Achterberg",
            1971, 61000, 652, 53.4, 0.09, 0.061, 0, 1.40,
            "Northwind Air flies passengers and cargo to 290 destinations."),
        company("ORCD", "Orchard Devices", "NASDAQ", "Technology", "Consumer Electronics",
            "Yuki Tanabe", 1979, 154000, 15200, 391.0, 0.06, 0.25, 1.00, 1.20,
            "Orchard Devices designs phones, computers, wearables and the services that run on "
            "them."),
        company("PRSM", "Prism Media Networks", "NASDAQ", "Communication Services",
            "Internet Content & Information", "Leah Goldberg", 2003, 71000, 2540, 307.4, 0.12, 0.28,
            0.80, 1.05,
            "Prism Media runs search, video and social apps and sells the advertising shown in "
            "them."),
        company("QRTZ", "Quartz Utilities", "NYSE", "Utilities", "Utilities - Regulated Electric",
            "Daniel Osei", 1925, 14800, 2050, 28.1, 0.04, 0.14, 2.06, 0.40,
            "Quartz Utilities generates and distributes electricity to 5.8 million customers."),
        company("RVRS", "Riverstone REIT", "NYSE", "Real Estate", "REIT - Industrial",
            "Camila Duarte", 1997, 2500, 925, 8.0, 0.08, 0.42, 3.84, 0.95,
            "Riverstone owns and leases logistics warehouses near large cities."),
        company("SLTE", "Slate Payments", "NASDAQ", "Financial Services", "Credit Services",
            "Marcus Feld", 2008, 23600, 1020, 31.8, 0.11, 0.26, 0.84, 1.15,
            "Slate Payments runs a card network and processes payments for merchants."),
        company("TNDR", "Tundra Motors", "NASDAQ", "Consumer Cyclical", "Auto Manufacturers",
            "Ingrid Halvorsen", 2006, 127000, 3190, 97.7, 0.18, 0.09, 0, 2.05,
            "Tundra Motors builds electric cars and trucks, batteries and charging networks."),
    };
}

// Holdings name companies by symbol, and the fractions of each fund add up to 1; keep both true
// when editing. A fund's price is not worked out from its holdings but comes from its own seed in
// shapeOf, so the two do not move together.
std::vector<SampleFund> makeFunds()
{
    using Holding = SampleFund::Holding;
    return {
        {QStringLiteral("OTMF"), QStringLiteral("Orvex Total Market Fund"),
            QStringLiteral("Orvex Funds"), 0.0003, 410e9,
            {Holding {QStringLiteral("ORCD"), 0.16}, Holding {QStringLiteral("PRSM"), 0.12},
                Holding {QStringLiteral("BLUF"), 0.10}, Holding {QStringLiteral("JNPR.B"), 0.08},
                Holding {QStringLiteral("GLDN"), 0.07}, Holding {QStringLiteral("TNDR"), 0.06},
                Holding {QStringLiteral("SLTE"), 0.06}, Holding {QStringLiteral("EMBR"), 0.05},
                Holding {QStringLiteral("CDRW"), 0.05}, Holding {QStringLiteral("MRDN"), 0.04},
                Holding {QStringLiteral("LMNR"), 0.04}, Holding {QStringLiteral("ALPN"), 0.03},
                Holding {QStringLiteral("KSTL"), 0.03}, Holding {QStringLiteral("QRTZ"), 0.03},
                Holding {QStringLiteral("DLTA"), 0.02}, Holding {QStringLiteral("NRTH"), 0.02},
                Holding {QStringLiteral("FRNK"), 0.01}, Holding {QStringLiteral("IRNW"), 0.01},
                Holding {QStringLiteral("RVRS"), 0.01}, Holding {QStringLiteral("HLXS"), 0.01}}},
        {QStringLiteral("OTEC"), QStringLiteral("Orvex Technology Select Fund"),
            QStringLiteral("Orvex Funds"), 0.0010, 72e9,
            {Holding {QStringLiteral("ORCD"), 0.30}, Holding {QStringLiteral("BLUF"), 0.25},
                Holding {QStringLiteral("PRSM"), 0.20}, Holding {QStringLiteral("KSTL"), 0.15},
                Holding {QStringLiteral("ALPN"), 0.10}}},
        {QStringLiteral("OTMFX"), QStringLiteral("Orvex Total Market Admiral Shares"),
            QStringLiteral("Orvex Funds"), 0.0004, 265e9,
            {Holding {QStringLiteral("ORCD"), 0.20}, Holding {QStringLiteral("PRSM"), 0.15},
                Holding {QStringLiteral("BLUF"), 0.15}, Holding {QStringLiteral("JNPR.B"), 0.10},
                Holding {QStringLiteral("GLDN"), 0.10}, Holding {QStringLiteral("SLTE"), 0.10},
                Holding {QStringLiteral("EMBR"), 0.10}, Holding {QStringLiteral("CDRW"), 0.10}}},
        {QStringLiteral("ODIV"), QStringLiteral("Orvex Dividend Income Fund"),
            QStringLiteral("Orvex Funds"), 0.0006, 58e9,
            {Holding {QStringLiteral("CDRW"), 0.18}, Holding {QStringLiteral("EMBR"), 0.16},
                Holding {QStringLiteral("MRDN"), 0.15}, Holding {QStringLiteral("QRTZ"), 0.14},
                Holding {QStringLiteral("RVRS"), 0.13}, Holding {QStringLiteral("FRNK"), 0.12},
                Holding {QStringLiteral("DLTA"), 0.12}}},
    };
}

// Each symbol here and in makeCommodities needs an entry in the table of shapeOf, or its series
// falls back to the default shape around 100. The last field, the trading unit, stays empty for an
// index.
std::vector<SampleInstrument> makeIndices()
{
    return {
        {QStringLiteral("^OX500"), QStringLiteral("Orvex 500"), QStringLiteral("us"), {}},
        {QStringLiteral("^OXTEC"), QStringLiteral("Orvex Technology 100"), QStringLiteral("us"),
            {}},
        {QStringLiteral("^OXIND"), QStringLiteral("Orvex Industrial 30"), QStringLiteral("us"), {}},
        {QStringLiteral("^OXSML"), QStringLiteral("Orvex Small Cap 2000"), QStringLiteral("us"),
            {}},
        {QStringLiteral("^OXWLD"), QStringLiteral("Orvex World ex-US"), QStringLiteral("global"),
            {}},
    };
}

std::vector<SampleInstrument> makeCommodities()
{
    const auto future
        = [](const char *symbol, const char *name, const char *complex, const char *unit) {
              return SampleInstrument {QString::fromLatin1(symbol), QString::fromLatin1(name),
                  QString::fromLatin1(complex), QString::fromLatin1(unit)};
          };
    // Symbols ending in X are quoted in US cents, the others in dollars.
    return {
        future("BZUSD", "Brent Crude Oil", "Energy", "bbl"),
        future("CLUSD", "Crude Oil", "Energy", "bbl"),
        future("RBUSD", "RBOB Gasoline", "Energy", "gal"),
        future("HOUSD", "Heating Oil", "Energy", "gal"),
        future("NGUSD", "Natural Gas", "Energy", "MMBtu"),
        future("GCUSD", "Gold", "Metals", "oz"),
        future("SIUSD", "Silver", "Metals", "oz"),
        future("HGUSD", "Copper", "Metals", "lb"),
        future("PLUSD", "Platinum", "Metals", "oz"),
        future("MGCUSD", "Micro Gold", "Metals", "oz"),
        future("SILUSD", "Micro Silver", "Metals", "oz"),
        future("ZSUSX", "Soybeans", "Agriculture", "bu"),
        future("ZMUSD", "Soybean Meal", "Agriculture", "short ton"),
        future("ZLUSX", "Soybean Oil", "Agriculture", "lb"),
        future("ZCUSX", "Corn", "Agriculture", "bu"),
        future("KEUSX", "KC HRW Wheat", "Agriculture", "bu"),
        future("LEUSX", "Live Cattle", "Agriculture", "lb"),
        future("GFUSX", "Feeder Cattle", "Agriculture", "lb"),
        future("KCUSX", "Coffee", "Softs", "lb"),
        future("CCUSD", "Cocoa", "Softs", "t"),
        future("SBUSX", "Sugar No. 11", "Softs", "lb"),
    };
}

// Where each instrument trades now, roughly, and how it moves.
SeriesShape shapeOf(const SampleUniverse &universe, const QString &symbol)
{
    // The extra constant starts a different sequence from the one generate() takes from the same
    // symbol, so the price level is not tied to the first steps of the walk.
    std::uint64_t state = seedOf(symbol) ^ 0xA5A5A5A5ULL;
    if (const SampleCompany *company = universe.company(symbol)) {
        // A price that gives the company a plausible earnings multiple.
        const double earnings = company->revenue * company->netMargin;
        // The multiple runs from 12 to 34, plus 40 times the growth, with shrinking revenue
        // counted as no growth. For ALPN earnings are 21.6e9 * 0.19 = 4.104e9; a draw of 0.5 gives
        // 12 + 11 + 5.6 = 28.6, and over 412 million shares that is a price of about 284.89.
        const double multiple
            = 12 + 22 * uniform(state) + 40 * std::max(0.0, company->revenueGrowth);
        // The floor of 4 keeps a company with thin earnings or many shares from trading at
        // pennies, where rounding to cents would distort its daily moves.
        const double price = std::max(4.0, earnings * multiple / company->sharesOutstanding);
        // Half the revenue growth is passed on to the drift and beta widens the daily moves. ALPN,
        // with growth 0.14 and beta 1.25, gets a drift of 0.11, a volatility of 0.02025 and about
        // 2.47 million shares a day.
        return {roundedCents(price), 0.04 + company->revenueGrowth * 0.5,
            0.009 + 0.009 * company->beta, company->sharesOutstanding * 0.006};
    }
    // A fund starts from a price between 80 and 380, and its volume follows its assets: 410e9
    // gives 10.25 million a day.
    if (const SampleFund *fund = universe.fund(symbol))
        return {roundedCents(80 + 300 * uniform(state)), 0.09, 0.010, fund->assets / 4e4};
    // The values are last price, yearly drift, daily volatility and daily volume, in the field
    // order of SeriesShape. Prices are in the unit the symbol is quoted in, so 1012.5 for ZSUSX
    // means cents. GCUSD and MGCUSD share a price level but not a seed, so they follow separate
    // paths that meet on the anchor day.
    static const std::map<QString, SeriesShape> instruments {
        {QStringLiteral("^OX500"), {5847.23, 0.09, 0.010, 2.4e9}},
        {QStringLiteral("^OXTEC"), {20713.4, 0.13, 0.013, 1.1e9}},
        {QStringLiteral("^OXIND"), {42840.3, 0.07, 0.009, 3.2e8}},
        {QStringLiteral("^OXSML"), {2286.9, 0.06, 0.014, 9.0e8}},
        {QStringLiteral("^OXWLD"), {1932.7, 0.04, 0.009, 4.0e8}},
        {QStringLiteral("BZUSD"), {75.18, 0.01, 0.020, 2.6e5}},
        {QStringLiteral("CLUSD"), {71.36, 0.01, 0.021, 3.2e5}},
        {QStringLiteral("RBUSD"), {2.054, 0.00, 0.022, 8.0e4}},
        {QStringLiteral("HOUSD"), {2.312, -0.01, 0.021, 7.0e4}},
        {QStringLiteral("NGUSD"), {3.08, -0.02, 0.032, 1.5e5}},
        {QStringLiteral("GCUSD"), {2641.8, 0.06, 0.009, 1.8e5}},
        {QStringLiteral("SIUSD"), {31.42, 0.04, 0.017, 6.0e4}},
        {QStringLiteral("HGUSD"), {4.18, 0.03, 0.014, 4.0e4}},
        {QStringLiteral("PLUSD"), {965.4, 0.01, 0.015, 2.0e4}},
        {QStringLiteral("MGCUSD"), {2641.8, 0.06, 0.009, 4.0e4}},
        {QStringLiteral("SILUSD"), {31.42, 0.04, 0.017, 9.0e3}},
        {QStringLiteral("ZSUSX"), {1012.5, -0.02, 0.012, 1.2e5}},
        {QStringLiteral("ZMUSD"), {312.4, -0.02, 0.014, 6.0e4}},
        {QStringLiteral("ZLUSX"), {41.82, 0.01, 0.016, 5.0e4}},
        {QStringLiteral("ZCUSX"), {447.25, 0.00, 0.014, 2.2e5}},
        {QStringLiteral("KEUSX"), {565.5, -0.01, 0.017, 3.0e4}},
        {QStringLiteral("LEUSX"), {187.3, 0.05, 0.008, 3.5e4}},
        {QStringLiteral("GFUSX"), {254.6, 0.05, 0.010, 1.0e4}},
        {QStringLiteral("KCUSX"), {245.1, 0.08, 0.021, 2.5e4}},
        {QStringLiteral("CCUSD"), {7850, 0.10, 0.028, 1.5e4}},
        {QStringLiteral("SBUSX"), {21.42, -0.01, 0.019, 4.0e4}},
    };
    // This lookup is exact, unlike findSymbol, and depends on series() passing an upper-case
    // symbol.
    const auto found = instruments.find(symbol);
    return found != instruments.end() ? found->second : SeriesShape {};
}

// Scans the whole list and ignores letter case; the first match wins. The result points into the
// vector passed in, so it must not be a temporary. For the lists of the single const universe the
// pointer lasts as long as the program.
template<typename Record>
const Record *findSymbol(const std::vector<Record> &records, const QString &symbol)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const Record &record) {
        return record.symbol.compare(symbol, Qt::CaseInsensitive) == 0;
    });
    return found != records.end() ? &*found : nullptr;
}

} // namespace

const SampleUniverse &SampleUniverse::instance()
{
    // Built on the first call; the language makes sure that only one thread does this while others
    // wait.
    static const SampleUniverse universe;
    return universe;
}

// The four lists do not depend on one another, and no prices are made yet. A symbol's bars are
// generated when series() is first asked for them, which keeps start-up short.
SampleUniverse::SampleUniverse()
    : _companies(makeCompanies()),
      _funds(makeFunds()),
      _indices(makeIndices()),
      _commodities(makeCommodities())
{
}

const SampleCompany *SampleUniverse::company(const QString &symbol) const
{
    return findSymbol(_companies, symbol);
}

const SampleFund *SampleUniverse::fund(const QString &symbol) const
{
    return findSymbol(_funds, symbol);
}

// Covers both indices and commodities, with the indices searched first. Like the other lookups it
// returns null for an unknown symbol.
const SampleInstrument *SampleUniverse::instrument(const QString &symbol) const
{
    if (const SampleInstrument *index = findSymbol(_indices, symbol))
        return index;
    return findSymbol(_commodities, symbol);
}

bool SampleUniverse::knows(const QString &symbol) const
{
    return company(symbol) || fund(symbol) || instrument(symbol);
}

// Returns a reference that can still be read after the lock is released: nothing is erased, a
// finished series is not changed, and an unordered_map keeps its elements in place when it grows.
const std::vector<DailyBar> &SampleUniverse::series(const QString &symbol) const
{
    static std::mutex lock;
    // Quotes read series many times per answer: a hash, not an ordered map.
    static std::unordered_map<QString, std::vector<DailyBar>> generated;
    // One spelling per symbol, so "orcd" and "ORCD" share an entry and a seed.
    const QString key = symbol.toUpper();
    // Held during generation too, so two requests cannot build the same series at once; a request
    // for another symbol waits meanwhile. Code called from here, such as shapeOf and generate,
    // must not call series() or quote(), as this mutex cannot be taken twice by one thread.
    const std::lock_guard guard(lock);
    auto found = generated.find(key);
    if (found == generated.end()) {
        std::vector<DailyBar> bars;
        // An unknown symbol gets an empty series, which is kept as well; quote() and dailyBars()
        // turn that into no result. A known one gets about 5,500 bars, one for each weekday from
        // 2010 to the end of 2030.
        if (knows(key))
            bars = generate(key, shapeOf(*this, key), seriesEnd);
        found = generated.emplace(key, std::move(bars)).first;
    }
    return found->second;
}

// Invents a path through a day that agrees with its bar: it starts at the open, ends at the close
// and stays between low and high, though it need not touch either. The same symbol, spelled the
// same way, date and step count give the same path each time.
std::vector<double> SampleUniverse::intradayPrices(
    const QString &symbol, const DailyBar &bar, int steps) const
{
    // The fractions below divide by steps - 1, so at least two points are needed.
    steps = std::max(steps, 2);
    // A walk pinned at both ends (a bridge), scaled into the half range around the open-to-close
    // line.
    std::uint64_t state = mix(seedOf(symbol) ^ std::uint64_t(bar.date.toJulianDay()));
    std::vector<double> walk(std::size_t(steps), 0.0);
    for (std::size_t i = 1; i < walk.size(); ++i)
        walk[i] = walk[i - 1] + normal(state);
    const double end = walk.back();
    double reach = 0;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // Takes out the walk's final value in proportion to the time passed, so it ends at 0 as it
        // began. With 5 steps and an end of 3, the middle point loses 1.5 and the last one 3.
        walk[i] -= end * double(i) / double(steps - 1);
        reach = std::max(reach, std::abs(walk[i]));
    }
    const double room = (bar.high - bar.low) / 2;
    std::vector<double> prices(walk.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        const double along = double(i) / double(steps - 1);
        const double line = bar.open + (bar.close - bar.open) * along;
        // The walk's widest swing is stretched to half the day's range. With a low of 98 and a
        // high of 102 it moves up to 2 away from the line, and where that passes 102 the clamp
        // cuts it. With two steps both points of the walk are 0, so reach is 0 and the division is
        // skipped.
        prices[i] = std::clamp(line + (reach > 0 ? walk[i] / reach * room : 0), bar.low, bar.high);
    }
    // Set directly, because the interpolated last point could miss the close by a rounding error.
    prices.front() = bar.open;
    prices.back() = bar.close;
    return prices;
}

// Both ends of the range are included, and the bars are copied out. The binary searches rely on
// the date order in which generate() writes them.
std::vector<DailyBar> SampleUniverse::dailyBars(const QString &symbol, QDate from, QDate to) const
{
    const std::vector<DailyBar> &bars = series(symbol);
    const auto first = std::lower_bound(bars.begin(), bars.end(), from,
        [](const DailyBar &bar, QDate day) { return bar.date < day; });
    const auto last = std::upper_bound(bars.begin(), bars.end(), to,
        [](QDate day, const DailyBar &bar) { return day < bar.date; });
    // A range that lies within a weekend, or outside the series, finds the same position twice and
    // gives an empty list. If from is later than to, the positions may be reversed, and the
    // comparison stops the copy from running backwards.
    return first < last ? std::vector<DailyBar>(first, last) : std::vector<DailyBar> {};
}

std::optional<SampleQuote> SampleUniverse::quote(const QString &symbol, QDate day) const
{
    const std::vector<DailyBar> &bars = series(symbol);
    // Finds the first bar after the day, so the one before it is the latest known: a Sunday gets
    // Friday's bar. A day past the end of the series gets the last bar, while a day before the
    // first bar, or an unknown symbol, gets nothing.
    const auto end = std::upper_bound(
        bars.begin(), bars.end(), day, [](QDate d, const DailyBar &bar) { return d < bar.date; });
    if (end == bars.begin())
        return std::nullopt;
    const DailyBar &today = *(end - 1);
    // The very first bar has no earlier close, so its open is used and the change covers that day
    // alone.
    const double previous = end - 1 == bars.begin() ? today.open : (end - 2)->close;
    SampleQuote quote;
    quote.symbol = symbol.toUpper();
    // The date of the bar, which may be earlier than the day asked for.
    quote.date = today.date;
    quote.price = today.close;
    quote.previousClose = previous;
    quote.change = roundedCents(today.close - previous);
    // Multiplying by 10000 before rounding and dividing by 100 after leaves a percentage with two
    // decimals. From 98.40 to 99.63 the change is 1.23 and the ratio 1.0125, which gives 1.25.
    quote.changePercent = std::round((today.close / previous - 1) * 10000.0) / 100.0;
    quote.volume = today.volume;
    quote.dayHigh = today.high;
    quote.dayLow = today.low;
    // The last 252 bars, today included, or as many as there are early in the series. There is at
    // least one, so the two iterators below can be dereferenced. The year's range compares closes,
    // so the day's high can lie above the year's high.
    const auto yearStart = end - std::min<std::ptrdiff_t>(end - bars.begin(), 252);
    const auto [low, high] = std::minmax_element(
        yearStart, end, [](const DailyBar &a, const DailyBar &b) { return a.close < b.close; });
    quote.yearHigh = high->close;
    quote.yearLow = low->close;
    return quote;
}

} // namespace orvex::sample
