#pragma once

#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One answer of the request core as the response cache sees it.
struct JsonResponse {
    // The decoded answer object; absent when the server answered 304 (not modified).
    std::optional<boost::json::object> json;
    std::optional<QString> etag;
    bool notModified = false;
};

} // namespace orvex
