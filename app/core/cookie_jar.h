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
// to the origin; a name removed and set again moves to the end. The jar holds at most
// kMaxCookies and a Cookie header of at most kMaxHeaderBytes: a cookie past either pushes out
// the oldest ones that are not the session's.
class ORVEX_APP_EXPORT CookieJar {
public:
    using Cookie = QPair<QString, QString>;

    // Browsers' bound for one origin.
    static constexpr qsizetype kMaxCookies = 180;
    // The longest header line common servers take by default: a longer Cookie header would be
    // refused on every request until sign-out.
    static constexpr qsizetype kMaxHeaderBytes = 8 * 1024;

    // The cookies of a list that toList wrote, in order, with those marked "session" held as the
    // session's. A list with no marks (saved before they were written) is all the session's. An
    // element that is no valid cookie is skipped, so one bad entry never costs the session.
    static CookieJar fromList(const boost::json::array &list);
    // The cookies as {"name", "value"} objects in order; for the stored record the session's
    // are marked "session": true (the exported session other windows read has no marks).
    enum class SessionMarks { none, marked };
    boost::json::array toList(SessionMarks marks) const;

    bool isEmpty() const { return _cookies.isEmpty(); }
    qsizetype size() const { return _cookies.size(); }
    const QList<Cookie> &cookies() const { return _cookies; }
    std::optional<QString> value(const QString &name) const;
    bool isSession(const QString &name) const { return _sessionNames.contains(name); }
    QMap<QString, QString> values() const;

    // Refuses (false) a cookie that isValidCookie rejects, so no header ever carries one, and
    // one that does not fit beside the session's; a new value of a session cookie always stays.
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
    qsizetype indexOf(const QString &name) const;
    // Whether the cookie fits within the bounds with the session's cookies alone beside it.
    bool fitsBesideSession(const QString &name, const QString &value) const;
    bool withinBounds() const;
    // Drops the oldest cookie that is neither the session's nor `name`; false when there is none.
    bool dropOldestBut(const QString &name);

    QList<Cookie> _cookies;
    QSet<QString> _sessionNames;
};

} // namespace orvex
