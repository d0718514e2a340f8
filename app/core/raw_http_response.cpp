/*
 * Converts an HTTP answer into a value that can be read as status, headers, text or JSON object.
 * Header names are lower-cased both when stored and when looked up, which is what makes the lookup
 * ignore case.
 */
#include "app/core/raw_http_response.h"

#include "app/core/http_exchange.h"
#include "app/core/json_read.h"

namespace orvex {

OrvexRawHttpResponse::OrvexRawHttpResponse(int statusCode, QMap<QString, QString> headers,
    QString text, std::optional<boost::json::object> json)
    : _statusCode(statusCode),
      _headers(std::move(headers)),
      _text(std::move(text)),
      _json(std::move(json))
{
}

OrvexRawHttpResponse OrvexRawHttpResponse::fromAnswer(const HttpAnswer &answer)
{
    QMap<QString, QString> headers;
    for (const auto &[name, value] : answer.headers) {
        // The HTTP library joins repeated cookies with newlines, other headers with ", ".
        const QString joined
            = QString::fromLatin1(value).split(QLatin1Char('\n')).join(QStringLiteral(", "));
        QString &held = headers[QString::fromLatin1(name).toLower()];
        // Names differing only in case share one entry: values "1" and "2" become "1, 2". An empty
        // held value is replaced, so no leading comma appears.
        held = held.isEmpty() ? joined : held + QStringLiteral(", ") + joined;
    }
    QString text = QString::fromUtf8(answer.body);
    std::optional<boost::json::object> object;
    if (!text.isEmpty()) {
        // Text that does not parse, or parses to an array or scalar, leaves the object unset; the
        // text itself is kept either way.
        if (std::optional<json::Value> parsed = json::parse(text.toStdString());
            parsed && parsed->is_object())
            object = std::move(parsed->as_object());
    }
    return OrvexRawHttpResponse(
        answer.status, std::move(headers), std::move(text), std::move(object));
}

std::optional<QString> OrvexRawHttpResponse::header(const QString &name) const
{
    const auto found = _headers.constFind(name.toLower());
    if (found == _headers.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace orvex
