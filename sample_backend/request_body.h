#pragma once

#include "sample_backend/http_types.h"

#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// The request body when it is a JSON object.
std::optional<boost::json::object> objectBody(const HttpRequest &request);

// The text of a JSON string.
QString textOf(const boost::json::value &value);

// 400 in the error shape, for a body the route cannot use.
HttpResponse invalidRequest(
    const QString &sentence, const QString &code = QStringLiteral("invalid_request"));

} // namespace orvex::sample
