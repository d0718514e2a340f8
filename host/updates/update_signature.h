#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvex::host {

// Ed25519 signatures of update packages (libsodium).
namespace update_signature {

// The 32-byte public key from its standard Base64 text of exactly 44 characters.
std::optional<QByteArray> decodePublicKey(const QString &base64);

// Whether the file's whole content carries `signatureBase64` under `publicKey`.
bool verifyFile(
    const QString &path, const QByteArray &signatureBase64, const QByteArray &publicKey);

} // namespace update_signature
} // namespace orvex::host
