#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// One Set-Cookie header as far as the session needs it: name, value and whether the server
// deleted the cookie (empty value, Max-Age zero or below, or an Expires date already past).
struct ORVEX_APP_EXPORT SetCookie {
    QString name;
    QString value;
    bool removes = false;

    // Nothing when the header has no usable name=value pair.
    static std::optional<SetCookie> parse(const QByteArray &header, const QDateTime &now);
};

// A name that is an HTTP token and a value of cookie octets (RFC 6265).
ORVEX_APP_EXPORT bool isValidCookie(const QString &name, const QString &value);

} // namespace orvex
