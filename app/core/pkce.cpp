/*
 * Makes the random verifier of a sign-in and derives its challenge from the verifier's text.
 */
#include "app/core/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace orvex {

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

PkcePair PkcePair::generate()
{
    // 32 bytes are 256 bits, which at 6 bits a character give 43 characters without padding, the
    // minimum length for a verifier.
    QByteArray random(32, Qt::Uninitialized);
    for (char &byte : random)
        byte = char(QRandomGenerator::system()->bounded(256));
    const QString verifier = base64Url(random);
    return PkcePair {verifier, challengeFor(verifier)};
}

QString PkcePair::challengeFor(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

} // namespace orvex
