#pragma once

#include <QDateTime>
#include <QObject>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// The time the sample market follows, and so every answer of the backend: a fixed moment after
// the close of Friday 11 December 2026 in New York, the day the sample content tells, so that
// every run sees the same data, unless a test sets another.
class SampleMarketClock : public QObject {
    Q_OBJECT
public:
    static SampleMarketClock &of(SampleBackend &backend);

    QDateTime now() const;
    // The trading day whose closes every answer quotes at now(): one today for all routes.
    QDate day() const;
    // Nothing returns to the fixed moment.
    void setNow(std::optional<QDateTime> utc) { _fixed = std::move(utc); }

private:
    explicit SampleMarketClock(QObject *parent) : QObject(parent) { }
    std::optional<QDateTime> _fixed;
};

// The US market in New York time: regular hours 9:30 to 16:00 on weekdays, pre-market from
// 4:00, after-hours until 20:00; closed on weekends and on New Year's Day, Independence Day,
// Thanksgiving Day and Christmas Day (each observed on the nearest weekday).
boost::json::object sampleMarketStatus(const QDateTime &utc);
// The trading day whose quotes apply at `utc`: today in New York, or the last one before.
QDate sampleMarketDay(const QDateTime &utc);

// GET "/api/v1/market/status".
void installMarketRoutes(SampleBackend &backend);

} // namespace orvex::sample
