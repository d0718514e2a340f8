#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/stock.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace orvex {

// The latest streamed quote of one symbol.
class ORVEX_APP_EXPORT LiveQuote {
public:
    struct Fields {
        QString symbol;
        std::optional<double> price;
        std::optional<double> change;
        std::optional<double> changePercent;
        std::optional<double> volume;
    };

    explicit LiveQuote(Fields fields) : m(std::move(fields)) { }
    // "price", "change", "change_percentage" (else "changePercent") and "volume", each a number
    // or numeric text; anything else is absent.
    static LiveQuote fromJson(QString symbol, const json::Object &quote);

    // `stock` with this quote's price, change, change percent and volume; absent values keep
    // the stock's own.
    Stock applyTo(const Stock &stock) const;

    const QString &symbol() const { return m.symbol; }
    std::optional<double> price() const { return m.price; }
    std::optional<double> change() const { return m.change; }
    std::optional<double> changePercent() const { return m.changePercent; }
    std::optional<double> volume() const { return m.volume; }

    friend bool operator==(const LiveQuote &a, const LiveQuote &b)
    {
        return a.m.symbol == b.m.symbol && a.m.price == b.m.price && a.m.change == b.m.change
            && a.m.changePercent == b.m.changePercent && a.m.volume == b.m.volume;
    }

private:
    Fields m;
};

ORVEX_APP_EXPORT size_t qHash(const LiveQuote &quote, size_t seed = 0);

} // namespace orvex
