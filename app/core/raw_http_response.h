#pragma once

#include "app/app_export.h"

#include <QMap>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

struct HttpAnswer;

// The raw answer of a guarded request, whatever its status.
class ORVEX_APP_EXPORT OrvexRawHttpResponse {
public:
    OrvexRawHttpResponse(int statusCode, QMap<QString, QString> headers, QString text,
        std::optional<boost::json::object> json);
    // Header names lower-cased with repeated values joined by ", "; the body as UTF-8 text
    // (malformed sequences replaced), and as an object when the text is a JSON object.
    static OrvexRawHttpResponse fromAnswer(const HttpAnswer &answer);

    int statusCode() const { return _statusCode; }
    const QMap<QString, QString> &headers() const { return _headers; }
    const QString &text() const { return _text; }
    const std::optional<boost::json::object> &json() const { return _json; }
    // The value of the header `name`, in any case.
    std::optional<QString> header(const QString &name) const;

private:
    int _statusCode;
    QMap<QString, QString> _headers;
    QString _text;
    std::optional<boost::json::object> _json;
};

} // namespace orvex
