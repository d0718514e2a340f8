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
        : _date(std::move(date)), _price(price), _volume(volume)
    {
    }

    const QString &date() const { return _date; }
    double price() const { return _price; }
    std::optional<double> volume() const { return _volume; }

private:
    QString _date;
    double _price;
    std::optional<double> _volume;
};

} // namespace orvex
