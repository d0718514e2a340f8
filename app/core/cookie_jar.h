#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

struct SetCookie;

// The session cookies: name to value in insertion order. Every cookie goes with every request
// to the origin; a name removed and set again moves to the end. As in a browser the jar holds at
// most kMaxCookies: a new cookie past that pushes out the oldest one that is not the session's.
class ORVEX_APP_EXPORT CookieJar {
public:
    using Cookie = QPair<QString, QString>;

    // Browsers' bound for one origin. With cookies of at most kMaxCookieBytes the Cookie header
    // stays under 1 MiB, the header limit of the Go server.
    static constexpr qsizetype kMaxCookies = 180;

    // The cookies of a stored or exported list of {"name", "value"} objects, in order, held as
    // the session's; an element that is no valid cookie is skipped, so one bad entry never
    // costs the session.
    static CookieJar fromList(const boost::json::array &list);

    bool isEmpty() const { return _cookies.isEmpty(); }
    qsizetype size() const { return _cookies.size(); }
    const QList<Cookie> &cookies() const { return _cookies; }
    std::optional<QString> value(const QString &name) const;
    QMap<QString, QString> values() const;

    // Refuses (false) a cookie that isValidCookie rejects, so no header ever carries one, and a
    // new one when the jar is full of the session's.
    bool set(const QString &name, const QString &value);
    bool remove(const QString &name);
    void clear();
    // The cookies held now are the signed-in session's: a newer cookie never pushes them out,
    // whatever their names.
    void holdAsSession();

    // Applies one Set-Cookie; true when the jar changed.
    bool apply(const SetCookie &cookie);

    // The value of a "Cookie" request header.
    QByteArray header() const;

private:
    // Drops the oldest cookie that is not the session's; false when there is none.
    bool dropOldest();

    QList<Cookie> _cookies;
    QSet<QString> _sessionNames;
};

} // namespace orvex
