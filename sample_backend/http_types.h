#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

enum class HttpMethod { Get, Head, Post, Put, Patch, Delete, Options, Unknown };

// A request as the backend received it, with the values of the route's {names}.
struct HttpRequest {
    HttpMethod method = HttpMethod::Unknown;
    QUrl url; // the request target: path and query, percent-encoded as sent
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;
    QHash<QString, QString> params;

    QString path() const { return url.path(); }
    QUrlQuery query() const { return QUrlQuery(url); }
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

    // The status line, the headers and the body as they go on the wire; `closes` announces
    // that the connection ends after it.
    QByteArray bytes(bool closes = false) const;
};

} // namespace orvex::sample
