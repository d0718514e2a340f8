#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

struct SetCookie;

// The session cookies: name to value in insertion order. Every cookie goes with every request
// to the origin; a name removed and set again moves to the end.
class ORVEX_APP_EXPORT CookieJar {
public:
    using Cookie = QPair<QString, QString>;

    // The cookies of a stored or exported list of {"name", "value"} objects, in order; an
    // element that is no valid cookie is skipped, so one bad entry never costs the session.
    static CookieJar fromList(const boost::json::array &list);

    bool isEmpty() const { return _cookies.isEmpty(); }
    qsizetype size() const { return _cookies.size(); }
    const QList<Cookie> &cookies() const { return _cookies; }
    std::optional<QString> value(const QString &name) const;
    QMap<QString, QString> values() const;

    // Refuses (false) a cookie that isValidCookie rejects, so no header ever carries one.
    bool set(const QString &name, const QString &value);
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
