/*
 * Turns requests and answers between their wire form and the values the routes use. On the way in
 * it looks up headers and parses a JSON body; on the way out json(), error() and noContent() build
 * a response. bytes() then writes that response with the fields it has at that moment.
 */
#include "sample_backend/http_types.h"

namespace orvex::sample {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Entity";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // A status without a phrase here still gets a well-formed status line; clients go by the
    // number.
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated, and a missing header looks the same as an
    // empty one.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<boost::json::value> HttpRequest::jsonBody() const
{
    boost::system::error_code ec;
    boost::json::value v
        = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), ec);
    // With an error_code parse() reports bad input here instead of throwing; an empty body counts
    // as not JSON.
    if (ec)
        return std::nullopt;
    return v;
}

HttpResponse HttpResponse::json(const boost::json::value &value, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(boost::json::serialize(value));
    return r;
}

HttpResponse HttpResponse::error(int status, const QString &sentence, const QString &code)
{
    return json(
        boost::json::object {{"error", sentence.toStdString()}, {"code", code.toStdString()}},
        status);
}

HttpResponse HttpResponse::noContent()
{
    HttpResponse r;
    r.status = 204;
    // The default is application/json; bytes() leaves the Content-Type line out when this is
    // empty.
    r.contentType.clear();
    return r;
}

QByteArray HttpResponse::bytes(bool closes) const
{
    const bool hasBody = status != 204 && status != 304;
    QByteArray out;
    out.reserve(160 + (hasBody ? body.size() : 0));
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (closes)
        out += "Connection: close\r\n";
    // Sent as 0 for an empty body too: on a connection that stays open the client needs the length
    // to know where the answer ends. 204 and 304 have no body by definition.
    if (hasBody)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    if (hasBody)
        out += body;
    return out;
}

} // namespace orvex::sample
