#include "app/core/endpoints/price_series.h"
#include "app/core/json_read.h"
#include "app/markets/news_article.h"
#include "app/models/date_text.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace json = boost::json;

namespace {

// Five years of trading days: 1,305 points, about 45 KB of JSON.
constexpr int kChartPoints = 1305;

json::object fiveYearChart()
{
    json::array labels;
    json::array prices;
    json::array volumes;
    QDate day(2020, 1, 6);
    for (int i = 0; i < kChartPoints; ++i) {
        labels.emplace_back(day.toString(Qt::ISODate).toStdString());
        prices.emplace_back(100.0 + i * 0.37);
        volumes.emplace_back(1'000'000 + i * 17);
        day = day.addDays(day.dayOfWeek() == Qt::Friday ? 3 : 1);
    }
    return {{"labels", std::move(labels)}, {"prices", std::move(prices)},
        {"volumes", std::move(volumes)}};
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The reference: the same points, the date checked only for its YYYY-MM-DD form.
QList<orvex::PricePoint> fixedFormatPoints(const json::object &answer)
{
    const json::array &labels = answer.at("labels").get_array();
    const json::array &prices = answer.at("prices").get_array();
    const json::array &volumes = answer.at("volumes").get_array();
    QList<orvex::PricePoint> points;
    for (std::size_t i = 0; i < labels.size() && i < prices.size(); ++i) {
        const std::optional<double> price = orvex::json::number(&prices[i]);
        if (!price || !labels[i].is_string())
            continue;
        const QString label = orvex::json::toQString(labels[i].get_string());
        if (label.size() != 10 || label[4] != u'-' || label[7] != u'-'
            || !std::all_of(
                label.begin(), label.begin() + 4, [](QChar c) { return isDigit(c.unicode()); }))
            continue;
        points.append(orvex::PricePoint(label, *price,
            i < volumes.size() ? orvex::json::number(&volumes[i]) : std::optional<double>()));
    }
    return orvex::endpoints::sortedByDate(std::move(points));
}

void chartFixedFormatReference(benchmark::State &state)
{
    const json::object answer = fiveYearChart();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixedFormatPoints(answer));
}
BENCHMARK(chartFixedFormatReference)->Unit(benchmark::kMicrosecond);

void chartPoints(benchmark::State &state)
{
    const json::object answer = fiveYearChart();
    if (orvex::endpoints::chartPoints(answer).size() != fixedFormatPoints(answer).size())
        state.SkipWithError("the chart reader drops points the reference keeps");
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::endpoints::chartPoints(answer));
}
BENCHMARK(chartPoints)->Unit(benchmark::kMicrosecond);

// A news feed page: stories with a publication time in UTC or without a zone.
json::array newsFeed(const char *zone)
{
    json::array stories;
    for (int i = 0; i < 200; ++i) {
        char published[32];
        std::snprintf(published, sizeof published, "2024-%02d-%02dT%02d:15:00%s", 1 + i % 12,
            1 + i % 28, i % 24, zone);
        stories.emplace_back(json::object {{"title", "Orvex raises its outlook"},
            {"url", "https://example.com/story/" + std::to_string(i)},
            {"text", "Shares rose after the company raised its outlook."}, {"site", "example.com"},
            {"published_date", published}, {"tickers", {"ORX"}}});
    }
    return stories;
}

// The reference: the same stories without their time, each time read by a fixed-format parse
// in UTC beside it.
void newsFixedFormatReference(benchmark::State &state)
{
    json::array stories = newsFeed("Z");
    QStringList times;
    for (json::value &story : stories) {
        times.append(orvex::json::toQString(story.at("published_date").get_string()));
        story.get_object().erase("published_date");
    }
    for (auto _ : state) {
        for (qsizetype i = 0; i < times.size(); ++i) {
            benchmark::DoNotOptimize(orvex::NewsArticle::fromJson(stories[i].get_object()));
            const QString &text = times[i];
            benchmark::DoNotOptimize(QDateTime(
                QDate(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt()),
                QTime(text.sliced(11, 2).toInt(), text.sliced(14, 2).toInt(),
                    text.sliced(17, 2).toInt()),
                Qt::UTC));
        }
    }
}
BENCHMARK(newsFixedFormatReference)->Unit(benchmark::kMicrosecond);

void newsStories(benchmark::State &state, const char *zone)
{
    const json::array stories = newsFeed(zone);
    for (auto _ : state) {
        for (const json::value &story : stories)
            benchmark::DoNotOptimize(orvex::NewsArticle::fromJson(story.get_object()));
    }
}
BENCHMARK_CAPTURE(newsStories, utc, "Z")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(newsStories, noZone, "")->Unit(benchmark::kMicrosecond);

} // namespace
