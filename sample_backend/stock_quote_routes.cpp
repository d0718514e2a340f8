/*
 * Answers the stock page's price requests: quote, daily chart, intraday chart and indicator
 * series. forInstrument wraps the answer functions: it turns away symbols the universe does not
 * know and hands on the symbol with the market clock's day, which caps the bars that are read. The
 * intraday route tries the movers' listings before it falls back to that wrapper. Nothing is kept
 * between requests; the series are worked out from the universe's bars each time.
 */
#include "sample_backend/market_routes.h"
#include "sample_backend/movers_board.h"
#include "sample_backend/stock_route_parts.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

// Calendar days, not bars: 420 days hold 300 weekdays, more than the 199 earlier closes a
// 200-period average needs to have a value on the first requested date.
constexpr int kIndicatorLookbackDays = 420;

// A known symbol of any kind (company, fund, index, commodity), answered on the sample day.
SampleBackend::Handler forInstrument(SampleBackend &backend,
    std::function<HttpResponse(const HttpRequest &, const QString &symbol, QDate day)> answer)
{
    // The clock is held by reference and must outlive the handler. Its day is read at each
    // request, not at installation.
    return [&clock = SampleMarketClock::of(backend), answer = std::move(answer)](
               const HttpRequest &request) {
        const QString symbol = request.params.value(QStringLiteral("symbol"));
        if (!SampleUniverse::instance().knows(symbol))
            return unknownSymbol();
        return answer(request, symbol, clock.day());
    };
}

// Gives nothing when either date is missing or the start lies after the end; equal dates pass as a
// one-day range.
std::optional<std::pair<QDate, QDate>> dateRange(const HttpRequest &request)
{
    const std::optional<QDate> from = dateItem(request, QStringLiteral("startDate"));
    const std::optional<QDate> to = dateItem(request, QStringLiteral("endDate"));
    if (!from || !to || *from > *to)
        return std::nullopt;
    return std::pair {*from, *to};
}

HttpResponse invalidRange()
{
    return badRequest(QStringLiteral("Give startDate and endDate as YYYY-MM-DD, the start first."));
}

// Days after the sample day have no bars yet.
HttpResponse chartOf(const HttpRequest &request, const QString &symbol, QDate day)
{
    const auto range = dateRange(request);
    if (!range)
        return invalidRange();
    Array labels, prices, volumes;
    for (const DailyBar &bar :
        SampleUniverse::instance().dailyBars(symbol, range->first, std::min(range->second, day))) {
        labels.push_back(boost::json::string(isoDate(bar.date)));
        prices.push_back(bar.close);
        volumes.push_back(bar.volume);
    }
    return HttpResponse::json(Object {{"symbol", jsonText(symbol)}, {"labels", std::move(labels)},
        {"prices", std::move(prices)}, {"volumes", std::move(volumes)}});
}

HttpResponse intradayOf(const HttpRequest &request, const QString &symbol, QDate day)
{
    const QString range = request.query().queryItemValue(QStringLiteral("range"));
    const QHash<QString, int> days {
        {QStringLiteral("1D"), 1}, {QStringLiteral("2D"), 2}, {QStringLiteral("5D"), 5}};
    if (!days.contains(range))
        return badRequest(QStringLiteral("The range must be 1D, 2D or 5D."));
    // Fourteen days back reach at least ten weekdays, enough for five sessions and the earlier one
    // previousClose needs, with room for holidays.
    std::vector<DailyBar> bars
        = SampleUniverse::instance().dailyBars(symbol, day.addDays(-14), day);
    // Capping at the bars found keeps the unsigned subtraction below from wrapping. With ten bars
    // and 2D, indexes 8 and 9 are shown and index 7 gives previousClose.
    const std::size_t keep = std::min<std::size_t>(bars.size(), days.value(range));
    Array points;
    constexpr int steps = 79; // five minutes apart from 9:30 to 16:00
    for (std::size_t b = bars.size() - keep; b < bars.size(); ++b) {
        const DailyBar &bar = bars[b];
        const std::vector<double> prices
            = SampleUniverse::instance().intradayPrices(symbol, bar, steps);
        for (int step = 0; step < steps; ++step) {
            // Both ends count: step 78 adds 23400 seconds, which is 16:00.
            const QTime time = QTime(9, 30).addSecs(300 * step);
            points.push_back(
                Object {{"timestamp",
                            isoDate(bar.date) + " "
                                + time.toString(QStringLiteral("HH:mm:ss")).toStdString()},
                    {"price", std::round(prices[std::size_t(step)] * 100) / 100},
                    {"volume", std::round(bar.volume / steps)}});
        }
    }
    Object answer {
        {"symbol", jsonText(symbol)}, {"range", jsonText(range)}, {"data", std::move(points)}};
    // The close of the session before the first one shown.
    if (bars.size() > keep)
        answer["previousClose"] = bars[bars.size() - keep - 1].close;
    return HttpResponse::json(std::move(answer));
}

// Moving averages over closes: simple, exponential and linearly weighted.
Array averageSeries(const std::vector<DailyBar> &bars, std::size_t period, QDate from, char kind)
{
    Array points;
    double ema = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double alpha = 2.0 / (period + 1);
        // Updated for every bar, also those skipped below, because each value builds on the last.
        // The first close seeds it; period 12 then gives each new close a weight of 2/13.
        ema = i == 0 ? bars[i].close : alpha * bars[i].close + (1 - alpha) * ema;
        // Period 20 first yields a point at index 19, which also keeps i - k from wrapping below
        // zero. Bars before the requested start only feed the averages.
        if (i + 1 < period || bars[i].date < from)
            continue;
        double value = ema;
        if (kind != 'e') {
            double sum = 0, weights = 0;
            for (std::size_t k = 0; k < period; ++k) {
                // The newest close weighs most. Closes 10, 11, 13 with period 3 give (39 + 22 +
                // 10) / 6 = 11.83 for 'w' and 34 / 3 = 11.33 for the simple mean.
                const double weight = kind == 'w' ? double(period - k) : 1.0;
                sum += bars[i - k].close * weight;
                weights += weight;
            }
            value = sum / weights;
        }
        points.push_back(Object {{"date", isoDate(bars[i].date)}, {"value", value}});
    }
    return points;
}

HttpResponse indicatorsOf(const HttpRequest &request, const QString &symbol, QDate day)
{
    const auto range = dateRange(request);
    if (!range)
        return invalidRange();
    const std::vector<DailyBar> bars = SampleUniverse::instance().dailyBars(
        symbol, range->first.addDays(-kIndicatorLookbackDays), std::min(range->second, day));
    const auto family = [&](std::initializer_list<int> periods, char kind) {
        Object series;
        for (int period : periods)
            series[std::to_string(period)] = averageSeries(bars, period, range->first, kind);
        return series;
    };
    Array bands;
    constexpr std::size_t bandPeriod = 20;
    for (std::size_t i = bandPeriod - 1; i < bars.size(); ++i) {
        if (bars[i].date < range->first)
            continue;
        double sum = 0, squares = 0;
        for (std::size_t k = 0; k < bandPeriod; ++k) {
            sum += bars[i - k].close;
            squares += bars[i - k].close * bars[i - k].close;
        }
        const double mean = sum / bandPeriod;
        // Rounding can push the difference just below zero for flat prices, and the square root
        // would then be NaN. Ten closes at 98 and ten at 102 give 10004 - 10000 = 4, a deviation
        // of 2 and bands at 96 and 104.
        const double deviation = std::sqrt(std::max(0.0, squares / bandPeriod - mean * mean));
        bands.push_back(Object {{"date", isoDate(bars[i].date)}, {"lower", mean - 2 * deviation},
            {"middle", mean}, {"upper", mean + 2 * deviation}});
    }
    return HttpResponse::json(Object {{"symbol", jsonText(symbol)},
        {"indicators",
            Object {{"sma", family({20, 50, 200}, 's')}, {"ema", family({12, 26}, 'e')},
                {"wma", family({20, 50, 200}, 'w')},
                {"bollinger", Object {{"20:2", std::move(bands)}}}}}});
}

// The stock page's quote names its percent in camel case, unlike the market pages' rows.
Object stockQuoteJson(const QString &symbol, QDate day)
{
    // Dereferenced without a test, so callers must come through forInstrument, which has already
    // refused unknown symbols.
    Object quote = *quoteJson(symbol, day);
    quote["changePercent"] = quote.at("change_percent");
    quote.erase("change_percent");
    return quote;
}

} // namespace

void installStockQuoteRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stocks/{symbol}/quote",
        forInstrument(backend, [](const HttpRequest &, const QString &symbol, QDate day) {
            return HttpResponse::json(stockQuoteJson(symbol, day));
        }));
    stockGet(backend, "/api/v1/stocks/{symbol}/chart", forInstrument(backend, chartOf));
    // The listing lookup has to come first: forInstrument would answer unknownSymbol for a listing
    // outside the universe. The wrapped fallback is built once, at installation.
    stockGet(backend, "/api/v1/stocks/{symbol}/chart/intraday",
        [&clock = SampleMarketClock::of(backend), known = forInstrument(backend, intradayOf)](
            const HttpRequest &request) {
            // The movers' smaller listings have no pages, only the day's sparkline.
            if (const std::optional<Object> listing = listingIntraday(
                    request.params.value(QStringLiteral("symbol")), clock.now(), clock.day()))
                return HttpResponse::json(*listing);
            return known(request);
        });
    stockGet(backend, "/api/v1/stocks/{symbol}/indicators", forInstrument(backend, indicatorsOf));
}

} // namespace orvex::sample
