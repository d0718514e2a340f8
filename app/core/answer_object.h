#pragma once

#include "app/app_export.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string_view>

namespace orvex::json {

// An answer body as the object its callers get, parsed in place: an object as it is, a list
// under "data", any other value under "value"; nothing when the body is not JSON.
ORVEX_APP_EXPORT std::optional<boost::json::object> answerObject(std::string_view body);

} // namespace orvex::json
