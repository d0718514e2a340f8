#pragma once

#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One answer of the request core: the answer object (absent when not modified) and its ETag.
struct JsonResponse {
    std::optional<boost::json::object> json;
    std::optional<QString> etag;
    bool notModified = false;
};

} // namespace orvex
