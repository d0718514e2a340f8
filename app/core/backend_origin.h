#pragma once

#include "app/app_export.h"

#include <QString>
#include <QUrl>

namespace orvex {

// The backend origin: scheme, host and port; every request URL is this origin with a path.
// Throws ApiFailure "ORVEXTOLVIN_API must be an HTTP origin without a path." for anything else.
ORVEX_APP_EXPORT QUrl checkedOrigin(const QString &text);

// The host is "localhost", "127.0.0.1" or "::1".
ORVEX_APP_EXPORT bool isLocalOrigin(const QUrl &origin);

// The production domain itself or any subdomain of it.
ORVEX_APP_EXPORT bool isProductionOrigin(const QUrl &origin);

// "scheme://host:port", the port written out even when it is the scheme's default: the one
// account under which an origin's session is stored.
ORVEX_APP_EXPORT QString sessionAccountFor(const QUrl &origin);

} // namespace orvex
