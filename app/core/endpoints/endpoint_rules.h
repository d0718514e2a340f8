#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

// What every endpoint wrapper shares: how caller texts go into paths and queries, and how
// counts and section envelopes are read from answers.
namespace orvex::endpoints {

// A caller's text as one path segment: letters, digits and - _ . ! ~ * ' ( ) stay, every other
// character becomes the percent-encoded bytes of its UTF-8 form (a space is %20).
ORVEX_APP_EXPORT QString segment(const QString &text);

// Appends `key` only when `value` is present and non-empty.
ORVEX_APP_EXPORT void addWhenNonEmpty(
    QueryItems &query, const QString &key, const std::optional<QString> &value);

} // namespace orvex::endpoints
