/*
 * Times the JSON readers for price charts, news stories, inbox alerts and transcripts, each with a
 * reference benchmark that reads dates by fixed position. The rows are generated before the timed
 * loops. The chart has a reference reader of its own; the other three share a template that takes
 * the times out of the rows, runs the real reader on what is left and parses the times separately.
 * Comparing the two figures of a pair shows what the reader's own date handling costs.
 */
#include "app/alerts/inbox_models.h"
#include "app/core/endpoints/price_series.h"
#include "app/core/json_read.h"
#include "app/markets/news_article.h"
#include "app/models/date_text.h"
#include "app/models/transcripts.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace json = boost::json;

namespace {

// Five years of trading days: 1,305 points, about 45 KB of JSON.
constexpr int kChartPoints = 1305;

// Steps over weekends: the first day is a Monday and a Friday moves on by 3 days, so 1,305 points
// fill 261 weeks of five days in rising order.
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

// ASCII digits only, where QChar::isDigit() would also accept digits of other scripts.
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
    // Stops at the shorter of labels and prices; volumes may be shorter still, and points beyond
    // its end get no volume.
    for (std::size_t i = 0; i < labels.size() && i < prices.size(); ++i) {
        const std::optional<double> price = orvex::json::number(&prices[i]);
        if (!price || !labels[i].is_string())
            continue;
        const QString label = orvex::json::toQString(labels[i].get_string());
        // The length is tested first because the indexing after it depends on it. Of the digits,
        // only the year's four are looked at.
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
    // Checked once before timing: with a different number of points the two benchmarks would not
    // measure the same work. After SkipWithError the loop below runs no rounds.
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
        // The remainders keep each part valid: days stop at 28, which every month has, and hours
        // at 23. Row 30 gets month 7, day 3, hour 6. With a Z the text takes 20 characters, well
        // inside the buffer.
        std::snprintf(published, sizeof published, "2024-%02d-%02dT%02d:15:00%s", 1 + i % 12,
            1 + i % 28, i % 24, zone);
        stories.emplace_back(json::object {{"title", "Orvex raises its outlook"},
            {"url", "https://example.com/story/" + std::to_string(i)},
            {"text", "Shares rose after the company raised its outlook."}, {"site", "example.com"},
            {"published_date", published}, {"tickers", {"ORX"}}});
    }
    return stories;
}

// Cuts the parts out by position and ignores what follows the 19th character, a zone included. The
// text must have at least 10 characters; with fewer than 19 the time is midnight.
QDateTime fixedFormatUtc(const QString &text)
{
    return QDateTime(
        QDate(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt()),
        text.size() >= 19 ? QTime(
            text.sliced(11, 2).toInt(), text.sliced(14, 2).toInt(), text.sliced(17, 2).toInt())
                          : QTime(0, 0),
        Qt::UTC);
}

// The reference for a reader of rows: the same rows without their times, each time read by a
// fixed-format parse in UTC beside it.
template<typename Read>
void fixedFormatReference(benchmark::State &state, json::array rows,
    std::initializer_list<std::string_view> keys, Read read)
{
    // rows is the function's own copy, so fields can be erased from it. Each text is copied out
    // before its field goes. Two keys on 200 rows give 400 times.
    QStringList times;
    for (json::value &row : rows) {
        for (std::string_view key : keys) {
            times.append(orvex::json::toQString(row.at(key).get_string()));
            row.get_object().erase(key);
        }
    }
    for (auto _ : state) {
        // Reading the stripped rows and parsing the times together stand for the whole job, so a
        // gap to the real reader comes from how it handles times.
        benchmark::DoNotOptimize(read(rows));
        for (const QString &text : times)
            benchmark::DoNotOptimize(fixedFormatUtc(text));
    }
}

QList<orvex::NewsArticle> readStories(const json::array &stories)
{
    QList<orvex::NewsArticle> read;
    for (const json::value &story : stories)
        read.append(orvex::NewsArticle::fromJson(story.get_object()));
    return read;
}

void newsFixedFormatReference(benchmark::State &state)
{
    // The fixed-position parse ignores the Z, so this one reference serves both news benchmarks
    // below.
    fixedFormatReference(state, newsFeed("Z"), {"published_date"}, readStories);
}
BENCHMARK(newsFixedFormatReference)->Unit(benchmark::kMicrosecond);

void newsStories(benchmark::State &state, const char *zone)
{
    const json::array stories = newsFeed(zone);
    for (auto _ : state)
        benchmark::DoNotOptimize(readStories(stories));
}
BENCHMARK_CAPTURE(newsStories, utc, "Z")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(newsStories, noZone, "")->Unit(benchmark::kMicrosecond);

// An inbox page: alerts created and read at times in UTC or without a zone.
json::array inboxRows(const char *zone)
{
    json::array rows;
    for (int i = 0; i < 200; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2024-%02d-%02dT%02d:15:00%s", 1 + i % 12,
            1 + i % 28, i % 24, zone);
        // read_at repeats created_at, so each row gives the reader two times to handle.
        rows.emplace_back(json::object {{"id", i + 1}, {"title", "ORX moved 5% today"},
            {"created_at", created}, {"kind", "price_move"}, {"body", "Orvex rose 5.2% to 104.20."},
            {"symbol", "ORX"}, {"link", "/stock/ORX"}, {"read_at", created}});
    }
    return rows;
}

orvex::InboxPage readInbox(const json::array &rows)
{
    // Wrapping the rows copies them on each call, in the reference as well as in the timed reader.
    return orvex::InboxPage::fromJson({{"items", rows}});
}

void inboxFixedFormatReference(benchmark::State &state)
{
    fixedFormatReference(state, inboxRows("Z"), {"created_at", "read_at"}, readInbox);
}
BENCHMARK(inboxFixedFormatReference)->Unit(benchmark::kMicrosecond);

void inboxAlerts(benchmark::State &state, const char *zone)
{
    const json::array rows = inboxRows(zone);
    if (readInbox(rows).items.size() != qsizetype(rows.size()))
        state.SkipWithError("the inbox reader drops alerts");
    for (auto _ : state)
        benchmark::DoNotOptimize(readInbox(rows));
}
BENCHMARK_CAPTURE(inboxAlerts, utc, "Z")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inboxAlerts, noZone, "")->Unit(benchmark::kMicrosecond);

// A transcripts list of twelve years of calls, each with its date and speakers.
json::array transcriptRows()
{
    json::array rows;
    for (int i = 0; i < 48; ++i) {
        char date[16];
        // Four rows share a year, with months 1, 4, 7 and 10; i = 5 falls in the year before, in
        // month 4.
        std::snprintf(date, sizeof date, "%d-%02d-%02d", 2024 - i / 4, 1 + 3 * (i % 4), 20);
        rows.emplace_back(json::object {{"year", 2024 - i / 4}, {"quarter", 4 - i % 4},
            {"period", "Q" + std::to_string(4 - i % 4) + " " + std::to_string(2024 - i / 4)},
            {"transcript_date", date},
            {"speakers", {"Dana Roe", "Sam Lee", "Operator", "Alex Kim"}}});
    }
    return rows;
}

orvex::TranscriptsData readTranscripts(const json::array &rows)
{
    return orvex::TranscriptsData::fromJson({{"transcripts", rows}});
}

void transcriptsFixedFormatReference(benchmark::State &state)
{
    // These texts have 10 characters, so fixedFormatUtc() takes its midnight branch for each.
    fixedFormatReference(state, transcriptRows(), {"transcript_date"}, readTranscripts);
}
BENCHMARK(transcriptsFixedFormatReference)->Unit(benchmark::kMicrosecond);

void transcripts(benchmark::State &state)
{
    const json::array rows = transcriptRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(readTranscripts(rows));
}
BENCHMARK(transcripts)->Unit(benchmark::kMicrosecond);

} // namespace
