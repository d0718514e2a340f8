#pragma once

#include <QByteArray>
#include <QString>
#include <boost/json.hpp>

#include <memory>
#include <optional>

namespace orvex {

// An answer object shared by everyone who asked for it; nobody can change it. A caller that
// wants to change it works on a copy.
using JsonAnswer = std::shared_ptr<const boost::json::object>;

// One answer of the request core: the answer object (absent when not modified) and its ETag.
struct JsonResponse {
    std::optional<boost::json::object> json;
    std::optional<QString> etag;
    bool notModified = false;
    // The answer's text, kept only for a request that compares it (RequestOptions::unlessBody).
    QByteArray body;
};

} // namespace orvex
