#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One past search: what was typed and, when the user picked one, the result it led to.
struct ORVEX_APP_EXPORT SearchHistoryItem {
    QString id; // empty for an entry the server never saw
    QString query; // trimmed
    std::optional<QString> resultSymbol; // trimmed, upper case
    std::optional<QString> resultName; // trimmed
    std::optional<QString> resultType; // trimmed
    std::optional<QDateTime> searchedAt;

    // Lenient: a missing or unusable value gives the empty text or none; never throws.
    static SearchHistoryItem fromJson(const boost::json::object &object);
    // The keys fromJson reads; absent values are left out.
    boost::json::object toJson() const;

    bool operator==(const SearchHistoryItem &) const = default;
};

} // namespace orvex
