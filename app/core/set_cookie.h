#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// One Set-Cookie header as far as the session needs it: name, value and whether the server
// deleted the cookie (empty value, Max-Age zero or below, or an Expires date already past).
// Domain, path and flags are not kept: every cookie goes to the one origin.
struct ORVEX_APP_EXPORT SetCookie {
    QString name;
    QString value;
    bool removes = false;

    // Nothing when the header has no name=value pair, or a name or value that could not go
    // back in a Cookie header.
    static std::optional<SetCookie> parse(const QByteArray &header, const QDateTime &now);
};

// The longest cookie, name and value together, that browsers keep.
inline constexpr qsizetype kMaxCookieBytes = 4096;

// A name that is an HTTP token and a non-empty value of cookie octets, optionally inside one
// pair of double quotes (RFC 6265): never a blank, comma, backslash or control character. Name
// and value together take at most kMaxCookieBytes.
ORVEX_APP_EXPORT bool isValidCookie(const QString &name, const QString &value);

} // namespace orvex
