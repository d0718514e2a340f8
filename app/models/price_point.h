#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace orvex {

// One dated price of a chart series.
class PricePoint {
public:
    // `date` as the backend labels it: YYYY-MM-DD, or a date and a time after a blank or T.
    PricePoint(QString date, double price, std::optional<double> volume = std::nullopt)
        : m_date(std::move(date)), m_price(price), m_volume(volume)
    {
    }

    const QString &date() const { return m_date; }
    double price() const { return m_price; }
    std::optional<double> volume() const { return m_volume; }

private:
    QString m_date;
    double m_price;
    std::optional<double> m_volume;
};

} // namespace orvex
