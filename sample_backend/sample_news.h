#pragma once

#include "sample_backend/sample_universe.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <map>
#include <mutex>
#include <vector>

// What the content routes (dashboard, news, wire, wall) say about a sample day, and the news
// stories of that day about the sample universe, so that every route tells the same story.
namespace orvex::sample {

// What `make` writes about `day`, written once and kept: the routes read it on every request.
template<auto make>
const auto &writtenOn(QDate day)
{
    static std::mutex lock;
    static std::map<QDate, decltype(make(day))> kept;
    const std::lock_guard guard(lock);
    auto found = kept.find(day);
    if (found == kept.end())
        found = kept.emplace(day, make(day)).first;
    return found->second;
}

// A wall-clock time in New York on `day`, in UTC.
QDateTime easternTime(QDate day, int hour, int minute);
// ISO 8601 in UTC with "Z".
std::string isoUtc(const QDateTime &time);
// The `count` trading days up to and including `day`, oldest first.
std::vector<QDate> recentTradingDays(QDate day, int count);
// The quote of a known symbol on `day`.
SampleQuote dayQuote(const QString &symbol, QDate day);
// {"price", "change", "change_percent"} rounded as a quote service sends them.
boost::json::object quoteJson(const SampleQuote &quote);

// Rounded to two decimals, as prices and percentages are sent.
double cents(double value);
std::string jsonString(const QString &text);
// The text, or null when it is empty.
boost::json::value textOrNull(const QString &text);

// A signed percentage with two decimals: "+1.25%".
QString percentText(double percent);
QString moneyText(double amount);

struct SampleStory {
    QString title;
    QString url;
    QString text;
    QString site;
    QString image; // empty when the story has none
    QDateTime published;
    QStringList tickers;
    bool lawFirm = false;

    // A story of the home news feeds.
    boost::json::object toJson() const;
    // A headline of the market wall.
    boost::json::object toWallJson() const;
};

// The stories of `day`, newest first.
const std::vector<SampleStory> &marketStories(QDate day);
const std::vector<SampleStory> &stockStories(QDate day);

} // namespace orvex::sample
