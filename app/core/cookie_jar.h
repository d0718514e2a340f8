#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace orvex {

struct SetCookie;

// The session cookies: name to value in insertion order. Every cookie goes with every request
// to the origin; a name removed and set again moves to the end.
class ORVEX_APP_EXPORT CookieJar {
public:
    using Cookie = QPair<QString, QString>;

    bool isEmpty() const { return _cookies.isEmpty(); }
    qsizetype size() const { return _cookies.size(); }
    const QList<Cookie> &cookies() const { return _cookies; }
    std::optional<QString> value(const QString &name) const;
    QMap<QString, QString> values() const;

    void set(const QString &name, const QString &value);
    bool remove(const QString &name);
    void clear() { _cookies.clear(); }

    // Applies one Set-Cookie; true when the jar changed.
    bool apply(const SetCookie &cookie);

    // The value of a "Cookie" request header.
    QByteArray header() const;

private:
    QList<Cookie> _cookies;
};

} // namespace orvex
