#pragma once

#include <QDateTime>
#include <QObject>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// The time the sample market follows: the system time unless a test fixes it.
class SampleMarketClock : public QObject {
    Q_OBJECT
public:
    static SampleMarketClock &of(SampleBackend &backend);

    QDateTime now() const;
    // Nothing returns to the system time.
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
