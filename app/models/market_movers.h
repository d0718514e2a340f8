#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One row of a movers list; the symbol is kept as sent.
struct ORVEX_APP_EXPORT MoverStock {
    QString symbol;
    QString name;
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    std::optional<double> volume;
    std::optional<double> marketCap;

    // Throws json::JsonTypeError when "symbol" or "name" holds another JSON type.
    static MoverStock fromJson(const boost::json::object &json);
    // The row as a quote row, without logo, volume or kind.
    Stock toStock() const;
};

struct ORVEX_APP_EXPORT MoversData {
    QList<MoverStock> gainers;
    QList<MoverStock> losers;
    QList<MoverStock> mostActive;
    std::optional<QString> lastUpdated;
    std::optional<double> minMarketCap; // dollars
    QSet<QString> expandedSections;
    bool hasSavedExpandedState = false;
    bool canPersistExpandedState = false;

    // Throws json::JsonTypeError when a list element is not an object, "expanded_sections" is
    // not a list, or a text key holds another JSON type.
    static MoversData fromJson(const boost::json::object &json);
};

} // namespace orvex
