#include "app/core/cookie_jar.h"

#include "app/core/json_read.h"
#include "app/core/set_cookie.h"

namespace orvex {

CookieJar CookieJar::fromList(const boost::json::array &list)
{
    CookieJar jar;
    for (const auto &element : list) {
        if (!element.is_object())
            continue;
        const auto name = json::stringAt(element.get_object(), "name");
        const auto value = json::stringAt(element.get_object(), "value");
        if (name && value)
            jar.set(*name, *value);
    }
    jar.holdAsSession();
    return jar;
}

std::optional<QString> CookieJar::value(const QString &name) const
{
    for (const Cookie &cookie : _cookies) {
        if (cookie.first == name)
            return cookie.second;
    }
    return std::nullopt;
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
    for (Cookie &cookie : _cookies) {
        if (cookie.first == name) {
            cookie.second = value;
            return true;
        }
    }
    if (_cookies.size() >= kMaxCookies && !dropOldest())
        return false;
    _cookies.append({name, value});
    return true;
}

bool CookieJar::dropOldest()
{
    const auto oldest = std::find_if(_cookies.begin(), _cookies.end(),
        [this](const Cookie &cookie) { return !_sessionNames.contains(cookie.first); });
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
    _sessionNames.clear();
    for (const Cookie &cookie : _cookies)
        _sessionNames.insert(cookie.first);
}

bool CookieJar::remove(const QString &name)
{
    return _cookies.removeIf([&](const Cookie &cookie) { return cookie.first == name; }) > 0;
}

bool CookieJar::apply(const SetCookie &cookie)
{
    if (cookie.removes)
        return remove(cookie.name);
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
