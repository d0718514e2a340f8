/*
 * Keeps cookies in the order they were first added, within a limit on their number and on the
 * length of the request header. Names in _sessionNames mark cookies that are not dropped to make
 * room. Lists and received cookies both enter through set(), which validates, checks the fit and
 * then drops the oldest unmarked cookies until the limits hold.
 */
#include "app/core/cookie_jar.h"

#include "app/core/json_read.h"
#include "app/core/set_cookie.h"

#include <algorithm>

namespace orvex {

CookieJar CookieJar::fromList(const boost::json::array &list)
{
    // When no element has a "session" key, every cookie in the list is taken as a session cookie.
    // One such key anywhere makes the marks decide: of a plain "a" and a "b" with session true,
    // only "b" is marked.
    const bool marked
        = std::any_of(list.begin(), list.end(), [](const boost::json::value &element) {
              return element.is_object() && element.get_object().contains("session");
          });
    CookieJar jar;
    for (const auto &element : list) {
        if (!element.is_object())
            continue;
        const boost::json::object &object = element.get_object();
        const auto name = json::stringAt(object, "name");
        const auto value = json::stringAt(object, "value");
        if (!name || !value)
            continue;
        const boost::json::value *session = object.if_contains("session");
        // Marked before it is set, so that a long list never pushes a session cookie out.
        if (!marked || (session && session->is_bool() && session->get_bool()))
            jar._sessionNames.insert(*name);
        // set() can refuse the cookie, and the mark made beforehand is then withdrawn.
        if (!jar.set(*name, *value))
            jar._sessionNames.remove(*name);
    }
    return jar;
}

boost::json::array CookieJar::toList(SessionMarks marks) const
{
    boost::json::array list;
    for (const auto &[name, value] : _cookies) {
        boost::json::object cookie {
            {"name", json::toStdString(name)}, {"value", json::toStdString(value)}};
        if (marks == SessionMarks::marked && isSession(name))
            cookie["session"] = true;
        list.push_back(std::move(cookie));
    }
    return list;
}

qsizetype CookieJar::indexOf(const QString &name) const
{
    const auto held = std::find_if(_cookies.cbegin(), _cookies.cend(),
        [&](const Cookie &cookie) { return cookie.first == name; });
    return held == _cookies.cend() ? -1 : held - _cookies.cbegin();
}

std::optional<QString> CookieJar::value(const QString &name) const
{
    const qsizetype at = indexOf(name);
    return at < 0 ? std::nullopt : std::optional<QString>(_cookies[at].second);
}

QMap<QString, QString> CookieJar::values() const
{
    QMap<QString, QString> map;
    for (const Cookie &cookie : _cookies)
        map.insert(cookie.first, cookie.second);
    return map;
}

bool CookieJar::set(const QString &name, const QString &value)
{
    if (!isValidCookie(name, value))
        return false;
    const qsizetype held = indexOf(name);
    // A new value of a session cookie always stays; any other cookie must fit beside the
    // session's, and then the oldest of the others make room for it.
    if (!(held >= 0 && isSession(name)) && !fitsBesideSession(name, value))
        return false;
    // An updated cookie keeps its place, so its age still counts from when it was first added.
    if (held >= 0)
        _cookies[held].second = value;
    else
        _cookies.append({name, value});
    // Ends when the limits hold or when only this cookie and marked ones are left to drop.
    while (!withinBounds() && dropOldestBut(name)) { }
    return true;
}

bool CookieJar::fitsBesideSession(const QString &name, const QString &value) const
{
    // Counts the new cookie first, then each other session cookie with its "; " and "=". For a=1
    // beside sid=xyz that is 3 + (2 + 3 + 1 + 3) = 12, the length of "sid=xyz; a=1".
    qsizetype count = 1;
    qsizetype bytes = name.size() + 1 + value.size();
    for (const Cookie &cookie : _cookies) {
        if (cookie.first != name && isSession(cookie.first)) {
            ++count;
            bytes += 2 + cookie.first.size() + 1 + cookie.second.size();
        }
    }
    return count <= kMaxCookies && bytes <= kMaxHeaderBytes;
}

bool CookieJar::withinBounds() const
{
    return _cookies.size() <= kMaxCookies && header().size() <= kMaxHeaderBytes;
}

bool CookieJar::dropOldestBut(const QString &name)
{
    const auto oldest = std::find_if(_cookies.begin(), _cookies.end(), [&](const Cookie &cookie) {
        return cookie.first != name && !_sessionNames.contains(cookie.first);
    });
    if (oldest == _cookies.end())
        return false;
    _cookies.erase(oldest);
    return true;
}

void CookieJar::clear()
{
    _cookies.clear();
    _sessionNames.clear();
}

void CookieJar::holdAsSession()
{
    // Marks exactly the cookies held now; those added later stay unmarked and can be dropped.
    _sessionNames.clear();
    for (const Cookie &cookie : _cookies)
        _sessionNames.insert(cookie.first);
}

bool CookieJar::remove(const QString &name)
{
    // The name's session mark is left in place, so a cookie set again under it is still spared by
    // dropOldestBut().
    return _cookies.removeIf([&](const Cookie &cookie) { return cookie.first == name; }) > 0;
}

bool CookieJar::apply(const SetCookie &cookie)
{
    if (cookie.removes)
        return remove(cookie.name);
    // Must be read before set() overwrites the old value. The result is true only when the cookie
    // was stored with a different value.
    const bool changed = value(cookie.name) != cookie.value;
    return set(cookie.name, cookie.value) && changed;
}

QByteArray CookieJar::header() const
{
    QByteArray header;
    for (const Cookie &cookie : _cookies) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.first.toUtf8() + '=' + cookie.second.toUtf8();
    }
    return header;
}

} // namespace orvex
