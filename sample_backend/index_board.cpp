#include "sample_backend/index_board.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/sample_market_data.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kYearDays = 252;

struct BoardIndex {
    const char *symbol;
    const char *name;
    double level;
    // Typical daily move, as a fraction.
    double volatility;
    // Today's close stands this far above the highest close of the past year.
    double aboveOldHigh = 0;
};

struct BoardGroup {
    const char *name;
    // The sample universe's own indices of this category join the group.
    const char *universeCategory;
    std::vector<BoardIndex> indices;
};

const std::vector<BoardGroup> &groups()
{
    static const std::vector<BoardGroup> table {
        {"U.S. Equity", "us",
            {{"^GSPC", "S&P 500", 6050, 0.009},
                {"^DJI", "Dow Jones Industrial Average", 44100, 0.008},
                {"^IXIC", "Nasdaq Composite", 19850, 0.012, 0.012},
                {"^RUT", "Russell 2000", 2360, 0.014}}},
        {"Global Equity", "global",
            {{"^STOXX50E", "Euro Stoxx 50", 4960, 0.010}, {"^FTSE", "FTSE 100", 8320, 0.008},
                {"^GDAXI", "DAX", 20150, 0.010}, {"^N225", "Nikkei 225", 39400, 0.013},
                {"^HSI", "Hang Seng", 19800, 0.016}}},
        {"Volatility & Risk", nullptr,
            {{"^VIX", "CBOE Volatility Index", 17.2, 0.06}, {"^VVIX", "VIX of VIX", 92, 0.05},
                {"^MOVE", "ICE BofA MOVE Index", 98, 0.04},
                {"^OVX", "Crude Oil Volatility", 31, 0.05},
                {"^GVZ", "Gold Volatility", 16.4, 0.05}}},
        {"Rates", nullptr,
            {{"^IRX", "13-Week Treasury Bill", 4.32, 0.004},
                {"^FVX", "5-Year Treasury Yield", 4.05, 0.012},
                {"^TNX", "10-Year Treasury Yield", 4.21, 0.011},
                {"^TYX", "30-Year Treasury Yield", 4.45, 0.010}}},
        {"FX", nullptr,
            {{"DX-Y.NYB", "US Dollar Index", 104.2, 0.004},
                {"EURUSD", "Euro / US Dollar", 1.0842, 0.004},
                {"USDJPY", "US Dollar / Japanese Yen", 151.37, 0.005},
                {"GBPUSD", "British Pound / US Dollar", 1.2710, 0.004},
                {"USDCHF", "US Dollar / Swiss Franc", 0.8830, 0.004},
                {"AUDUSD", "Australian Dollar / US Dollar", 0.6620, 0.005}}},
    };
    return table;
}

// A stable pseudo-random number in [-1, 1) for a symbol and a step.
double wobble(const char *symbol, int step)
{
    return spread(QLatin1String(symbol) + QLatin1Char('#') + QString::number(step)) * 2 - 1;
}

// The closes of the trading days up to yesterday, oldest first, ending near the index's level.
std::vector<std::pair<QDate, double>> pastCloses(const BoardIndex &index, QDate day)
{
    std::vector<QDate> dates;
    for (QDate at = day.addDays(-1); int(dates.size()) < kYearDays; at = at.addDays(-1))
        if (at.dayOfWeek() <= Qt::Friday)
            dates.push_back(at);
    std::reverse(dates.begin(), dates.end());
    std::vector<std::pair<QDate, double>> closes(dates.size());
    double level = index.level;
    // Walked back from yesterday so that the series ends at the level.
    for (int i = int(dates.size()) - 1; i >= 0; --i) {
        // An index about to break out has stayed under its level all year.
        if (index.aboveOldHigh > 0)
            level = std::min(level, index.level * (1 - index.aboveOldHigh));
        closes[std::size_t(i)] = {dates[std::size_t(i)], level};
        level /= 1
            + index.volatility * wobble(index.symbol, int(dates[std::size_t(i)].toJulianDay()));
    }
    return closes;
}

Array closesOf(
    const std::vector<std::pair<QDate, double>> &closes, std::size_t count, std::size_t every)
{
    Array points;
    const std::size_t from = closes.size() - std::min(count, closes.size());
    for (std::size_t i = from + (closes.size() - from - 1) % every; i < closes.size(); i += every)
        points.push_back(Object {{"date", isoDate(closes[i].first)}, {"close", closes[i].second}});
    return points;
}

double averageOf(const std::vector<std::pair<QDate, double>> &closes, std::size_t days)
{
    const std::size_t count = std::min(days, closes.size());
    double sum = 0;
    for (std::size_t i = closes.size() - count; i < closes.size(); ++i)
        sum += closes[i].second;
    return sum / double(count);
}

Object boardQuote(const BoardIndex &index, const QDateTime &now, QDate day)
{
    std::vector<std::pair<QDate, double>> closes = pastCloses(index, day);
    const double previous = closes.back().second;
    double oldHigh = 0;
    double oldLow = previous;
    for (const auto &[date, close] : closes) {
        oldHigh = std::max(oldHigh, close);
        oldLow = std::min(oldLow, close);
    }
    const double share = sampleSessionShare(now, day);
    const double target = index.aboveOldHigh > 0
        ? index.level
        : previous * (1 + index.volatility * wobble(index.symbol, int(day.toJulianDay())));
    // The price walks toward the day's close with a small tick-by-tick wiggle while open.
    const double wiggle = share > 0 && share < 1
        ? index.volatility * 0.05 * wobble(index.symbol, int(now.toSecsSinceEpoch()))
        : 0;
    const double price = previous + (target - previous) * share + previous * wiggle;
    const double dayHigh = std::max(previous, price) * (1 + index.volatility * 0.25);
    const double dayLow = std::min(previous, price) * (1 - index.volatility * 0.25);
    closes.push_back({day, price});
    Object row {{"symbol", index.symbol}, {"name", index.name}, {"price", price},
        {"change", price - previous}, {"change_percent", (price / previous - 1) * 100},
        {"day_low", dayLow}, {"day_high", dayHigh}, {"year_low", std::min(oldLow, price)},
        // An index through its old high is reported against that high.
        {"year_high", index.aboveOldHigh > 0 ? oldHigh : std::max(oldHigh, price)},
        {"avg_50", averageOf(closes, 50)}, {"avg_200", averageOf(closes, 200)},
        {"sparkline", closesOf(closes, 126, 5)}, {"sparkline_1m", closesOf(closes, 21, 1)},
        {"sparkline_1y", closesOf(closes, kYearDays, 5)}};
    return row;
}

Object universeQuote(const SampleInstrument &index, QDate day)
{
    Object row = *quoteJson(index.symbol, day);
    const std::vector<DailyBar> year
        = SampleUniverse::instance().dailyBars(index.symbol, day.addYears(-1), day);
    std::vector<std::pair<QDate, double>> closes;
    for (const DailyBar &bar : year)
        closes.push_back({bar.date, bar.close});
    row["avg_50"] = averageOf(closes, 50);
    row["avg_200"] = averageOf(closes, 200);
    row["sparkline"] = closesOf(closes, 126, 5);
    row["sparkline_1m"] = closesOf(closes, 21, 1);
    row["sparkline_1y"] = closesOf(closes, kYearDays, 5);
    return row;
}

} // namespace

double sampleSessionShare(const QDateTime &now, QDate day)
{
    const QTimeZone newYork("America/New_York");
    const QDateTime open(day, QTime(9, 30), newYork);
    const QDateTime close(day, QTime(16, 0), newYork);
    return std::clamp(double(open.secsTo(now)) / double(open.secsTo(close)), 0.0, 1.0);
}

SampleIndexBoard &SampleIndexBoard::of(SampleBackend &backend)
{
    if (auto *board = backend.findChild<SampleIndexBoard *>(QString(), Qt::FindDirectChildrenOnly))
        return *board;
    return *new SampleIndexBoard(&backend);
}

boost::json::object SampleIndexBoard::answer(const QDateTime &now, QDate day) const
{
    Array categories;
    for (const BoardGroup &group : groups()) {
        Array indices;
        if (!emptyCategories) {
            for (const BoardIndex &index : group.indices)
                indices.push_back(boardQuote(index, now, day));
            if (group.universeCategory)
                for (const SampleInstrument &own : SampleUniverse::instance().indices())
                    if (own.category == QLatin1String(group.universeCategory))
                        indices.push_back(universeQuote(own, day));
        }
        categories.push_back(Object {{"name", group.name}, {"indices", std::move(indices)}});
    }
    return {
        {"categories", std::move(categories)}, {"as_of", now.toString(Qt::ISODate).toStdString()}};
}

} // namespace orvex::sample

#include "moc_index_board.cpp"
