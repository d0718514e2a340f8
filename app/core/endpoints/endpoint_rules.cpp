/*
 * Appends optional query items, treating an absent value and an empty string alike.
 */
#include "app/core/endpoints/endpoint_rules.h"

namespace orvex::endpoints {

void addWhenNonEmpty(QueryItems &query, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        query.append({key, *value});
}

} // namespace orvex::endpoints
