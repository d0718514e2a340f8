#include "app/core/set_cookie.h"

#include <QNetworkCookie>

namespace orvex {

namespace {

bool isTokenChar(QChar c)
{
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    return c.unicode() > 0x20 && c.unicode() < 0x7f && !separators.contains(c);
}

bool isCookieOctet(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x21 || (u >= 0x23 && u <= 0x2b) || (u >= 0x2d && u <= 0x3a)
        || (u >= 0x3c && u <= 0x5b) || (u >= 0x5d && u <= 0x7e);
}

// The Expires date as the HTTP library reads it (RFC 1123, RFC 850 and asctime forms).
std::optional<QDateTime> expiresDate(const QByteArray &text)
{
    const auto cookies = QNetworkCookie::parseCookies("x=y; expires=" + text);
    if (cookies.size() != 1 || cookies.first().isSessionCookie())
        return std::nullopt;
    return cookies.first().expirationDate();
}

} // namespace

std::optional<SetCookie> SetCookie::parse(const QByteArray &header, const QDateTime &now)
{
    const QList<QByteArray> parts = header.split(';');
    const QByteArray pair = parts.first();
    const qsizetype equals = pair.indexOf('=');
    if (equals <= 0)
        return std::nullopt;
    SetCookie cookie;
    cookie.name = QString::fromUtf8(pair.left(equals).trimmed());
    QByteArray value = pair.mid(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    cookie.value = QString::fromUtf8(value);
    if (cookie.name.isEmpty())
        return std::nullopt;

    std::optional<qint64> maxAge;
    std::optional<QDateTime> expires;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray attribute = parts[i].trimmed();
        const qsizetype at = attribute.indexOf('=');
        const QByteArray key = (at < 0 ? attribute : attribute.left(at)).trimmed().toLower();
        const QByteArray argument = at < 0 ? QByteArray() : attribute.mid(at + 1).trimmed();
        if (key == "max-age") {
            bool ok = false;
            const qint64 seconds = argument.toLongLong(&ok);
            if (ok)
                maxAge = seconds;
        } else if (key == "expires") {
            expires = expiresDate(argument);
        }
    }
    // Max-Age wins over Expires; either one in the past deletes the cookie.
    const bool expired = maxAge ? *maxAge <= 0 : (expires && *expires <= now);
    cookie.removes = cookie.value.isEmpty() || expired;
    return cookie;
}

bool isValidCookie(const QString &name, const QString &value)
{
    if (name.isEmpty() || value.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), isTokenChar)
        && std::all_of(value.begin(), value.end(), isCookieOctet);
}

} // namespace orvex
