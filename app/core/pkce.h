#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QString>

namespace orvex {

// The PKCE pair of one sign-in (RFC 7636, S256): 32 random bytes as unpadded base64url, and
// the same encoding of the SHA-256 digest of that text.
struct ORVEX_APP_EXPORT PkcePair {
    QString verifier;
    QString challenge;

    static PkcePair generate();
    static QString challengeFor(const QString &verifier);
};

} // namespace orvex
