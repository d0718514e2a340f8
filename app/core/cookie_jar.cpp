#include "app/core/cookie_jar.h"

#include "app/core/set_cookie.h"

namespace orvex {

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

void CookieJar::set(const QString &name, const QString &value)
{
    for (Cookie &cookie : _cookies) {
        if (cookie.first == name) {
            cookie.second = value;
            return;
        }
    }
    _cookies.append({name, value});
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
    set(cookie.name, cookie.value);
    return changed;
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
