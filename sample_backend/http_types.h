#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// What a route handler sees of a request: the request and the values of the path's {names}.
struct HttpRequest {
    const QHttpServerRequest &raw;
    QHash<QString, QString> params;

    QString path() const { return raw.url().path(); }
    QUrlQuery query() const { return raw.query(); }
    QByteArray header(const QByteArray &name) const;
    // The body as a JSON value, or nothing when it is not JSON.
    std::optional<boost::json::value> jsonBody() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(const boost::json::value &value, int status = 200);
    // The backend's error shape: {"error": sentence, "code": snake_case}.
    static HttpResponse error(int status, const QString &sentence, const QString &code);
    static HttpResponse noContent();
};

} // namespace orvex::sample
