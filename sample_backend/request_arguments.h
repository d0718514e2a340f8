#pragma once

#include "sample_backend/http_types.h"

#include <QString>

#include <optional>

// Whole numbers that routes read from the query or the path, checked for form and range.
namespace orvex::sample {

// What a number outside the range becomes: refused, or brought to the nearer end (paging
// whose meaning is "at most").
enum class OutOfRange { Refuse, Clamp };

// `text` as a whole number in `min`..`max` ("-" and digits only), or nothing when it is empty, not
// a whole number or, unless clamped, outside the range. A number too large to hold is outside.
std::optional<qint64> wholeNumber(
    QStringView text, qint64 min, qint64 max, OutOfRange outOfRange = OutOfRange::Refuse);

// The query item `key` read as wholeNumber reads it; `fallback` when the key is absent.
std::optional<qint64> queryNumber(const HttpRequest &request, const QString &key, qint64 fallback,
    qint64 min, qint64 max, OutOfRange outOfRange = OutOfRange::Refuse);

// The route's "{key}" segment read as wholeNumber reads it.
std::optional<qint64> pathNumber(
    const HttpRequest &request, const QString &key, qint64 min, qint64 max);

// The 400 answer for a query value the route cannot use.
HttpResponse badQuery(const QString &key);

} // namespace orvex::sample
