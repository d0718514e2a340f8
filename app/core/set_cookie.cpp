#include "app/core/set_cookie.h"

#include <QNetworkCookie>

#include <limits>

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

bool isCookieName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

// Set-Cookie trims spaces and tabs only: any other control character stays and makes the
// cookie invalid.
QByteArray withoutBlanks(QByteArray text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin);
}

// Delta-seconds: an optional "-" and digits only; more digits than fit clamp to the largest
// magnitude rather than dropping the attribute.
std::optional<qint64> maxAgeSeconds(const QByteArray &text)
{
    const bool negative = text.startsWith('-');
    const QByteArray digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = digits.toLongLong(&ok);
    if (!ok)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -magnitude : magnitude;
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
    if (equals < 0)
        return std::nullopt;
    SetCookie cookie;
    cookie.name = QString::fromUtf8(withoutBlanks(pair.left(equals)));
    // Quotes belong to the value: it goes back to the server as it came.
    cookie.value = QString::fromUtf8(withoutBlanks(pair.mid(equals + 1)));

    // An attribute whose argument does not parse is ignored; of the valid ones the last wins.
    std::optional<qint64> maxAge;
    std::optional<QDateTime> expires;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray &attribute = parts[i];
        const qsizetype at = attribute.indexOf('=');
        const QByteArray key = withoutBlanks(at < 0 ? attribute : attribute.left(at)).toLower();
        const QByteArray argument = at < 0 ? QByteArray() : withoutBlanks(attribute.mid(at + 1));
        if (key == "max-age") {
            if (const auto seconds = maxAgeSeconds(argument))
                maxAge = seconds;
        } else if (key == "expires") {
            if (const auto date = expiresDate(argument))
                expires = date;
        }
    }
    // Max-Age wins over Expires; either one in the past deletes the cookie.
    const bool expired = maxAge ? *maxAge <= 0 : (expires && *expires <= now);
    cookie.removes = cookie.value.isEmpty() || expired;
    // A cookie the jar could not send back is refused here, before it reaches any header.
    const bool usable
        = cookie.removes ? isCookieName(cookie.name) : isValidCookie(cookie.name, cookie.value);
    if (!usable)
        return std::nullopt;
    return cookie;
}

bool isValidCookie(const QString &name, const QString &value)
{
    // Both are ASCII when valid: characters count as bytes.
    if (!isCookieName(name) || value.isEmpty() || name.size() + value.size() > kMaxCookieBytes)
        return false;
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    const QStringView octets = quoted ? QStringView(value).sliced(1, value.size() - 2) : value;
    return std::all_of(octets.begin(), octets.end(), isCookieOctet);
}

} // namespace orvex
