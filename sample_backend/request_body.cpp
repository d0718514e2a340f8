/*
 * Reads request bodies as JSON objects and builds the 400 answer for unusable ones.
 */
#include "sample_backend/request_body.h"

namespace orvex::sample {

std::optional<boost::json::object> objectBody(const HttpRequest &request)
{
    std::optional<boost::json::value> body = request.jsonBody();
    if (!body || !body->is_object())
        return std::nullopt;
    return std::move(body->as_object());
}

HttpResponse invalidRequest(const QString &sentence, const QString &code)
{
    return HttpResponse::error(400, sentence, code);
}

// The caller must know that the value is a string: as_string throws for another kind.
QString textOf(const boost::json::value &value)
{
    const auto &text = value.as_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace orvex::sample
